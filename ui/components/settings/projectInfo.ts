import { PackType } from "@/model/enums";
import type { PackAnalysis, PackPart, Project, SkinPack } from "@/model/types";

/** One label and value line of the project tab; `valueKey` is a dictionary key to show instead of `value`. */
export interface InfoRow {
  label: string;
  value?: string;
  valueKey?: string;
}

type TextSource = Pick<PackPart | SkinPack, "texts" | "defaultLangIndex" | "manifest">;

const textOf = (part: TextSource) => part.texts?.[part.defaultLangIndex];

function manifestVersion(part: TextSource): string | undefined {
  const version = part.manifest?.header?.version;
  return Array.isArray(version) && version.length > 0 ? version.join(".") : undefined;
}

function packRows(part: TextSource): InfoRow[] {
  return [
    { label: "settings.pack.packName", value: textOf(part)?.packName },
    { label: "settings.pack.packDescription", value: textOf(part)?.packDescription },
    { label: "settings.pack.manifestVersion", value: manifestVersion(part) },
  ];
}

function subPackRows(part: PackPart | null | undefined, kind: "behavior" | "resource"): InfoRow[] {
  if (!part) return [];
  return [
    { label: `settings.pack.${kind}PackName`, value: textOf(part)?.packName },
    { label: `settings.pack.${kind}PackDescription`, value: textOf(part)?.packDescription },
    { label: "settings.pack.manifestVersion", value: manifestVersion(part) },
    { label: `settings.pack.${kind}PackId`, value: part.manifest?.header?.uuid || undefined },
  ];
}

const packTypeRow = (valueKey: string): InfoRow => ({ label: "project.packType", valueKey });

/** The rows of "Specific Pack Info"; combined pack types and NONE have none. */
export function specificPackRows(project: Project): InfoRow[] {
  const { skinPack, worldPack, dynamicWorldPack, texturePack, addonPack } = project;
  switch (project.packType) {
    case PackType.SKIN: {
      if (!skinPack) return [];
      const [name, description, version] = packRows(skinPack);
      return [
        packTypeRow("project.skinPack"),
        name,
        description,
        { label: "settings.pack.numberOfSkins", value: String(skinPack.skinList?.length ?? 0) },
        { label: "settings.pack.skinResolution", value: skinPack.skinResolution ?? undefined },
        version,
      ];
    }
    case PackType.WORLD:
    case PackType.DYNAMIC_WORLD: {
      const dynamic = project.packType === PackType.DYNAMIC_WORLD;
      const pack = dynamic ? dynamicWorldPack : worldPack;
      if (!pack) return [];
      return [
        packTypeRow(dynamic ? "project.dynamicWorld" : "project.world"),
        ...packRows(pack.world),
        ...subPackRows(pack.behaviorPack, "behavior"),
        ...subPackRows(pack.resourcePack, "resource"),
      ];
    }
    case PackType.TEXTURE_PACK:
      return texturePack ? [packTypeRow("project.texturePack"), ...packRows(texturePack)] : [];
    case PackType.ADD_ON:
      if (!addonPack) return [];
      return [
        packTypeRow("project.addOn"),
        ...subPackRows(addonPack.behaviorPack, "behavior"),
        ...subPackRows(addonPack.resourcePack, "resource"),
      ];
    default:
      return [];
  }
}

const ANALYSIS_FLAGS = [
  "isSkinPack",
  "isWorldPack",
  "isDynamicWorldPack",
  "isAddonPack",
  "hasBehaviorPack",
  "hasResourcePack",
  "isTexturePack",
  "isResourcePack",
] as const satisfies readonly (keyof PackAnalysis)[];

/** The rows of "Pack Analysis". */
export function packAnalysisRows(analysis: PackAnalysis): InfoRow[] {
  return [
    { label: "settings.packAnalysis.defaultPackName", value: analysis.defaultPackName || undefined },
    ...ANALYSIS_FLAGS.map((flag) => ({
      label: `settings.packAnalysis.${flag}`,
      valueKey: analysis[flag] ? "common.yes" : "common.no",
    })),
    { label: "settings.packAnalysis.fileOrFolderPath", value: analysis.fileOrFolderPath || undefined },
  ];
}
