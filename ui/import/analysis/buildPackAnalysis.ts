import { taskSlicer } from "@/lib/taskSlices";
import { emptyPackPaths, type InitialAnalyzeResult, type PackAnalysis } from "@/model/analysis";
import { applyContentRules, decideContentKind } from "./contentRules";
import {
  applyLoosePackRules,
  applyLooseSkinPackRules,
  applyLooseWorldRules,
  applyPackBesideWorldRules,
} from "./looseRules";
import { folderOf, removeAll } from "./names";
import { artReference, levelFoldersOf, manifestFoldersOf, type NameInput } from "./rules";
import type { SourceArchive } from "../types";

const PACKAGE_FOLDERS = ["Content/", "Marketing Art/", "Store Art/"] as const;
const IMAGE_ENDINGS = [".png", ".jpg", ".jpeg", ".psd"] as const;

/** Whatever lies before the package layout's top folder: the source's wrapper folder. */
function findPrefix(name: string): string | null {
  const folder = PACKAGE_FOLDERS.find((candidate) => name.includes(candidate));
  if (folder === undefined) return null;
  const at = name.indexOf(folder);
  return at > 0 ? name.slice(0, at) : null;
}

function marketingArt({ analysis, rebased }: NameInput, lower: string): void {
  analysis.hasMarketingArts = true;
  if (!IMAGE_ENDINGS.some((ending) => lower.endsWith(ending))) return;
  const { arts } = analysis;
  if (lower.includes("screenshot")) arts.marketingArts.push(artReference(rebased));
  if (lower.includes("marketingkeyart")) arts.keyArt = artReference(rebased);
  if (lower.includes("partnerart")) arts.partnerArt = artReference(rebased);
}

function storeArt({ analysis, rebased }: NameInput, lower: string): void {
  analysis.hasStoreArts = true;
  if (!IMAGE_ENDINGS.some((ending) => lower.endsWith(ending))) return;
  const { arts } = analysis;
  if (lower.includes("screenshot")) arts.storeArts.push(artReference(rebased));
  if (lower.includes("packicon")) arts.packIcon = artReference(rebased);
  if (lower.includes("panorama")) arts.panorama = artReference(rebased);
  if (lower.includes("thumbnail")) arts.thumbnail = artReference(rebased);
}

/**
 * Only one pack of a kind is recorded, while the text files of every pack of
 * that kind were collected: keep those of the recorded pack's own "texts/"
 * folder, so no pack is written with another pack's languages.
 */
function keepOwnTexts(pack: PackAnalysis["behaviorPack"]): void {
  if (!pack.manifest) return;
  const packFolder = folderOf(pack.manifest);
  const own = pack.textFiles.filter((text) => folderOf(folderOf(text)) === packFolder);
  if (own.length > 0) pack.textFiles = own;
}

/**
 * The packs beside a world are recorded as that world's; when the world
 * itself was not read (no level name, no world template manifest), they are
 * not recorded at all, as before, rather than staged where no record points.
 */
function dropPacksOfUnreadWorld(analysis: PackAnalysis, initial: InitialAnalyzeResult): void {
  if (analysis.isWorldPack || analysis.isDynamicWorldPack) return;
  const beside = initial.worldBesidePacks;
  if (beside?.behaviorPack && analysis.behaviorPack.path === `${beside.behaviorPack}/`) {
    analysis.behaviorPack = emptyPackPaths();
    analysis.hasBehaviorPack = false;
  }
  if (beside?.resourcePack && analysis.resourcePack.path === `${beside.resourcePack}/`) {
    analysis.resourcePack = emptyPackPaths();
    analysis.hasResourcePack = false;
  }
}

/**
 * Second pass: finds where every part lies and re-bases the paths onto the
 * package layout ("Content/", "Marketing Art/", "Store Art/"). Fills and
 * returns the given record; names are handled strictly in list order.
 */
export async function buildPackAnalysis(
  analysis: PackAnalysis,
  names: readonly string[],
  initial: InitialAnalyzeResult,
  archive: SourceArchive,
): Promise<PackAnalysis> {
  let contentFiles = false;
  const manifestFolders = manifestFoldersOf(names);
  const levelFolders = levelFoldersOf(names);
  const slice = taskSlicer();
  const skinFolder = initial.hasContent ? null : (initial.skinPackFolder ?? null);
  for (const name of names) {
    const pause = slice();
    if (pause) await pause;
    if (!analysis.pathToReplace) {
      const prefix = findPrefix(name);
      if (prefix !== null) analysis.pathToReplace = prefix;
    }
    const rebased = analysis.pathToReplace ? removeAll(name, analysis.pathToReplace) : name;
    const lower = name.toLowerCase();
    const input: NameInput = { analysis, initial, archive, name, rebased, manifestFolders, levelFolders };

    if (rebased.includes("Marketing Art/")) marketingArt(input, lower);
    else if (rebased.includes("Store Art/")) storeArt(input, lower);
    else if (rebased.includes("Content/")) {
      await applyContentRules(input);
      contentFiles = true;
    } else if (skinFolder !== null && applyLooseSkinPackRules(input, skinFolder)) continue;
    else if (initial.hasWorldFiles && applyPackBesideWorldRules(input)) continue;
    else if (initial.hasWorldFiles) await applyLooseWorldRules(input);
    else applyLoosePackRules(input);
  }
  if (contentFiles) decideContentKind(analysis);
  dropPacksOfUnreadWorld(analysis, initial);
  keepOwnTexts(analysis.behaviorPack);
  keepOwnTexts(analysis.resourcePack);

  if (initial.hasWorldFiles && !initial.hasContent) {
    if (initial.hasMcTemplateFormat) analysis.pathToReplace = "Content/world_template/";
    if (initial.hasMcWorldFormat) analysis.pathToReplace = "";
    // A world below a wrapper folder is staged from its own folder, as one at the top is.
    if (initial.worldWrapper) analysis.pathToReplace = initial.worldWrapper;
  }
  return analysis;
}
