// Usable names and descriptions for every imported world and pack part.
import type { PackAnalysis, PackPart, PackText, Project, SkinPack } from "@/model/types";
import { getDefaultLangIndex } from "../helpers";

type TextPart = Pick<PackPart, "texts" | "defaultLangIndex"> & { manifest?: PackPart["manifest"] };

interface TextRow {
  part: (project: Project) => TextPart | null | undefined;
  applies: (analysis: PackAnalysis, project: Project) => boolean;
  name: (pack: string) => string;
  description: (pack: string) => string;
  /** The skin pack keeps its manifest names. */
  renamesManifest: boolean;
}

const worldName = (pack: string) => pack;
const worldDescription = (pack: string) => `Default ${pack} World Pack Description`;
const bpName = (pack: string) => `${pack} Behavior Pack`;
const bpDescription = (pack: string) => `Default ${pack} Behavior Pack Description`;
const rpName = (pack: string) => `${pack} Resource Pack`;
const rpDescription = (pack: string) => `Default ${pack} Resource Pack Description`;

/** The skin pack is given default texts only when the source lacked a languages file or .lang files. */
function skinTextsMissing(analysis: PackAnalysis, skinPack: SkinPack | null): boolean {
  const paths = analysis.skinPackPaths;
  const lacksTexts = !paths?.text_json || !paths?.textFiles?.length;
  return analysis.isSkinPack && lacksTexts && Array.isArray(skinPack?.texts);
}

/** The rows of one piece of the world and of the dynamic world, in that order. */
function worldRows(
  piece: "world" | "behaviorPack" | "resourcePack",
  applies: (key: "worldPack" | "dynamicWorldPack") => TextRow["applies"],
  name: TextRow["name"],
  description: TextRow["description"],
): TextRow[] {
  return (["worldPack", "dynamicWorldPack"] as const).map((key) => ({
    part: (project) => project[key]?.[piece],
    applies: applies(key),
    name,
    description,
    renamesManifest: true,
  }));
}

/** The add-on's packs, named like a world's packs where the source left them without a name. */
const addonRows: readonly TextRow[] = [
  {
    part: (project) => project.addonPack?.behaviorPack,
    applies: (a) => a.hasBehaviorPack,
    name: bpName,
    description: bpDescription,
    renamesManifest: true,
  },
  {
    part: (project) => project.addonPack?.resourcePack,
    applies: (a) => a.hasResourcePack,
    name: rpName,
    description: rpDescription,
    renamesManifest: true,
  },
];

const ROWS: readonly TextRow[] = [
  ...addonRows,
  ...worldRows(
    "world",
    (key) => (a) => (key === "worldPack" ? a.isWorldPack : a.isDynamicWorldPack),
    worldName,
    worldDescription,
  ),
  ...worldRows("behaviorPack", () => (a) => a.hasBehaviorPack, bpName, bpDescription),
  ...worldRows("resourcePack", () => (a) => a.hasResourcePack, rpName, rpDescription),
  {
    // A texture pack without a name in its texts (or without texts at all)
    // is named by its manifest, so that the page shows a name and keeps the typed one.
    part: (project) => project.texturePack,
    applies: (a) => a.isTexturePack,
    name: worldName,
    description: (pack) => `Default ${pack} Texture Pack Description`,
    renamesManifest: false,
  },
  {
    part: (p) => p.skinPack,
    applies: (a, p) => skinTextsMissing(a, p.skinPack),
    name: worldName,
    description: (pack) => `Default ${pack} Skin Pack Description`,
    renamesManifest: false,
  },
];

const isBlank = (text: string | null | undefined) => !text || text.trim() === "";
const isEnglish = (text: PackText) => text.packTextLanguage?.toLowerCase() === "en_us.lang";

/** A header text the creator wrote, not the key that points at the texts ("skinpack.<pack>" for a skin pack). */
const ownHeaderText = (value: unknown, key: string): string | null =>
  typeof value === "string" &&
  value.trim() !== "" &&
  value.trim() !== key &&
  !value.trim().startsWith("skinpack.")
    ? value
    : null;

function fixPart(part: TextPart, row: TextRow, pack: string): void {
  // The creator's own names come first: a manifest that names the pack beats a made-up default.
  const header = part.manifest?.header;
  const name = ownHeaderText(header?.name, "pack.name") ?? row.name(pack);
  const description = ownHeaderText(header?.description, "pack.description") ?? row.description(pack);
  if (row.renamesManifest && part.manifest?.header) {
    // The imported names live on in the texts; the manifest points at them.
    part.manifest.header.name = "pack.name";
    part.manifest.header.description = "pack.description";
  }
  if (Array.isArray(part.texts) && part.texts.length > 0) {
    // Array sort is stable: the other languages keep their order behind English.
    part.texts.sort((a, b) => Number(isEnglish(b)) - Number(isEnglish(a)));
    part.defaultLangIndex = getDefaultLangIndex(part.texts);
    for (const text of part.texts) {
      if (isBlank(text.packName)) text.packName = name;
      if (isBlank(text.packDescription)) text.packDescription = description;
    }
    return;
  }
  part.texts = [
    { packTextLanguage: "en_US.lang", packName: name, packDescription: description, translations: [] },
  ];
  part.defaultLangIndex = 0;
}

/**
 * Gives the imported worlds, add-on packs, their packs and a skin pack
 * without texts, and the texture pack, a name and description wherever the
 * source left them empty: the manifest's own, else a default.
 * Changes the project in place.
 */
export function fixProjectTexts(project: Project): Project {
  const analysis = project.packAnalysis;
  if (!analysis) return project;
  const pack = analysis.defaultPackName ?? "";
  for (const row of ROWS) {
    if (!row.applies(analysis, project)) continue;
    const part = row.part(project);
    if (part) fixPart(part, row, pack);
  }
  return project;
}
