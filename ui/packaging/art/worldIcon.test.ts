import { describe, expect, it, vi } from "vitest";
import { jpegHeader } from "@/lib/image/testImages";
import { PackType } from "@/model/enums";
import type { Art, Project } from "@/model/types";
import { art, namedWorldPack, projectOf } from "@/packaging/checks/checkFixtures";
import { fitWorldIcon, type PackagedIcon } from "./worldIcon";

const jpegArt = (width: number, height: number, name = "world_icon.jpeg"): Art => ({
  ...art(name),
  file: new File([jpegHeader(width, height) as BlobPart], name, { type: "image/png" }),
});

interface Case {
  icon?: Art | null;
  staged?: PackagedIcon | null;
  keyArt?: boolean;
  world?: "worldPack" | "dynamicWorldPack" | null;
}

function fit({ icon = null, staged = null, keyArt = true, world = "worldPack" }: Case) {
  const project: Project = projectOf(world === "dynamicWorldPack" ? PackType.DYNAMIC_WORLD : PackType.WORLD, {
    ...(world ? { [world]: namedWorldPack() } : {}),
  });
  project.arts.worldIcon = icon;
  project.arts.keyArt = keyArt ? jpegArt(1920, 1080, "key.jpg") : null;
  const fromKeyArt = vi.fn(async (keyArt: Art) => ({
    url_blob_path: "data:image/jpeg;base64,",
    file: new File([jpegHeader(800, 450) as BlobPart], "key.jpg", { type: "image/jpeg" }),
    path: keyArt.path,
    virtual_path: "",
  }));
  const readStaged = vi.fn(async () => staged);
  return { result: fitWorldIcon(project, { readStaged, fromKeyArt }), fromKeyArt, readStaged };
}

describe("fitWorldIcon", () => {
  it.each<[string, string, Case]>([
    ["an 800 × 450 icon", "fits", { icon: jpegArt(800, 450) }],
    ["a project without a world", "fits", { icon: jpegArt(400, 225), world: null }],
    ["a world that brought no icon", "fits", {}],
    ["a 400 × 225 icon, with a key art", "remade", { icon: jpegArt(400, 225) }],
    ["a 400 × 225 icon of a dynamic world", "remade", { icon: jpegArt(400, 225), world: "dynamicWorldPack" }],
    ["a 400 × 225 icon, without a key art", "wrongSize", { icon: jpegArt(400, 225), keyArt: false }],
    [
      "the world's own 400 × 225 icon in the staging folder",
      "wrongSize",
      { staged: { bytes: jpegHeader(400, 225), fileName: "world_icon.jpeg" }, keyArt: false },
    ],
  ])("%s: %s", async (_, kind, input) => {
    const { result, fromKeyArt } = fit(input);
    const outcome = await result;
    expect(outcome.kind).toBe(kind);
    expect(fromKeyArt).toHaveBeenCalledTimes(kind === "remade" ? 1 : 0);
    if (outcome.kind === "fits") return;
    expect(outcome).toMatchObject({ fileName: "world_icon.jpeg", size: "400 x 225px" });
    // A picture made here owns no file on disk, whatever the key art's path.
    if (outcome.kind === "remade") expect(outcome.icon).toMatchObject({ path: "", local_path: "" });
  });

  it("looks at the staged icon only when the project holds none", async () => {
    const { result, readStaged } = fit({ icon: jpegArt(800, 450) });
    expect((await result).kind).toBe("fits");
    expect(readStaged).not.toHaveBeenCalled();
  });
});
