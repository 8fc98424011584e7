import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import { buildNewProject } from "@/model/composition";
import { PackType } from "@/model/enums";
import { RUN_PROJECT_UUID, testArt, testSkin } from "@/packaging/run/runTesting";
import { must } from "@/test/must";
import { clearOutFolders, withArtFilesForgotten } from "./clearOutFolders";

const UUID = RUN_PROJECT_UUID;
const OUT = `${APP_DATA}/Projects/${UUID}/out`;
const art = testArt;
const skin = testSkin;

describe("clearOutFolders", () => {
  it("removes the art folders and the written skin files, never a file outside out/", async () => {
    const project = buildNewProject({ type: PackType.SKIN, uuid: UUID, now: 1, partnerArt: art() });
    const outside = "/home/user/skins/mine.png";
    must(project.skinPack).skinList = [skin("a", `${OUT}/Content/skin_pack/a.png`), skin("b", outside)];
    project.arts.keyArt = art("/some/key.jpg");
    project.arts.worldIcon = art();
    project.arts.customKeyArt = true;
    const shell = fakeShell();
    shell.files
      .file(`${OUT}/Content/skin_pack/a.png`, "a")
      .file(outside, "b")
      .file(`${OUT}/Store Art/s.jpg`, "s");
    shell.files.dir(`${OUT}/Marketing Art`);

    await clearOutFolders(project, shell);

    expect(shell.files.text(`${OUT}/Content/skin_pack/a.png`)).toBeUndefined();
    expect(shell.files.text(outside)).toBe("b");
    expect(await shell.files.exists(`${OUT}/Store Art`)).toBe(false);
    expect(await shell.files.exists(`${OUT}/Marketing Art`)).toBe(false);
    const arts = withArtFilesForgotten(project).arts;
    expect([arts.keyArt?.virtual_path, arts.partnerArt?.virtual_path, arts.worldIcon?.virtual_path]).toEqual([
      "",
      "asset://a",
      "",
    ]);
    expect(arts.customKeyArt).toBe(false);
  });

  it("leaves a folder in a skin file's place for the skin writer to report", async () => {
    const project = buildNewProject({ type: PackType.SKIN, uuid: UUID, now: 1, partnerArt: null });
    const texture = `${OUT}/Content/skin_pack/custom_Honest_A.png`;
    must(project.skinPack).skinList = [skin("a", texture)];
    const shell = fakeShell();
    shell.files.file(`${texture}/in-the-way`, "x");

    await clearOutFolders(project, shell);

    expect(shell.files.text(`${texture}/in-the-way`)).toBe("x");
  });

  it("removes nothing for a project without a folder of its own", async () => {
    const project = buildNewProject({ type: PackType.SKIN, uuid: "../elsewhere", now: 1, partnerArt: null });
    must(project.skinPack).skinList = [skin("a", `${APP_DATA}/Projects/elsewhere/a.png`)];
    const shell = fakeShell();
    shell.files
      .file(`${APP_DATA}/Projects/elsewhere/a.png`, "a")
      .file(`${APP_DATA}/Projects/Store Art/s.jpg`, "s");
    await clearOutFolders(project, shell);
    expect(shell.files.operations).toEqual([]);
  });
});
