import { describe, expect, it } from "vitest";
import { clearUnnecesaryDirectories } from "./clearUnnecesaryDirectories";
import { OUT, writerRun } from "./writerTesting";

describe("clearUnnecesaryDirectories", () => {
  it("keeps only the three top-level folders and goes on past a failed removal", async () => {
    const test = writerRun();
    test.shell.files
      .file(`${OUT}/Content/skin_pack/skins.json`, "{}")
      .dir(`${OUT}/Store Art`)
      .file(`${OUT}/Marketing Art`, "a file, not the folder")
      .file(`${OUT}/stuck/x`, "x")
      .file(`${OUT}/loose.txt`, "x");
    test.shell.files.failing.add(`${OUT}/stuck`);

    await clearUnnecesaryDirectories(`${OUT}/`, test.setPackagingError, test.addError, test.addInfo);

    const left = (await test.shell.files.readDir(OUT)).map((entry) => entry.name).sort();
    expect(left).toEqual(["Content", "Store Art", "stuck"]);
    expect(test.shell.files.text(`${OUT}/Content/skin_pack/skins.json`)).toBe("{}");
    expect(test.errors).toEqual([
      ["[cleaning] [clearUnnecesaryDirectories] → Failed to remove non-whitelisted items"],
    ]);
    expect(test.flagged).toEqual([true]);
    expect(test.infos.at(-1)).toBe("[clear] [clearUnnecesaryDirectories] → Removing unnecessary directories");
  });

  it("keeps a folder holding a pack's manifest, names it and raises the flag", async () => {
    const test = writerRun();
    test.shell.files
      .file(`${OUT}/Content/behavior_packs/BP/manifest.json`, "{}")
      .file(`${OUT}/packs/Resource/manifest.json`, "{}")
      .file(`${OUT}/packs/Resource/textures/a.png`, "x")
      .file(`${OUT}/package.json`, "{}");

    await clearUnnecesaryDirectories(`${OUT}/`, test.setPackagingError, test.addError, test.addInfo);

    const left = (await test.shell.files.readDir(OUT)).map((entry) => entry.name).sort();
    expect(left).toEqual(["Content", "packs"]);
    expect(test.shell.files.text(`${OUT}/packs/Resource/textures/a.png`)).toBe("x");
    expect(test.errors).toEqual([
      ["[cleaning] [clearUnnecesaryDirectories] → Pack files outside Content, not removed:", "packs"],
    ]);
    expect(test.flagged).toEqual([true]);
  });

  it("raises the flag when the staging folder cannot be read", async () => {
    const test = writerRun();
    await clearUnnecesaryDirectories(`${OUT}/`, test.setPackagingError, test.addError, test.addInfo);
    expect(test.flagged).toEqual([true]);
  });
});
