// The checks as a whole project needs them: the part checks of each pack type
// for packaging, and the check behind each step of the wizard.
import { PackType } from "@/model/enums";
import type { CheckResult, Project } from "@/model/types";
import type { TranslationValues } from "@/lib/translate";
import { worldPartOf } from "@/model/packForms";
import {
  checkAddonPack,
  checkArtFiles,
  checkMapFilesAndForms,
  checkSkinFilesAndForms,
  checkTextureFilesAndForms,
} from "./checks";

type PartCheck = (project: Project) => CheckResult;

const skin =
  (type: PackType): PartCheck =>
  (project) =>
    checkSkinFilesAndForms(project.skinPack, type);
const world: PartCheck = (project) => checkMapFilesAndForms(project.worldPack);
const dynamicWorld: PartCheck = (project) => checkMapFilesAndForms(project.dynamicWorldPack);
// A mash-up's world part is the world, or the dynamic world when it has no world;
// its world page and its writer take the same one.
const anyWorld: PartCheck = (project) =>
  checkMapFilesAndForms(
    worldPartOf(project) === "DYNAMIC_WORLD" ? project.dynamicWorldPack : project.worldPack,
  );
const texture: PartCheck = (project) => checkTextureFilesAndForms(project.texturePack);
const addon: PartCheck = (project) => checkAddonPack(project.addonPack);
// An add-on's skin pack is there only when its import brought one beside it.
const addonSkins: PartCheck = (project) =>
  project.skinPack == null ? { success: true } : checkSkinFilesAndForms(project.skinPack, PackType.ADD_ON);

interface PartChecks {
  /** What the driver logs before running them; the plain skin pack logs nothing. */
  info?: string;
  checks: readonly PartCheck[];
}

// A world-and-skin project is packaged without judging its skin pack.
const PART_CHECKS: Readonly<Record<Exclude<PackType, "none">, PartChecks>> = {
  skin: { checks: [skin(PackType.SKIN)] },
  world: { info: "Checking World Files", checks: [world] },
  dynamic_world: { info: "Checking Dynamic World Files", checks: [dynamicWorld] },
  world_skin: { info: "Checking World Skin Files", checks: [world] },
  dynamic_world_skin: { info: "Checking Dynamic World Skin Files", checks: [dynamicWorld] },
  texture: { info: "Checking Texture Pack Files", checks: [texture] },
  add_on: { info: "Checking Addon Pack Files", checks: [addonSkins, addon] },
  texture_skin: { info: "Checking Texture Skin Files", checks: [skin(PackType.TEXTURE_SKIN), texture] },
  world_texture: { info: "Checking World Texture Files", checks: [world, texture] },
  dynamic_world_texture: { info: "Checking Dynamic World Texture Files", checks: [dynamicWorld, texture] },
  mashup: { info: "Checking Mashup Files", checks: [skin(PackType.MASHUP), anyWorld, texture] },
};

function partChecksOf(packType: unknown): PartChecks | undefined {
  return typeof packType === "string" && Object.hasOwn(PART_CHECKS, packType)
    ? PART_CHECKS[packType as keyof typeof PART_CHECKS]
    : undefined;
}

/** The line logged before the part checks of a pack type, when it has one. */
export function getPartChecksInfo(packType: unknown): string | undefined {
  return partChecksOf(packType)?.info;
}

/**
 * The part checks of the project's pack type, in order: the first failure, or
 * success when all pass. Undefined for a type that has no part checks.
 */
export function checkProjectParts(project: Project): CheckResult | undefined {
  const selected = partChecksOf(project.packType);
  if (!selected) return undefined;
  for (const check of selected.checks) {
    const result = check(project);
    if (!result.success) return result;
  }
  return { success: true };
}

/** The art check on the project's own slots. */
export function checkProjectArts(project: Project): CheckResult {
  const arts = project.arts;
  return checkArtFiles(
    project.packType,
    arts?.keyArt,
    arts?.partnerArt,
    arts?.marketingArts ?? [],
    arts?.storeArts ?? [],
    arts?.panorama,
    arts?.packIcon,
  );
}

const STEP_CHECKS: Readonly<Record<string, PartCheck>> = {
  "project.art": checkProjectArts,
  "project.skinPack": (project) => checkSkinFilesAndForms(project.skinPack, project.packType),
  "project.world": anyWorld,
  "project.dynamicWorld": dynamicWorld,
  "project.texturePack": texture,
  "project.addOn": addon,
};

/**
 * Whether the check of the wizard step with this title passes on the project.
 * Steps without a check, the package step among them, count as failing.
 */
export function checkWizardStep(title: string, project: Project): boolean {
  const check = Object.hasOwn(STEP_CHECKS, title) ? STEP_CHECKS[title] : undefined;
  return check ? check(project).success : false;
}

/** A failed result as the user reads it: the message's text with the part's name for {{type}}. */
export function checkResultText(
  result: CheckResult,
  t: (key: string, values?: TranslationValues) => string,
): string {
  if (result.message === undefined) return "";
  return t(result.message, { type: result.type ? t(result.type) : "" });
}
