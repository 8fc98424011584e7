/** The width base of the 3D skin preview in CSS pixels, from the window's inner width. */
export function getWidth(): number {
  return 0.202 * window.innerWidth + 30;
}
