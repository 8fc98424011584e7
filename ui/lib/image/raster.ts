import type { RgbaPixels } from "./psd";

/** An off-screen 2D drawing surface. */
export interface Raster {
  /** Draws the whole image stretched to the raster's size. */
  drawImage(image: CanvasImageSource): void;
  putPixels(pixels: RgbaPixels): void;
  /** The raster's pixels; throws when the webview refuses the read (a tainted canvas). */
  getPixels(): RgbaPixels;
  toBlob(type: string, quality: number): Promise<Blob | null>;
  toDataURL(type: string, quality: number): string;
  /** Frees the pixel memory at once instead of waiting for the collector. */
  release(): void;
}

/** What the image helpers need of the webview; a fake stands in for it in unit tests. */
export interface RasterBackend {
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
  /** Resolves once the image has loaded; rejects with the decoder's error event. */
  loadImage(url: string): Promise<HTMLImageElement>;
  /** A raster of the size, or null when no 2D context is available. */
  createRaster(width: number, height: number): Raster | null;
}

export const domRasterBackend: RasterBackend = {
  createObjectURL: (blob) => URL.createObjectURL(blob),
  revokeObjectURL: (url) => URL.revokeObjectURL(url),
  loadImage: (url) =>
    new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => resolve(image);
      image.onerror = (event) => reject(event instanceof Event ? event : new Error(String(event)));
      image.src = url;
    }),
  createRaster(width, height) {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    if (!context) return null;
    return {
      drawImage: (image) => context.drawImage(image, 0, 0, width, height),
      putPixels(pixels) {
        const imageData = context.createImageData(pixels.width, pixels.height);
        imageData.data.set(pixels.data);
        context.putImageData(imageData, 0, 0);
      },
      getPixels() {
        const { data } = context.getImageData(0, 0, width, height);
        return { width, height, data };
      },
      toBlob: (type, quality) => new Promise((resolve) => canvas.toBlob(resolve, type, quality)),
      toDataURL: (type, quality) => canvas.toDataURL(type, quality),
      release() {
        canvas.width = 0;
        canvas.height = 0;
      },
    };
  },
};
