import { motion, type MotionStyle } from "motion/react";
import { useEffect, useState } from "react";
import { cn } from "@/components/ui/cn";
import { whenFirstPainted } from "@/lib/startup/firstPaint";
import { Triangle } from "@/components/ui/triangle";

interface FloatingShape {
  /** Which windows show it: wide ones (1536 px and more), narrow ones, or both. */
  set: "wide" | "narrow" | "both";
  className: string;
  style: MotionStyle;
  x: [number, number, number];
  y: [number, number, number];
  duration: number;
  triangle?: true;
}

const SHAPES: readonly FloatingShape[] = [
  {
    set: "wide",
    className: "h-[14rem] w-[10rem] bg-[#74008e]",
    style: { top: "5%", left: "10%", rotate: -15 },
    x: [0, 6, 0],
    y: [0, -6, 0],
    duration: 4,
  },
  {
    set: "wide",
    className: "size-[18rem] bg-[#d7b900]",
    style: { bottom: "15%", left: "8%", rotate: -15 },
    x: [0, -6, 0],
    y: [0, 6, 0],
    duration: 5,
  },
  {
    set: "wide",
    className: "size-[14rem] bg-[#d7b900]",
    style: { bottom: "20%", right: "10%" },
    x: [0, 6, 0],
    y: [0, -6, 0],
    duration: 4.5,
  },
  {
    set: "wide",
    className: "size-[10rem] bg-[#c60077]",
    style: { bottom: "10%", left: "45%", rotate: 45 },
    x: [0, -4.5, 0],
    y: [0, 4.5, 0],
    duration: 3.5,
  },
  {
    set: "wide",
    className: "h-[18rem] w-[16rem] bg-[#c60077]",
    style: { top: "15%", right: "5%", rotate: -15 },
    x: [0, 4.5, 0],
    y: [0, -4.5, 0],
    duration: 4,
  },
  {
    set: "wide",
    className: "size-[20rem] rounded-full bg-[#55b0d4]",
    style: { top: "-17%", left: "calc(50% - 10rem)" },
    x: [0, 8, 0],
    y: [0, 8, 0],
    duration: 6,
  },
  {
    set: "both",
    className: "",
    style: { top: "2%", right: "15%" },
    x: [0, -6, 0],
    y: [0, 6, 0],
    duration: 4,
    triangle: true,
  },
  {
    set: "narrow",
    className: "h-[14rem] w-[10rem] bg-[#74008e]",
    style: { top: "5%", left: "8%", rotate: -15 },
    x: [0, 6, 0],
    y: [0, -6, 0],
    duration: 4,
  },
  {
    set: "narrow",
    className: "size-[15rem] bg-[#d7b900]",
    style: { bottom: "10%", left: "2%", rotate: -15 },
    x: [0, -6, 0],
    y: [0, 6, 0],
    duration: 5,
  },
  {
    set: "narrow",
    className: "size-[14rem] bg-[#d7b900]",
    style: { bottom: "5%", right: "4%", rotate: 15 },
    x: [0, 6, 0],
    y: [0, -6, 0],
    duration: 4.5,
  },
  {
    set: "narrow",
    className: "size-[6rem] bg-[#c60077]",
    style: { bottom: "1%", left: "45%", rotate: 45 },
    x: [0, -4.5, 0],
    y: [0, 4.5, 0],
    duration: 3.5,
  },
  {
    set: "narrow",
    className: "size-[13rem] bg-[#c60077]",
    style: { top: "15%", right: "5%", rotate: -15 },
    x: [0, 4.5, 0],
    y: [0, -4.5, 0],
    duration: 4,
  },
  {
    set: "narrow",
    className: "size-[20rem] rounded-full bg-[#55b0d4]",
    style: { top: "-25%", left: "calc(50% - 10rem)" },
    x: [0, 8, 0],
    y: [0, 8, 0],
    duration: 6,
  },
];

const VISIBILITY = { wide: "hidden 2xl:block", narrow: "block 2xl:hidden", both: "block" } as const;

/** False until the home page has first reached the screen. */
function useFirstPainted(): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    let live = true;
    void whenFirstPainted().then(() => live && setPainted(true));
    return () => {
      live = false;
    };
  }, []);
  return painted;
}

/**
 * Thirteen flat shapes behind the home page; they float while `animated` is on.
 * Every float starts from rest, so it waits for the first paint unseen: until
 * then, frames go to the page alone.
 */
export function HomeBackground({ animated: animatedSetting }: { animated: boolean }) {
  const painted = useFirstPainted();
  const animated = animatedSetting && painted;
  return (
    <div aria-hidden className="pointer-events-none absolute inset-0 overflow-hidden">
      {SHAPES.map((shape, index) => (
        <motion.div
          key={index}
          className={cn(
            "absolute",
            VISIBILITY[shape.set],
            !shape.triangle && "border-[6px] border-black",
            shape.className,
          )}
          style={shape.style}
          animate={animated ? { x: shape.x, y: shape.y } : { x: 0, y: 0 }}
          transition={
            animated ? { duration: shape.duration, repeat: Infinity, ease: "easeInOut" } : { duration: 0 }
          }
        >
          {shape.triangle && <Triangle width={120} height={100} color="#1E3A8A" />}
        </motion.div>
      ))}
    </div>
  );
}
