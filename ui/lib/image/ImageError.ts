export type ImageErrorCode =
  | "decode-failed"
  | "too-large"
  | "invalid-size"
  | "no-canvas"
  | "encode-failed"
  | "no-composite"
  | "invalid-data-url";

/** A failure of the image helpers. */
export class ImageError extends Error {
  override name = "ImageError";
  readonly code: ImageErrorCode;

  constructor(code: ImageErrorCode, message: string, options?: ErrorOptions) {
    super(message, options);
    this.code = code;
  }
}
