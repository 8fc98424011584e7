/** The body of a project page whose editor comes later: an empty framed panel. */
export function StepPage({ name }: { name: string }) {
  return (
    <section
      data-testid={`page-${name}`}
      className="mx-auto min-h-[22rem] max-w-5xl border-[3px] border-black bg-night-skye/85 shadow-[6px_6px_0_0_rgb(12_22_36)]"
    />
  );
}
