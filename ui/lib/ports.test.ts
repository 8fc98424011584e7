// The skins index is loaded first, as on pages that reach the store through it.
import "@/lib/skins";
import { describe, expect, it } from "vitest";
import { assetUrl, ports } from "./ports";

describe("ports", () => {
  it("hold every image helper whichever module loads first", () => {
    for (const [name, helper] of Object.entries(ports.images())) expect(typeof helper, name).toBe("function");
  });
});

describe("assetUrl", () => {
  it("encodes each path segment so a name cannot change the address", () => {
    expect(assetUrl("/home/me/Tessivar/Assets/defaultPartnerArt.jpg")).toBe(
      "asset://localhost/home/me/Tessivar/Assets/defaultPartnerArt.jpg",
    );
    expect(assetUrl("/data/My Art #1?.jpg")).toBe("asset://localhost/data/My%20Art%20%231%3F.jpg");
  });
});
