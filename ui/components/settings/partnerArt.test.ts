import { describe, expect, it, vi } from "vitest";
import { choosePartnerArt, INVALID_FORMAT } from "./PartnerArtControl";

const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const JPEG = [0xff, 0xd8, 0xff, 0xe0];
const file = (bytes: number[], name: string, type = "") => new File([new Uint8Array(bytes)], name, { type });

describe("choosePartnerArt", () => {
  it("uploads PNG and JPEG content, whatever the picker called it", async () => {
    for (const chosen of [
      file(PNG, "a.png", "image/png"),
      file(JPEG, "b.JPG"),
      file(JPEG, "c.jpeg", "image/jpg"),
    ]) {
      const upload = vi.fn(async () => ({ success: true }));
      await expect(choosePartnerArt(chosen, { upload, convertPsd: vi.fn() })).resolves.toEqual({ ok: true });
      expect(upload).toHaveBeenCalledWith(chosen);
    }
  });

  it("refuses other content before the upload", async () => {
    const upload = vi.fn();
    const gif = file([0x47, 0x49, 0x46, 0x38, 0x39, 0x61], "trick.png", "image/png");
    await expect(choosePartnerArt(gif, { upload, convertPsd: vi.fn() })).resolves.toEqual({
      ok: false,
      message: INVALID_FORMAT,
    });
    expect(upload).not.toHaveBeenCalled();
  });

  it("uploads a PSD as its JPEG, and refuses one that does not decode", async () => {
    const psd = file([0x38, 0x42, 0x50, 0x53], "Art.PSD");
    const jpeg = file(JPEG, "Art.jpg", "image/jpeg");
    const upload = vi.fn(async () => ({ success: true }));
    await choosePartnerArt(psd, { upload, convertPsd: async () => jpeg });
    expect(upload).toHaveBeenCalledWith(jpeg);

    const failing = { upload: vi.fn(), convertPsd: () => Promise.reject(new Error("no composite")) };
    await expect(choosePartnerArt(psd, failing)).resolves.toEqual({ ok: false, message: INVALID_FORMAT });
    expect(failing.upload).not.toHaveBeenCalled();
  });

  it("reports a refused size by its message key with the size and file name", async () => {
    const upload = vi.fn(async () => ({
      success: false,
      message: "pack.errors.imageTooSmall",
      correctSize: "1920x1080",
      fileName: "small.png",
    }));
    await expect(choosePartnerArt(file(PNG, "small.png"), { upload, convertPsd: vi.fn() })).resolves.toEqual({
      ok: false,
      message: "pack.errors.imageTooSmall",
      values: { correctSize: "1920x1080", fileName: "small.png" },
    });
  });
});
