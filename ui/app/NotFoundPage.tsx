/** Any path that is not a page of the application. */
export function NotFoundPage() {
  return (
    <div
      className="flex h-full items-center justify-center bg-nearly-black text-white"
      data-testid="not-found"
    >
      <p className="text-lg">
        <span className="mr-4 border-r border-white/40 pr-4 text-2xl font-bold">404</span>
        This page could not be found.
      </p>
    </div>
  );
}
