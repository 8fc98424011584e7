// Test helpers of the packaging run: a project that passes every check, and its pieces.
import { buildNewProject } from "@/model/composition";
import { PackType } from "@/model/enums";
import type { Art, Project, Skin } from "@/model/types";

export const RUN_PROJECT_UUID = "5f0c2b1a-9d3e-4c7b-8a6f-1e2d3c4b5a69";

/** An art without bytes, shown at an in-app address. */
export const testArt = (path = ""): Art => ({
  url_blob_path: "blob:a",
  file: null,
  path,
  virtual_path: "asset://a",
});

export function testSkin(name: string, filePath = ""): Skin {
  return {
    name,
    file_name: "",
    file_path: filePath,
    url_blob_path: "",
    file: null,
    price: "paid",
    model: "default",
  };
}

/** A skin project that passes every check, named "My cool pack". */
export function skinProject(): Project {
  const project = buildNewProject({
    type: PackType.SKIN,
    uuid: RUN_PROJECT_UUID,
    now: 1,
    partnerArt: testArt(),
  });
  project.arts.keyArt = testArt();
  const skinPack = project.skinPack;
  if (!skinPack) throw new Error("A skin project has a skin pack");
  skinPack.texts[0].packName = "My cool pack";
  skinPack.skinList = ["a", "b", "c", "d", "e", "f"].map((name) => testSkin(name));
  return project;
}
