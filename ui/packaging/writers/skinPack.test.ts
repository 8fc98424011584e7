import { beforeEach, describe, expect, it, vi } from "vitest";
import { createDefaultSkinPack } from "@/model/defaults";
import { formatLocalizationSkinName } from "@/lib/skins";
import type { Skin, SkinPack, SkinsJSON } from "@/model/types";
import { must } from "@/test/must";
import { parseLangText } from "@/import/readers/langTexts";
import { packageSkinPack } from "./skinPack";
import { bareProject, OUT, writerRun, type WriterRun } from "./writerTesting";

// The webview's decoder and canvas stand in as a raster that encodes the mask switches it was given.
const cleaned: [string, boolean, boolean][] = [];
vi.mock("@/lib/image", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/image")>()),
  loadImage: vi.fn(async (file: File) => {
    if (file.name === "broken.png") throw new Error("Failed to load image");
    return { src: "", name: file.name };
  }),
}));
vi.mock("@/lib/skins", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/skins")>()),
  cleanUnusedPixels: vi.fn((image: { name: string }, slim: boolean, is64: boolean) => {
    cleaned.push([image.name, slim, is64]);
    return {
      toBlob: async () => new Blob([`${image.name}:${slim}:${is64}`]),
      release: () => undefined,
    };
  }),
}));

const SKINS = `${OUT}/Content/skin_pack`;

function skin(name: string, model: Skin["model"], fileName = `${name}.png`): Skin {
  return {
    name,
    model,
    price: "paid",
    file_name: fileName,
    file_path: "",
    url_blob_path: "",
    file: new File([new Uint8Array([1])], fileName),
  };
}

function skinPack(): SkinPack {
  const pack = createDefaultSkinPack();
  pack.skinResolution = "64x64";
  pack.skinList = [
    skin("Old Knight", "default"),
    skin("Archer", "slim"),
    skin("Ghost", "slim", "broken.png"),
  ];
  pack.manifest.header = { ...pack.manifest.header, description: "kept", version: [1, 2, 0] };
  pack.manifest.modules.push({ type: "extra", uuid: "x", version: [9, 9, 9] });
  pack.manifest.metadata = { authors: ["Ann"] };
  pack.texts = [
    {
      packTextLanguage: "en_US.lang",
      packName: " Heroes ",
      packDescription: "ignored",
      translations: [
        { key: "skin.Old.knight", value: " Knight " },
        { key: "archer", value: "Archer" },
      ],
    },
    { packTextLanguage: "fr_FR", packName: "Héros", packDescription: "", translations: [] },
  ];
  return pack;
}

function run(test: WriterRun, pack: SkinPack | null, unfinished = false) {
  const project = pack ? bareProject({ skinPack: pack }) : null;
  return packageSkinPack(project, test.addError, test.addInfo, "Heroes", test.setPackagingError, unfinished);
}

beforeEach(() => void (cleaned.length = 0));

describe("packageSkinPack", () => {
  it("writes the cleaned textures, skins.json, the manifest and the texts", async () => {
    const test = writerRun();
    const pack = skinPack();
    expect(await run(test, pack)).toEqual({ success: true });

    expect(cleaned).toEqual([
      ["Old Knight.png", false, true],
      ["Archer.png", true, true],
    ]);
    expect(test.shell.files.text(`${SKINS}/custom_Old_Knight.png`)).toBe("Old Knight.png:false:true");
    expect(test.shell.files.text(`${SKINS}/customSlim_Archer.png`)).toBe("Archer.png:true:true");
    expect(test.shell.files.nodes.has(`${SKINS}/customSlim_Ghost.png`)).toBe(false);
    expect(pack.skinList.map((entry) => entry.file_path)).toEqual([
      `${SKINS}/custom_Old_Knight.png`,
      `${SKINS}/customSlim_Archer.png`,
      "",
    ]);

    expect(test.json(`${SKINS}/skins.json`)).toEqual({
      skins: [
        {
          localization_name: "Old_Knight",
          geometry: "geometry.humanoid.custom",
          texture: "custom_Old_Knight.png",
          type: "paid",
        },
        {
          localization_name: "Archer",
          geometry: "geometry.humanoid.customSlim",
          texture: "customSlim_Archer.png",
          type: "paid",
        },
        {
          localization_name: "Ghost",
          geometry: "geometry.humanoid.customSlim",
          texture: "customSlim_Ghost.png",
          type: "paid",
        },
      ],
      serialize_name: "Heroes",
      localization_name: "Heroes",
    });

    const { uuid } = pack.manifest.header;
    const moduleUuid = pack.manifest.modules[0].uuid;
    expect(uuid).not.toBe("");
    expect(test.shell.files.text(`${SKINS}/manifest.json`)).toBe(
      JSON.stringify(
        {
          format_version: 1,
          header: { name: "skinpack.Heroes", uuid, version: [1, 2, 0], description: "kept" },
          modules: [
            { type: "skin_pack", uuid: moduleUuid, version: [1, 0, 0] },
            { type: "extra", uuid: "x", version: [9, 9, 9] },
          ],
          metadata: { authors: ["Ann"] },
        },
        null,
        4,
      ),
    );

    // Every skin is named under its own key, also where the texts had no line for it.
    const ownLines =
      "skin.Heroes.Old_Knight=Old Knight\nskin.Heroes.Archer=Archer\nskin.Heroes.Ghost=Ghost\n";
    expect(test.shell.files.text(`${SKINS}/texts/en_US.lang`)).toBe(
      "skinpack.Heroes=Heroes\nskin.Heroes.knight=Knight\nskin.Heroes.archer=Archer\n" + ownLines,
    );
    expect(test.shell.files.text(`${SKINS}/texts/fr_FR.lang`)).toBe(`skinpack.Heroes=Héros\n${ownLines}`);
    expect(test.json(`${SKINS}/texts/languages.json`)).toEqual(["en_US", "fr_FR"]);
    expect(test.shell.files.nodes.has(`${OUT}/Marketing Art`)).toBe(true);
    // The texture that could not be decoded is missing, so the run is flagged.
    expect(test.errors.map(([message]) => message)).toEqual([
      '[saveSkins] [packageSkinPack] → Failed to save the skin file of "Ghost" | ',
    ]);
    expect(test.flagged).toEqual([true]);
  });

  it.each([
    [
      "a texture",
      `${SKINS}/customSlim_Archer.png`,
      '[saveSkins] [packageSkinPack] → Failed to save the skin file of "Archer" | ',
    ],
    [
      "a language file",
      `${SKINS}/texts/fr_FR.lang`,
      "[saveLang] [packageSkinPack] → Failed to save the Skin Pack lang file | ",
    ],
    [
      "languages.json",
      `${SKINS}/texts/languages.json`,
      "[saveLang] [packageSkinPack] → Failed to save the Skin Pack languages.json file",
    ],
  ])("logs and flags %s that cannot be written, in an unfinished package too", async (_, path, line) => {
    for (const unfinished of [false, true]) {
      const test = writerRun();
      const pack = skinPack();
      pack.skinList.pop();
      test.shell.files.failing.add(path);
      expect(await run(test, pack, unfinished)).toEqual({ success: true });
      expect(test.errors.map(([message]) => message)).toEqual([line]);
      expect(test.flagged).toEqual([true]);
    }
  });

  it("flags a skin without its image unless the package is unfinished", async () => {
    const finished = writerRun();
    const pack = skinPack();
    pack.skinList = [{ ...pack.skinList[0], file: null }];
    expect(await run(finished, pack)).toEqual({ success: true });
    expect(finished.flagged).toEqual([true]);
    const unfinished = writerRun();
    expect(await run(unfinished, pack, true)).toEqual({ success: true });
    expect([unfinished.errors, unfinished.flagged]).toEqual([[], []]);
  });

  it("gives every skin its own ASCII texture and key, whatever its display name, the same on every run", async () => {
    const names = ["Рыцарь", "忍者", "Red Knight", "Red_Knight", "Red Knight ", "red knight", "Рыцарь", ""];
    const pack = skinPack();
    pack.skinList = names.map((name, i) => skin(name, i % 2 ? "slim" : "default", `s${i}.png`));
    // The line the editor keeps for each skin.
    pack.texts[0].translations = names.map((name) => ({
      key: formatLocalizationSkinName(name),
      value: name,
    }));
    const written = async () => {
      const test = writerRun();
      expect(await run(test, structuredClone(pack))).toEqual({ success: true });
      return test;
    };
    const test = await written();

    const entries = (test.json(`${SKINS}/skins.json`) as SkinsJSON).skins;
    const keys = entries.map((entry) => entry.localization_name);
    const textures = entries.map((entry) => entry.texture ?? "");
    for (const list of [keys, textures]) {
      expect(new Set(list.map((name) => name.toLowerCase())).size).toBe(names.length);
      for (const name of list) expect(name).toMatch(/^[A-Za-z0-9_.-]+$/);
    }
    expect(keys.slice(2, 4)).toEqual([
      expect.stringMatching(/^Red_Knight_/),
      expect.stringMatching(/^Red_Knight_/),
    ]);
    for (const texture of textures) expect(test.shell.files.text(`${SKINS}/${texture}`)).toBeDefined();
    const lines = must(test.shell.files.text(`${SKINS}/texts/en_US.lang`)).split("\n");
    keys.forEach((key, i) => expect(lines).toContain(`skin.Heroes.${key}=${names[i].trim()}`));

    expect((await written()).json(`${SKINS}/skins.json`)).toEqual(test.json(`${SKINS}/skins.json`));
  });

  it("keeps a half-empty uuid pair and reuses a new pair when packaged again", async () => {
    const test = writerRun();
    const halfEmpty = skinPack();
    halfEmpty.manifest.modules[0].uuid = "module-uuid";
    await run(test, halfEmpty);
    expect(test.json(`${SKINS}/manifest.json`)).toMatchObject({
      header: { uuid: "" },
      modules: [{ uuid: "module-uuid" }, { type: "extra" }],
    });

    const fresh = skinPack();
    await run(test, fresh);
    const first = test.shell.files.text(`${SKINS}/manifest.json`);
    await run(test, fresh);
    expect(test.shell.files.text(`${SKINS}/manifest.json`)).toBe(first);
  });

  it("stops at a failed step unless unfinished; both raise the flag", async () => {
    const finished = writerRun();
    finished.shell.files.failing.add(`${SKINS}/skins.json`);
    expect(await run(finished, skinPack())).toEqual({
      success: false,
      message: "pack.errors.packaging.failedToSaveSkinJSON",
    });
    const jsonLine = "[saveJSON] [packageSkinPack] → Failed to save skin JSON | ";
    expect(finished.errors.map(([message]) => message)).toContain(jsonLine);
    expect(finished.shell.files.nodes.has(`${SKINS}/manifest.json`)).toBe(false);
    expect(finished.flagged).toContain(true);

    const unfinished = writerRun();
    unfinished.shell.files.failing.add(`${SKINS}/skins.json`);
    expect(await run(unfinished, skinPack(), true)).toEqual({ success: true });
    expect(unfinished.errors.map(([message]) => message)).toContain(jsonLine);
    expect(unfinished.flagged).toContain(true);
    expect(unfinished.shell.files.text(`${SKINS}/manifest.json`)).toBeDefined();
  });

  it("gives a pack without English an English file of its first text, every line one the game reads", async () => {
    const test = writerRun();
    const pack = skinPack();
    pack.texts = [
      { packTextLanguage: "zh_TW.lang", packName: "英雄\n第二行", packDescription: "", translations: [] },
    ];
    expect(await run(test, pack)).toEqual({ success: true });
    expect(test.json(`${SKINS}/texts/languages.json`)).toEqual(["zh_TW", "en_US"]);
    expect(test.shell.files.text(`${SKINS}/texts/en_US.lang`)).toBe(
      "skinpack.Heroes=英雄~LINEBREAK~第二行\nskin.Heroes.Old_Knight=Old Knight\nskin.Heroes.Archer=Archer\nskin.Heroes.Ghost=Ghost\n",
    );
  });

  it("writes nothing without a skin pack", async () => {
    const test = writerRun();
    expect(await run(test, null)).toEqual({ success: false, message: "Project or Skin Pack is null" });
    expect(test.errors).toEqual([["[packaging] [packageSkinPack] → Project or Skin Pack is null"]]);
    expect(test.shell.files.nodes.has(OUT)).toBe(false);
  });

  it("rewrites a foreign skin pack keeping every member, every language line and no stale texture", async () => {
    const test = writerRun();
    const entries: SkinsJSON["skins"] = [
      {
        localization_name: "knight",
        geometry: "geometry.humanoid.custom",
        texture: "knight.png",
        type: "free",
        cape: "capes/red_cape.png",
        animations: { "animation.move": "animation.knight.move" },
      },
      {
        localization_name: "dragon",
        geometry: "geometry.fooPack.dragon",
        texture: "dragon.png",
        type: "paid",
        enable_attachables: false,
      },
    ];
    const pack = createDefaultSkinPack();
    pack.skinResolution = "64x64";
    pack.skinsJSON = {
      geometry: "geometry.json",
      skins: entries,
      serialize_name: "FooPack",
      localization_name: "FooPack",
    };
    pack.skinList = [
      { ...skin("Sir Knight", "default", "knight.png"), price: "free", entry: entries[0] },
      { ...skin("Dragon", "default", "dragon.png"), entry: entries[1] },
    ];
    const lang = [
      "## Foo Pack by Ann",
      "skinpack.FooPack=Foo Adventure Skins",
      "skin.FooPack.knight=Sir Knight",
      "skin.FooPack.dragon=Dragon",
      "skin.FooPack.red_cape=Red Cape",
      "persona.extra=",
      "",
    ];
    const french = [
      "skinpack.FooPack=Aventure",
      "skin.FooPack.knight=Chevalier",
      "skin.FooPack.dragon=Dragon",
    ];
    pack.texts = [
      { ...parseLangText("en_US.lang", lang.join("\r\n"), "skin"), inPack: true },
      { ...parseLangText("fr_FR.lang", french.join("\n"), "skin"), inPack: true },
    ];
    test.shell.files
      .file(`${SKINS}/texts/en_US.lang`, lang.join("\r\n"))
      .file(`${SKINS}/texts/fr_FR.lang`, french.join("\n"))
      .file(`${SKINS}/knight.png`, "old knight")
      .file(`${SKINS}/dragon.png`, "old dragon")
      .file(`${SKINS}/capes/red_cape.png`, "cape");

    const result = await packageSkinPack(
      bareProject({ skinPack: pack }),
      test.addError,
      test.addInfo,
      "FooAdventureSkins",
      test.setPackagingError,
    );
    expect(result).toEqual({ success: true });

    expect(test.json(`${SKINS}/skins.json`)).toEqual({
      geometry: "geometry.json",
      skins: [
        { ...entries[0], localization_name: "Sir_Knight", texture: "custom_Sir_Knight.png" },
        // A skin of the pack's own geometry keeps it, and its texture travels untouched.
        { ...entries[1], localization_name: "Dragon" },
      ],
      serialize_name: "FooAdventureSkins",
      localization_name: "FooAdventureSkins",
    });
    expect(test.shell.files.text(`${SKINS}/dragon.png`)).toBe("\u0001");
    expect(test.shell.files.text(`${SKINS}/custom_Sir_Knight.png`)).toBe("knight.png:false:true");
    // The renamed texture leaves no copy; the cape another member names stays.
    expect(test.shell.files.nodes.has(`${SKINS}/knight.png`)).toBe(false);
    expect(test.shell.files.text(`${SKINS}/capes/red_cape.png`)).toBe("cape");
    // Each language keeps its own names; the pack's own lines travel around them (set natively).
    const skinLines = (name: string, knight: string) => [
      {
        keys: ["skinpack.FooAdventureSkins"],
        keyPrefix: "skinpack.",
        line: `skinpack.FooAdventureSkins=${name}`,
        whenMissing: "start",
      },
      {
        keys: ["skin.FooPack.knight", "skin.FooAdventureSkins.Sir_Knight"],
        line: `skin.FooAdventureSkins.Sir_Knight=${knight}`,
        whenMissing: "end",
      },
      {
        keys: ["skin.FooPack.dragon", "skin.FooAdventureSkins.Dragon"],
        line: "skin.FooAdventureSkins.Dragon=Dragon",
        whenMissing: "end",
      },
    ];
    expect(test.shell.langEdits).toEqual([
      { path: `${SKINS}/texts/en_US.lang`, edits: skinLines("Foo Adventure Skins", "Sir Knight") },
      { path: `${SKINS}/texts/fr_FR.lang`, edits: skinLines("Aventure", "Chevalier") },
    ]);
    expect(test.errors).toEqual([]);
  });
});
