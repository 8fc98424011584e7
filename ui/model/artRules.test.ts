import { describe, expect, it } from "vitest";
import { artFileOnDisk, insideAppData, isScreenshotName, reencodesAsJpeg, sizeRuleOf } from "./artRules";

describe("sizeRuleOf", () => {
  it.each([
    ["keyArt", 1920, 1080, true],
    ["keyArt", 1920, 1081, false],
    ["partnerArt", 1080, 1920, false],
    ["marketingArts", 1920, 1080, true],
    ["worldIcon", 800, 450, true],
    ["worldIcon", 1600, 900, false],
    ["packIcon", 256, 256, true],
    ["packIcon", 64, 64, true],
    ["packIcon", 128, 128, false],
    ["packIcon", 256, 64, false],
    ["textureIcon", 64, 64, true],
    ["behaviorPackIcon", 256, 256, true],
    ["resourcePackIcon", 32, 32, false],
    ["panorama", 1000, 450, true],
    ["panorama", 4200, 450, true],
    ["panorama", 4500, 450, true],
    ["panorama", 4501, 450, false],
    ["panorama", 999, 450, false],
    ["panorama", 2000, 451, false],
  ])("%s at %i × %i: %s", (slot, width, height, accepted) => {
    expect(sizeRuleOf(slot).accepts(width, height)).toBe(accepted);
  });

  it.each([
    ["keyArt", "1920 x 1080px"],
    ["thumbnail", "1920 x 1080px"],
    ["worldIcon", "800 x 450px"],
    ["packIcon", "256 x 256px"],
    ["textureIcon", "64 x 64 or 256 x 256px"],
    ["panorama", "[1000-4000] x 450px"],
  ])("names the size %s must have", (slot, correctSize) => {
    expect(sizeRuleOf(slot).correctSize).toBe(correctSize);
  });
});

describe("file names", () => {
  it.each([
    ["art.png", "keyArt", true],
    ["art.jpeg", "keyArt", true],
    ["art.jpg", "keyArt", false],
    ["KEY.PNG", "keyArt", true],
    ["Partner.Png", "partnerArt", true],
    ["art.JPEG", "keyArt", true],
    ["art.JPG", "keyArt", false],
    ["ICON.PNG", "worldIcon", true],
    ["art.webp", "keyArt", false],
    ["icon.jpeg", "worldIcon", false],
    ["icon.png", "worldIcon", true],
  ])("%s for %s is re-encoded: %s", (name, slot, reencoded) => {
    expect(reencodesAsJpeg(name, slot)).toBe(reencoded);
  });

  it("takes screenshots by extension in any letter case", () => {
    expect(
      ["a.jpg", "a.png", "a.jpeg", "Screenshot.PNG", "a.Jpeg", "a.gif", "png"].map(isScreenshotName),
    ).toEqual([true, true, true, true, true, false, true]);
  });
});

describe("art files on disk", () => {
  const uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  const art = { url_blob_path: "", file: null, virtual_path: "" };

  it("prefers the local path, keeps absolute paths and puts relative ones in the staging folder", () => {
    expect(artFileOnDisk({ ...art, path: "x.jpg", local_path: "/abs/y.jpg" }, uuid)).toBe("/abs/y.jpg");
    expect(artFileOnDisk({ ...art, path: "/abs/x.jpg" }, uuid)).toBe("/abs/x.jpg");
    expect(artFileOnDisk({ ...art, path: "Store Art/x.jpg" }, uuid)).toBe(
      `Projects/${uuid}/out/Store Art/x.jpg`,
    );
    expect(artFileOnDisk({ ...art, path: "" }, uuid)).toBeNull();
  });

  it("only resolves paths that stay inside the application data folder", () => {
    const appData = "/data/app";
    expect(insideAppData(appData, "Projects/p/out/x.jpg")).toBe("/data/app/Projects/p/out/x.jpg");
    expect(insideAppData(appData, "/data/app/Projects/x.jpg")).toBe("/data/app/Projects/x.jpg");
    expect(insideAppData(appData, "Projects/p/out/../../../../etc/passwd")).toBeNull();
    expect(insideAppData(appData, "/data/application/x.jpg")).toBeNull();
    expect(insideAppData(appData, "/home/user/picture.jpg")).toBeNull();
  });
});
