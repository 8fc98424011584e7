import { describe, expect, it } from "vitest";
import { assetUrl } from "./ports";

describe("assetUrl", () => {
  it("encodes each path segment so a name cannot change the address", () => {
    expect(assetUrl("/home/me/Tessivar/Assets/defaultPartnerArt.jpg")).toBe(
      "asset://localhost/home/me/Tessivar/Assets/defaultPartnerArt.jpg",
    );
    expect(assetUrl("/data/My Art #1?.jpg")).toBe("asset://localhost/data/My%20Art%20%231%3F.jpg");
  });
});
