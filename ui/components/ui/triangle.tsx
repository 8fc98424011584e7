import type { CSSProperties } from "react";

/** A flat upward triangle with a 6-pixel black border, as the decorative backgrounds draw it. */
export function Triangle({
  width,
  height,
  color,
  className,
  style,
}: {
  width: number;
  height: number;
  color: string;
  className?: string;
  style?: CSSProperties;
}) {
  // The border is drawn inside the box, so the shape keeps its stated size.
  const inset = 6;
  const points = `${width / 2},${inset * 1.6} ${width - inset},${height - inset / 2} ${inset},${height - inset / 2}`;
  return (
    <svg
      width={width}
      height={height}
      viewBox={`0 0 ${width} ${height}`}
      className={className}
      style={style}
      aria-hidden
    >
      <polygon points={points} fill={color} stroke="black" strokeWidth={6} strokeLinejoin="miter" />
    </svg>
  );
}
