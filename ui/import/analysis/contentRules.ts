import { LogManager } from "@/lib/log/LogManager";
import type { PackAnalysis } from "@/model/analysis";
import { checkForDynamicWorld } from "./manifestChecks";
import { segmentAfter } from "./names";
import { MANIFEST, iconReference, isPackIcon, setResourcePackIcon, type NameInput } from "./rules";

type Side = "behaviorPack" | "resourcePack";

/** Records the pack whose manifest lies in `Content/<folder>/<F>/`; a later one replaces it. */
function packManifest(input: NameInput, side: Side, folder: string): void {
  const { analysis, rebased } = input;
  const packFolder = segmentAfter(rebased, folder);
  const pack = analysis[side];
  pack.path = `${folder}${packFolder}`;
  pack.manifest = `${folder}${packFolder}/${MANIFEST}`;
  pack.folderName = packFolder;
  if (side === "behaviorPack") analysis.hasBehaviorPack = true;
  else analysis.hasResourcePack = true;
}

async function manifestRule(input: NameInput): Promise<boolean> {
  const { analysis, rebased, archive, name } = input;
  if (rebased.includes("Content/resource_packs/")) {
    packManifest(input, "resourcePack", "Content/resource_packs/");
  } else if (rebased.includes("Content/behavior_packs/")) {
    packManifest(input, "behaviorPack", "Content/behavior_packs/");
  } else if (rebased.includes("Content/world_template/behavior_packs/")) {
    packManifest(input, "behaviorPack", "Content/world_template/behavior_packs/");
    void LogManager.info("|ANALYZE| Behavior Pack Path", analysis.behaviorPack.path);
  } else if (rebased.includes("Content/world_template/resource_packs/")) {
    packManifest(input, "resourcePack", "Content/world_template/resource_packs/");
    void LogManager.info("|ANALYZE| Resource Pack Path", analysis.resourcePack.path);
  } else if (
    rebased.includes(`Content/world_template/${MANIFEST}`) &&
    !analysis.worldPackFilePaths.manifest
  ) {
    analysis.worldPackFilePaths.manifest = rebased;
    analysis.worldPackFilePaths.path = rebased.slice(0, -MANIFEST.length);
    analysis.isDynamicWorldPack = await checkForDynamicWorld(archive, name, analysis.fileOrFolderPath);
    analysis.isWorldPack = !analysis.isDynamicWorldPack;
  } else if (rebased.includes(`Content/skin_pack/${MANIFEST}`) && !analysis.skinPackPaths.manifest) {
    analysis.skinPackPaths.manifest = rebased;
    analysis.isSkinPack = true;
  } else {
    return false;
  }
  return true;
}

function iconRule(input: NameInput): boolean {
  const { analysis, rebased } = input;
  if (rebased.includes("behavior_packs/")) analysis.behaviorPack.packIcon = iconReference(rebased);
  else if (rebased.includes("resource_packs/")) setResourcePackIcon(input, rebased);
  else return false;
  return true;
}

/** Where a text file of a Content name belongs, by the folder it lies in. */
type TextRoute = "resourcePack" | "behaviorPack" | "world" | "skin" | null;

function textRoute(rebased: string): TextRoute {
  if (rebased.includes("Content/resource_packs/")) return "resourcePack";
  if (
    rebased.includes("Content/behavior_packs/") ||
    rebased.includes("Content/world_template/behavior_packs/")
  ) {
    return "behaviorPack";
  }
  if (rebased.includes("Content/world_template/resource_packs/")) return "resourcePack";
  if (rebased.includes("Content/world_template/texts/")) return "world";
  if (rebased.includes("Content/skin_pack")) return "skin";
  return null;
}

function languagesRule({ analysis, rebased }: NameInput): boolean {
  switch (textRoute(rebased)) {
    case "resourcePack":
      analysis.resourcePack.langJson = rebased;
      return true;
    case "behaviorPack":
      analysis.behaviorPack.langJson = rebased;
      return true;
    case "world":
      analysis.worldPackFilePaths.textJson = rebased;
      return true;
    case "skin":
      analysis.skinPackPaths.text_json = rebased;
      return true;
    case null:
      return false;
  }
}

function langFileRule({ analysis, rebased }: NameInput): boolean {
  const lists = {
    resourcePack: analysis.resourcePack.textFiles,
    behaviorPack: analysis.behaviorPack.textFiles,
    world: analysis.worldPackFilePaths.textFiles,
    skin: analysis.skinPackPaths.textFiles,
  };
  const route = textRoute(rebased);
  if (route === null) return false;
  lists[route].push(rebased);
  return true;
}

/** The kind of a source with "Content/" names, from the packs found in all of them. */
export function decideContentKind(analysis: PackAnalysis): void {
  const settled = analysis.isAddonPack || analysis.isWorldPack || analysis.isDynamicWorldPack;
  if (analysis.hasBehaviorPack && analysis.hasResourcePack && !settled) analysis.isAddonPack = true;
  if (analysis.hasResourcePack && !analysis.hasBehaviorPack && !settled) {
    analysis.isResourcePack = true;
    analysis.isTexturePack = true;
  }
}

function otherFileRule({ analysis, rebased }: NameInput): void {
  const { skinPackPaths, worldPackFilePaths } = analysis;
  if (rebased.includes("Content/skin_pack/skins.json") && !skinPackPaths.skins_json) {
    skinPackPaths.skins_json = rebased;
  } else if (rebased.includes("Content/skin_pack/") && rebased.endsWith(".png")) {
    skinPackPaths.skinFiles.push(rebased);
  } else if (rebased.includes("Content/world_template/world_icon.jpeg")) {
    worldPackFilePaths.world_icon = iconReference(rebased);
  } else if (
    rebased.includes("Content/world_template/world_behavior_packs.json") &&
    !worldPackFilePaths.world_behavior_packs_json
  ) {
    worldPackFilePaths.world_behavior_packs_json = rebased;
  } else if (
    rebased.includes("Content/world_template/world_resource_packs.json") &&
    !worldPackFilePaths.world_resource_packs_json
  ) {
    worldPackFilePaths.world_resource_packs_json = rebased;
  }
}

/** The rules for a name that lies below "Content/" once re-based. */
export async function applyContentRules(input: NameInput): Promise<void> {
  const { rebased } = input;
  if (rebased.endsWith(MANIFEST) && (await manifestRule(input))) return;
  if (isPackIcon(input) && iconRule(input)) return;
  if (rebased.endsWith("/texts/languages.json") && languagesRule(input)) return;
  if (rebased.includes("/texts/") && rebased.endsWith(".lang") && langFileRule(input)) return;
  otherFileRule(input);
}
