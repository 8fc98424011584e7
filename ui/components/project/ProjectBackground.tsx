import { Triangle } from "@/components/ui/triangle";

const SHAPE = "absolute border-[6px] border-black";

/** Flat decorative shapes behind a project page, partly outside the window. */
export function ProjectBackground() {
  return (
    <div aria-hidden className="pointer-events-none fixed inset-x-0 top-6 bottom-0 overflow-hidden">
      <Triangle
        width={150}
        height={130}
        color="#1E3A8A"
        className="absolute top-[6%] -left-8"
        style={{ transform: "rotate(180deg)" }}
      />
      <Triangle
        width={120}
        height={104}
        color="#c60077"
        className="absolute -right-6 bottom-[20%]"
        style={{ transform: "rotate(170deg)" }}
      />
      <div className={`${SHAPE} top-[55%] -left-16 h-56 w-40 rotate-15 bg-[#74008e]`} />
      <div className={`${SHAPE} -top-10 right-[22%] size-32 -rotate-50 bg-[#d7b900]`} />
      <div className={`${SHAPE} -bottom-12 left-[30%] size-40 -rotate-10 bg-[#d7b900]`} />
      <div className={`${SHAPE} top-[30%] -right-14 h-44 w-32 rotate-15 bg-[#c60077]`} />
      <div className={`${SHAPE} -bottom-24 -left-20 size-64 rounded-full bg-[#55b0d4]`} />
    </div>
  );
}
