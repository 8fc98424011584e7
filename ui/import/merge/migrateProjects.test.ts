import { beforeEach, describe, expect, it, vi } from "vitest";
import { LogManager } from "@/lib/log/LogManager";
import { PackType } from "@/model/enums";
import { createPackAnalysis, emptyInitialAnalyzeResult, type PackAnalysis } from "@/model/analysis";
import { buildNewProject } from "@/model/composition";
import { createDefaultTexturePack } from "@/model/defaults";
import type { Art, PackPart, Project } from "@/model/types";
import { must } from "@/test/must";
import { fixProjectTexts } from "./fixProjectTexts";
import { mergeArts } from "./mergeArts";
import { MERGE_REFUSALS, migrateProjects } from "./migrateProjects";
import type { ImportModalType } from "../types";

const OPEN_UUID = "9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d";

function analysis(overrides: Partial<PackAnalysis> = {}): PackAnalysis {
  const base = createPackAnalysis(emptyInitialAnalyzeResult(), {
    fileOrFolderPath: "/d/Cats.zip",
    isFolder: false,
    defaultPackName: "Cats",
  });
  return { ...base, ...overrides };
}

/** A project of the type with default parts, marked by `tag` in its parts' file paths. */
function projectOf(type: PackType, tag: string, uuid = OPEN_UUID): Project {
  const project = buildNewProject({ type, uuid, now: 0, partnerArt: null });
  for (const part of [project.worldPack?.world, project.dynamicWorldPack?.world, project.texturePack]) {
    if (part) part.filePath = tag;
  }
  if (project.skinPack) project.skinPack.skinsJSON.serialize_name = tag;
  return project;
}

/** The import's record: default parts of the analysed type, tagged "E". */
function importOf(type: PackType, flags: Partial<PackAnalysis>): Project {
  const project = projectOf(type, "E", "b3c1e9a2-7d4f-4e8a-9b6c-5d2e1f0a3b4c");
  return {
    ...project,
    packAnalysis: analysis(flags),
    paths: { basePath: "/b", outPath: "/b/out", fileOrFolderPath: "/d/Cats.zip" },
  };
}

const FLAGS: Record<string, Partial<PackAnalysis>> = {
  skin: { isSkinPack: true },
  world: { isWorldPack: true },
  world_skin: { isWorldPack: true, isSkinPack: true },
  texture_skin: { isTexturePack: true, isSkinPack: true },
  dynamic_world: { isDynamicWorldPack: true },
  texture: { isTexturePack: true },
};

/** The merge over the open project; the wizard types it asks for are kept in `steps`. */
function setup(open: Project | null) {
  const steps: PackType[] = [];
  const migrate = (imported: Project, type: ImportModalType = "NORMAL") => {
    const migration = migrateProjects(open, imported, type);
    if (migration.stepsFor) steps.push(migration.stepsFor);
    return migration.project;
  };
  return { migrate, steps };
}

const tagOf = (part: { filePath?: string } | null | undefined) => part?.filePath ?? null;

beforeEach(() => {
  for (const level of ["debug", "info", "warn", "error"] as const) {
    vi.spyOn(LogManager, level).mockResolvedValue(undefined);
  }
});

describe("migrateProjects", () => {
  it.each([
    // imported type, open type, merged type, [world, texture, skin, dynamic world] taken from E or N
    ["skin", PackType.WORLD, "world_skin", ["N", null, "E", null]],
    ["skin", PackType.TEXTURE_PACK, "texture_skin", [null, "N", "E", null]],
    ["world_skin", PackType.TEXTURE_PACK, "mashup", ["E", "N", "E", null]],
    ["texture_skin", PackType.WORLD, "mashup", ["N", "E", "E", null]],
    ["dynamic_world", PackType.TEXTURE_PACK, "dynamic_world_texture", [null, "N", null, "E"]],
    ["dynamic_world", PackType.TEXTURE_SKIN, "mashup", [null, "N", "N", "E"]],
    ["texture", PackType.WORLD, "world_texture", ["N", "E", null, null]],
  ] as const)("merges a %s import into an open %s project as %s", async (kind, openType, merged, from) => {
    const { migrate, steps } = setup(projectOf(openType, "N"));
    const result = await migrate(importOf(kind as PackType, FLAGS[kind]));
    expect(result.packType).toBe(merged);
    expect(result.creationType).toBe("migration");
    expect([
      tagOf(result.worldPack?.world),
      tagOf(result.texturePack),
      result.skinPack?.skinsJSON.serialize_name ?? null,
      tagOf(result.dynamicWorldPack?.world),
    ]).toEqual(from);
    expect(steps.at(-1)).toBe(merged);
  });

  it("takes the import as it is when no project is open, dropping an add-on beside a world", async () => {
    const { migrate, steps } = setup(null);
    const imported = importOf(PackType.WORLD, { isWorldPack: true });
    imported.addonPack = {
      behaviorPack: createDefaultTexturePack(),
      resourcePack: createDefaultTexturePack(),
    };
    const result = await migrate(imported);
    expect(result).toBe(imported);
    expect(result).toMatchObject({ packType: "world", creationType: "import", addonPack: null });
    expect(steps).toEqual([]);
  });

  const pack = (tag: string): PackPart => ({ ...createDefaultTexturePack(), filePath: tag });

  it.each([
    ["a mash-up", PackType.MASHUP, "worldPack", PackType.WORLD, FLAGS.world],
    ["a world with skins", PackType.WORLD_SKIN, "worldPack", PackType.WORLD, FLAGS.world],
    [
      "a world with skins, by a world-with-skins import",
      PackType.MASHUP,
      "worldPack",
      PackType.WORLD_SKIN,
      FLAGS.world_skin,
    ],
    [
      "a dynamic world",
      PackType.DYNAMIC_WORLD_SKIN,
      "dynamicWorldPack",
      PackType.DYNAMIC_WORLD,
      FLAGS.dynamic_world,
    ],
  ] as const)(
    "keeps the packs loaded before the world in %s whole when the world comes without its own",
    async (_, openType, key, importType, flags) => {
      const open = projectOf(openType, "N");
      const openBp = pack("N-bp");
      must(open[key]).behaviorPack = openBp;
      const imported = importOf(importType, flags);
      const importedRp = pack("E-rp");
      imported[key] = { world: must(imported[key]).world, resourcePack: importedRp } as Project[typeof key];
      const { migrate } = setup(open);
      const result = await migrate(imported, "WORLD");
      expect(tagOf(result[key]?.world)).toBe("E");
      // The same record, so its staged folder counts as kept and is not cleared.
      expect(result[key]?.behaviorPack).toBe(openBp);
      expect(result[key]?.resourcePack).toBe(importedRp);
      expect(must(open[key]).world.filePath).toBe("N");
    },
  );

  it("keeps the open world's resource pack when the imported world has none", async () => {
    const open = projectOf(PackType.WORLD, "N");
    const openRp: PackPart = { ...createDefaultTexturePack(), filePath: "N-rp" };
    must(open.worldPack).resourcePack = openRp;
    const { migrate } = setup(open);
    const result = await migrate(importOf(PackType.WORLD, { isWorldPack: true }));
    expect(tagOf(result.worldPack?.world)).toBe("E");
    expect(result.worldPack?.resourcePack).toBe(openRp);
  });

  it.each([
    ["a world", PackType.WORLD, "worldPack", "WORLD"],
    ["a world with skins", PackType.WORLD_SKIN, "worldPack", "WORLD"],
    ["a mash-up", PackType.MASHUP, "worldPack", "WORLD"],
    [
      "a dynamic world, through the world dialog its cards open",
      PackType.DYNAMIC_WORLD,
      "dynamicWorldPack",
      "WORLD",
    ],
    ["a dynamic world", PackType.DYNAMIC_WORLD, "dynamicWorldPack", "DYNAMIC_WORLD"],
  ] as const)(
    "puts a texture pack read for %s into its resource pack, recorded inside the template",
    async (_, type, key, dialog) => {
      const { migrate } = setup(projectOf(type, "N"));
      const imported = importOf(PackType.TEXTURE_PACK, { isTexturePack: true, isWorldPack: true });
      const rp = { ...createDefaultTexturePack(), filePath: "Content/resource_packs/RP/" };
      imported.worldPack = { resourcePack: rp } as Project["worldPack"];
      imported.texturePack = null;
      const result = await migrate(imported, dialog);
      expect(result.packType).toBe(type);
      expect(tagOf(result[key]?.world)).toBe("N");
      expect(result[key]?.resourcePack).toEqual({
        ...rp,
        filePath: "Content/world_template/resource_packs/RP/",
      });
    },
  );

  it("replaces a texture pack through the texture dialog only when one is open", async () => {
    const imported = () => importOf(PackType.TEXTURE_PACK, { isTexturePack: true });
    const withTexture = await setup(projectOf(PackType.TEXTURE_SKIN, "N")).migrate(imported(), "TEXTURE");
    expect([withTexture.packType, tagOf(withTexture.texturePack)]).toEqual(["texture_skin", "E"]);
    const withoutTexture = await setup(projectOf(PackType.SKIN, "N")).migrate(imported(), "TEXTURE");
    expect([withoutTexture.packType, withoutTexture.texturePack]).toEqual(["skin", null]);
  });

  it.each([
    [PackType.WORLD, "worldPack"],
    [PackType.WORLD_TEXTURE, "worldPack"],
    [PackType.MASHUP, "worldPack"],
    [PackType.DYNAMIC_WORLD_SKIN, "dynamicWorldPack"],
  ] as const)(
    "moves an add-on's packs into the world of a %s project under world_template/",
    async (type, key) => {
      const { migrate } = setup(projectOf(type, "N"));
      const imported = importOf(PackType.ADD_ON, {
        isAddonPack: true,
        hasBehaviorPack: true,
        hasResourcePack: true,
      });
      imported.addonPack = {
        behaviorPack: { ...createDefaultTexturePack(), filePath: "Content/behavior_packs/BP" },
        resourcePack: { ...createDefaultTexturePack(), filePath: "Content/world_template/resource_packs/RP" },
      };
      const result = await migrate(imported, "WORLD");
      expect(result.packType).toBe(type);
      expect(result.addonPack).toBeNull();
      expect(tagOf(result[key]?.world)).toBe("N");
      expect(result[key]?.behaviorPack?.filePath).toBe("Content/world_template/behavior_packs/BP");
      // A pack the source already held inside a template is staged there, and recorded so.
      expect(result[key]?.resourcePack?.filePath).toBe("Content/world_template/resource_packs/RP");
    },
  );

  const addonImport = (packs: ("behaviorPack" | "resourcePack")[]) => {
    const imported = importOf(PackType.ADD_ON, {
      isAddonPack: true,
      hasBehaviorPack: packs.includes("behaviorPack"),
      hasResourcePack: packs.includes("resourcePack"),
    });
    imported.addonPack = Object.fromEntries(
      packs.map((slot) => [slot, pack(`E-${slot}`)]),
    ) as unknown as Project["addonPack"];
    return imported;
  };
  const textureForWorld = () => {
    const imported = importOf(PackType.TEXTURE_PACK, { isTexturePack: true, isWorldPack: true });
    imported.worldPack = { resourcePack: pack("E-rp") } as Project["worldPack"];
    imported.texturePack = null;
    return imported;
  };

  it.each([
    ["a world", PackType.ADD_ON, () => importOf(PackType.WORLD, FLAGS.world), "ADDON", "addonWithWorld"],
    [
      "a dynamic world",
      PackType.ADD_ON,
      () => importOf(PackType.DYNAMIC_WORLD, FLAGS.dynamic_world),
      "ADDON",
      "addonWithWorld",
    ],
    [
      "a world with skins",
      PackType.ADD_ON,
      () => importOf(PackType.WORLD_SKIN, FLAGS.world_skin),
      "NORMAL",
      "addonWithWorld",
    ],
    [
      "a world",
      PackType.DYNAMIC_WORLD_SKIN,
      () => importOf(PackType.WORLD, FLAGS.world),
      "WORLD",
      "worldBesideDynamicWorld",
    ],
    [
      "a world",
      PackType.DYNAMIC_WORLD_TEXTURE,
      () => importOf(PackType.WORLD, FLAGS.world),
      "TEXTURE",
      "worldBesideDynamicWorld",
    ],
    [
      "a dynamic world",
      PackType.WORLD,
      () => importOf(PackType.DYNAMIC_WORLD, FLAGS.dynamic_world),
      "WORLD",
      "dynamicWorldBesideWorld",
    ],
    [
      "a dynamic world",
      PackType.MASHUP,
      () => importOf(PackType.DYNAMIC_WORLD, FLAGS.dynamic_world),
      "TEXTURE",
      "dynamicWorldBesideWorld",
    ],
    [
      "a behaviour pack",
      PackType.TEXTURE_PACK,
      () => addonImport(["behaviorPack"]),
      "TEXTURE",
      "noPlaceForPacks",
    ],
    [
      "an add-on",
      PackType.SKIN,
      () => addonImport(["behaviorPack", "resourcePack"]),
      "NORMAL",
      "noPlaceForPacks",
    ],
    ["a lone resource pack for a world", PackType.TEXTURE_SKIN, textureForWorld, "WORLD", "noPlaceForPacks"],
  ] as const)(
    "refuses %s in an open %s project through the %s dialog",
    async (_, openType, imported, dialog, key) => {
      const open = projectOf(openType, "N");
      const before = structuredClone(open);
      const migration = migrateProjects(open, imported(), dialog);
      expect(migration.refused).toBe(MERGE_REFUSALS[key]);
      expect(migration).toMatchObject({ project: open, replacedArts: [], stepsFor: null });
      expect(open).toEqual(before);
    },
  );

  it.each([
    [
      "a behaviour pack into a mash-up's world",
      PackType.MASHUP,
      () => addonImport(["behaviorPack"]),
      "TEXTURE",
    ],
    [
      "a world into a texture project",
      PackType.TEXTURE_PACK,
      () => importOf(PackType.WORLD, FLAGS.world),
      "TEXTURE",
    ],
    ["a world into a mash-up", PackType.MASHUP, () => importOf(PackType.WORLD, FLAGS.world), "TEXTURE"],
    ["a resource pack into an add-on", PackType.ADD_ON, () => addonImport(["resourcePack"]), "ADDON"],
    ["a skin pack into an add-on", PackType.ADD_ON, () => importOf(PackType.SKIN, FLAGS.skin), "NORMAL"],
  ] as const)("takes %s", async (_, openType, imported, dialog) => {
    expect(migrateProjects(projectOf(openType, "N"), imported(), dialog).refused).toBeNull();
  });

  it("replaces the open add-on's packs the analysis names", async () => {
    const open = projectOf(PackType.ADD_ON, "N");
    const openRp = must(open.addonPack).resourcePack;
    const { migrate } = setup(open);
    const imported = importOf(PackType.ADD_ON, { isAddonPack: true, hasBehaviorPack: true });
    const bp = { ...createDefaultTexturePack(), filePath: "E-bp" };
    imported.addonPack = { behaviorPack: bp, resourcePack: createDefaultTexturePack() };
    const result = await migrate(imported);
    expect(result.addonPack?.behaviorPack).toBe(bp);
    expect(result.addonPack?.resourcePack).toBe(openRp);
  });
});

describe("mergeArts", () => {
  const art = (path: string): Art => ({ path, url_blob_path: "", virtual_path: "", file: null });

  it("deletes the open key art with its thumbnail and world icon files, keeping their records", async () => {
    const open = projectOf(PackType.WORLD, "N");
    open.arts = {
      ...open.arts,
      keyArt: art("Marketing Art/old_MarketingKeyArt.jpg"),
      thumbnail: art("Store Art/old_thumbnail_0.jpg"),
      worldIcon: art("Content/world_template/world_icon.jpeg"),
    };
    const imported = {
      ...open.arts,
      keyArt: art("Marketing Art/new_MarketingKeyArt.jpg"),
      thumbnail: null,
      worldIcon: null,
    };

    const { arts: result, replaced } = mergeArts(open, imported, open);

    expect(result.keyArt?.path).toBe("Marketing Art/new_MarketingKeyArt.jpg");
    expect(result.thumbnail).toBe(open.arts.thumbnail);
    expect(result.worldIcon).toBe(open.arts.worldIcon);
    // Deleting the open key art takes its thumbnail and world icon files with it (the art slice's rule).
    expect(replaced).toEqual(["keyArt"]);
    expect(open.arts.keyArt?.path).toBe("Marketing Art/old_MarketingKeyArt.jpg");
  });

  it("appends imported screenshots and moves a resource-pack icon into the world", async () => {
    const open = projectOf(PackType.WORLD, "N");
    open.arts.marketingArts = [1, 2, 3].map((n) => art(`open_${n}`));
    const imported = {
      ...open.arts,
      marketingArts: [1, 2, 3, 4, 5].map((n) => art(`new_${n}`)),
      resourcePackIcon: art("Content/resource_packs/X/pack_icon.png"),
    };
    const { arts: result } = mergeArts(open, imported, open);
    expect(result.marketingArts.map((a) => a.path)).toEqual([
      "open_1",
      "open_2",
      "open_3",
      "new_1",
      "new_2",
      "new_3",
      "new_4",
      "new_5",
    ]);
    expect(result.resourcePackIcon?.path).toBe("Content/world_template/resource_packs/X/pack_icon.png");
  });
});

describe("fixProjectTexts", () => {
  it.each([
    ["its manifest's own name", "Battle Blox", "Battle Blox"],
    ["a default for a manifest pointing at texts", "pack.name", "Cats"],
  ])("gives a world without texts %s and points its manifest at the texts", (_case, header, name) => {
    const project = importOf(PackType.WORLD, { isWorldPack: true });
    const world = must(project.worldPack).world;
    world.texts = [];
    world.manifest.header.name = header;
    fixProjectTexts(project);
    expect(world.texts).toEqual([
      {
        packTextLanguage: "en_US.lang",
        packName: name,
        packDescription: "Default Cats World Pack Description",
        translations: [],
      },
    ]);
    expect([world.manifest.header.name, world.manifest.header.description]).toEqual([
      "pack.name",
      "pack.description",
    ]);
  });

  it("puts English first and fills only blank names", () => {
    const project = importOf(PackType.WORLD, { isWorldPack: true });
    const world = must(project.worldPack).world;
    const text = (packTextLanguage: string, packName: string) => ({
      packTextLanguage,
      packName,
      packDescription: "kept",
      translations: [],
    });
    world.texts = [text("fr_FR.lang", "Chats"), text("de_DE.lang", " "), text("EN_us.lang", "")];
    fixProjectTexts(project);
    expect(world.texts.map((t) => [t.packTextLanguage, t.packName])).toEqual([
      ["EN_us.lang", "Cats"],
      ["fr_FR.lang", "Chats"],
      ["de_DE.lang", "Cats"],
    ]);
    expect(world.defaultLangIndex).toBe(0);
  });

  it("keeps a skin pack's texts when the source had a languages file and .lang files", () => {
    const paths = { skinFiles: [], manifest: "", skins_json: "" };
    const both = importOf(PackType.SKIN, {
      isSkinPack: true,
      skinPackPaths: { ...paths, text_json: "Content/skin_pack/texts/languages.json", textFiles: ["a.lang"] },
    });
    must(both.skinPack).texts = [];
    fixProjectTexts(both);
    expect(both.skinPack?.texts).toEqual([]);

    const none = importOf(PackType.SKIN, {
      isSkinPack: true,
      skinPackPaths: { ...paths, text_json: "", textFiles: [] },
    });
    must(none.skinPack).texts = [];
    // The manifest's "skinpack.<key>" is a language key, never the pack's name.
    must(none.skinPack).manifest.header.name = "skinpack.FooPack";
    fixProjectTexts(none);
    expect(none.skinPack?.texts[0]).toMatchObject({
      packName: "Cats",
      packDescription: "Default Cats Skin Pack Description",
    });
  });

  it.each([
    {
      what: "its manifest's own name and description",
      header: ["Glow Blocks", "Bright"],
      texts: [],
      expected: ["Glow Blocks", "Bright"],
    },
    {
      what: "a default for a manifest that names the language keys",
      header: ["pack.name", "pack.description"],
      texts: [],
      expected: ["Cats", "Default Cats Texture Pack Description"],
    },
    {
      what: "the name its language file gives, the blank description from the manifest",
      header: ["pack.name", "Bright"],
      texts: [
        { packTextLanguage: "en_US.lang", packName: "From Lang", packDescription: "", translations: [] },
      ],
      expected: ["From Lang", "Bright"],
    },
  ])("gives a texture pack $what", ({ header: [name, description], texts, expected }) => {
    const project = importOf(PackType.TEXTURE_PACK, { isTexturePack: true });
    const pack = must(project.texturePack);
    pack.texts = texts.map((text) => ({ ...text }));
    pack.manifest.header.name = name;
    pack.manifest.header.description = description;
    fixProjectTexts(project);
    expect(pack.texts.map((t) => [t.packTextLanguage, t.packName, t.packDescription])).toEqual([
      ["en_US.lang", ...expected],
    ]);
    // The texture writer names the manifest by its keys itself.
    expect(pack.manifest.header.name).toBe(name);
  });
});
