export {
  convertPsdToJpeg,
  convertToJpg,
  convertToPng,
  createImageHelpers,
  dataURLToArrayBuffer,
  downscaleImage,
  loadImage,
  type ArtImage,
  type ArtImageSource,
} from "./imageHelpers";
export { ImageError, type ImageErrorCode } from "./ImageError";
export { MAX_IMAGE_PIXELS, MAX_IMAGE_SIDE, readImageSize, sniffImageFormat } from "./imageSize";
export { baseName, psdJpegName } from "./names";
