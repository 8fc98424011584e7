import { checkForDynamicWorld, checkForWorldTemplate } from "./manifestChecks";
import { folderOf, lastSegment, segmentAfter } from "./names";
import { MANIFEST, PACK_ICON, iconReference, isPackIcon, setResourcePackIcon, type NameInput } from "./rules";

const BP_FOLDER = "Content/behavior_packs/";
const RP_FOLDER = "Content/resource_packs/";

/**
 * The source's own name: a flat pack is named after the folder or file it came
 * in, an archive without its extension, so that "Glow.zip" gives a pack "Glow"
 * and not a folder and art names ending in ".zip".
 */
const sourceName = ({ analysis }: NameInput): string =>
  analysis.defaultPackName || lastSegment(analysis.fileOrFolderPath);

/** The name under "Content/", as the package layout has it. */
const inContent = (name: string): string => (name.includes("Content/") ? name : `Content/${name}`);

// An empty folder name is contained in every name, so these tests hold (or fail)
// for every file of a source whose pack folder was never named.

function onBehaviorSide({ initial, rebased }: NameInput): boolean {
  return (
    ((initial.isMcAddon || initial.isFlatAddonBp) &&
      initial.isFlatAddonBp &&
      initial.isBehaviorPack &&
      initial.mcAddonBPManifestPath !== "") ||
    (!initial.isFlatAddonBp && initial.isBehaviorPack && rebased.includes(initial.mcAddonBPFolderName)) ||
    (initial.isResourcePack && !rebased.includes(initial.mcAddonRPFolderName))
  );
}

function onResourceSide({ initial, rebased }: NameInput): boolean {
  return (
    ((initial.isMcAddon || initial.isFlatAddonRp || initial.isTexturePack) &&
      initial.isFlatAddonRp &&
      initial.isResourcePack &&
      initial.mcAddonRPManifestPath !== "") ||
    (!initial.isFlatAddonRp && initial.isResourcePack && rebased.includes(initial.mcAddonRPFolderName)) ||
    (initial.isBehaviorPack && !rebased.includes(initial.mcAddonBPFolderName))
  );
}

/**
 * The folder a loose pack is staged in below its kind folder: a pack that sat
 * deeper in the source ("packs/Behaviour") goes by its own folder's name, as
 * the staging copy places it.
 */
const stagedFolder = (sourceFolder: string): string => lastSegment(sourceFolder);

/** The name inside its staged pack folder: a flat pack's files get the source's name as folder. */
function insidePack(input: NameInput, flat: boolean, sourceFolder: string): string {
  if (flat) return `${sourceName(input)}/${input.rebased}`;
  const { rebased } = input;
  if (sourceFolder.includes("/") && rebased.startsWith(`${sourceFolder}/`))
    return `${stagedFolder(sourceFolder)}${rebased.slice(sourceFolder.length)}`;
  return rebased;
}

const insideBehaviorPack = (input: NameInput) =>
  insidePack(input, input.initial.isFlatAddonBp, input.initial.mcAddonBPFolderName);
const insideResourcePack = (input: NameInput) =>
  insidePack(input, input.initial.isFlatAddonRp, input.initial.mcAddonRPFolderName);

/** The pack folder below `Content/<kind>/`; a name outside one is read after the kind alone. */
function packFolderOf(content: string, folder: string): string {
  return content.includes(folder) ? segmentAfter(content, folder) : segmentAfter(content, folder.slice(8));
}

function looseManifest(input: NameInput): void {
  const { analysis, initial, rebased, name } = input;
  const content = inContent(name);
  const { behaviorPack, resourcePack } = analysis;

  if (rebased.includes("resource_packs/") || rebased.includes("behavior_packs/")) {
    const isResource = rebased.includes("resource_packs/");
    const folder = isResource ? RP_FOLDER : BP_FOLDER;
    const pack = isResource ? resourcePack : behaviorPack;
    const packFolder = packFolderOf(content, folder);
    pack.path = `${folder}${packFolder}`;
    pack.manifest = name;
    pack.folderName = packFolder;
    if (isResource) analysis.hasResourcePack = true;
    else analysis.hasBehaviorPack = true;
    analysis.pathToReplace = "Content/";
    return;
  }

  if (
    (initial.isMcAddon || initial.isFlatAddonBp) &&
    (rebased === initial.mcAddonBPManifestPath ||
      (!initial.isFlatAddonBp &&
        initial.isBehaviorPack &&
        !rebased.includes(initial.mcAddonRPFolderName) &&
        rebased.includes(initial.mcAddonBPFolderName)))
  ) {
    const folder = initial.isFlatAddonBp ? sourceName(input) : stagedFolder(initial.mcAddonBPFolderName);
    behaviorPack.path = `${BP_FOLDER}${folder}/`;
    behaviorPack.manifest = initial.mcAddonBPManifestPath;
    behaviorPack.folderName = folder ? `${folder}/` : initial.bpFolderName;
    analysis.hasBehaviorPack = true;
    analysis.pathToReplace = `${BP_FOLDER}${folder}/`;
    return;
  }

  if (
    (initial.isMcAddon || initial.isFlatAddonRp || initial.isTexturePack) &&
    (rebased === initial.mcAddonRPManifestPath ||
      (!initial.isFlatAddonRp &&
        initial.isResourcePack &&
        !rebased.includes(initial.mcAddonBPFolderName) &&
        rebased.includes(initial.mcAddonRPFolderName)))
  ) {
    const folder = initial.isFlatAddonRp ? sourceName(input) : stagedFolder(initial.mcAddonRPFolderName);
    resourcePack.path = `${RP_FOLDER}${folder}/`;
    resourcePack.manifest = initial.mcAddonRPManifestPath;
    resourcePack.folderName = folder ? `${folder}/` : initial.rpFolderName;
    analysis.hasResourcePack = true;
    analysis.pathToReplace = initial.isFlatAddonRp ? `${RP_FOLDER}${folder}/` : RP_FOLDER;
    return;
  }

  // An empty path is part of every name: a manifest that declares no pack is no pack.
  if (initial.mcAddonBPManifestPath !== "" && rebased.includes(initial.mcAddonBPManifestPath)) {
    behaviorPack.path = `${BP_FOLDER}${initial.mcAddonBPManifestPath}`;
    behaviorPack.manifest = `${BP_FOLDER}${name}`;
    behaviorPack.folderName = initial.mcAddonBPManifestPath;
    analysis.hasBehaviorPack = true;
    analysis.pathToReplace = "Content/";
  } else if (initial.mcAddonRPManifestPath !== "" && rebased.includes(initial.mcAddonRPManifestPath)) {
    resourcePack.path = `${RP_FOLDER}${initial.mcAddonRPManifestPath}`;
    resourcePack.manifest = `${RP_FOLDER}${name}`;
    resourcePack.folderName = initial.mcAddonRPManifestPath;
    analysis.hasResourcePack = true;
    analysis.pathToReplace = "Content/";
  }
}

function looseIcon(input: NameInput): void {
  const { analysis, initial, rebased, name } = input;
  const content = inContent(name);
  const inFolder = `/${lastSegment(rebased)}`;
  if (rebased.includes("resource_packs/")) setResourcePackIcon(input, content);
  else if (rebased.includes("behavior_packs/")) analysis.behaviorPack.packIcon = iconReference(content);
  else if (onBehaviorSide(input)) {
    analysis.behaviorPack.packIcon = iconReference(`${BP_FOLDER}${insideBehaviorPack(input)}`);
  } else if (onResourceSide(input)) {
    setResourcePackIcon(input, `${RP_FOLDER}${insideResourcePack(input)}`);
  } else if (rebased.includes(initial.mcAddonBPManifestPath)) {
    analysis.behaviorPack.packIcon = iconReference(`${BP_FOLDER}${initial.mcAddonBPManifestPath}${inFolder}`);
  } else if (rebased.includes(initial.mcAddonRPManifestPath)) {
    setResourcePackIcon(input, `${RP_FOLDER}${initial.mcAddonRPManifestPath}${inFolder}`);
  }
}

function looseLanguages(input: NameInput): void {
  const { analysis, initial, rebased } = input;
  const { behaviorPack, resourcePack } = analysis;
  if (rebased.includes("resource_packs/")) resourcePack.langJson = rebased;
  else if (rebased.includes("behavior_packs/")) behaviorPack.langJson = rebased;
  else if (onBehaviorSide(input)) behaviorPack.langJson = `${BP_FOLDER}${insideBehaviorPack(input)}`;
  else if (onResourceSide(input)) resourcePack.langJson = `${RP_FOLDER}${insideResourcePack(input)}`;
  else if (rebased.includes(initial.mcAddonBPManifestPath)) behaviorPack.langJson = rebased;
  else if (rebased.includes(initial.mcAddonRPManifestPath)) resourcePack.langJson = rebased;
}

function looseLangFile(input: NameInput): void {
  const { analysis, initial, rebased } = input;
  const { behaviorPack, resourcePack } = analysis;
  if (rebased.includes("resource_packs/")) resourcePack.textFiles.push(rebased);
  else if (rebased.includes("behavior_packs/") || onBehaviorSide(input)) behaviorPack.textFiles.push(rebased);
  else if (onResourceSide(input)) resourcePack.textFiles.push(rebased);
  else if (rebased.includes(initial.mcAddonBPManifestPath)) behaviorPack.textFiles.push(rebased);
  else if (rebased.includes(initial.mcAddonRPManifestPath)) resourcePack.textFiles.push(rebased);
}

/** A name outside "Content/" of a source without world files: loose packs of an add-on or texture pack. */
export function applyLoosePackRules(input: NameInput): void {
  const { rebased } = input;
  if (rebased.endsWith(MANIFEST)) looseManifest(input);
  else if (isPackIcon(input)) looseIcon(input);
  else if (rebased.includes("texts/languages.json")) looseLanguages(input);
  else if (rebased.includes("texts/") && rebased.endsWith(".lang")) looseLangFile(input);
}

/** A loose world's name as the copy stages it: without the folder the world lies below. */
function stagedWorldName({ initial, rebased }: NameInput): string {
  const wrapper = initial.worldWrapper ?? "";
  return wrapper && rebased.startsWith(wrapper) ? rebased.slice(wrapper.length) : rebased;
}

/** Where a loose world's file goes below "Content/": the prefix of the first folder the name lacks. */
function worldPrefix(input: NameInput, missing: readonly [string, string][]): string {
  const staged = stagedWorldName(input);
  for (const [folder, prefix] of missing) if (!staged.includes(folder)) return prefix;
  return input.analysis.fileOrFolderPath.endsWith("Content/") ? "" : "Content/";
}

function worldPackIcon(input: NameInput, kind: "resource_packs" | "behavior_packs"): void {
  const prefix = worldPrefix(input, [
    [`${kind}/`, `Content/world_template/${kind}/`],
    ["world_template/", "Content/world_template/"],
  ]);
  const path = `${prefix}${stagedWorldName(input)}`;
  if (kind === "resource_packs") setResourcePackIcon(input, path);
  else input.analysis.behaviorPack.packIcon = iconReference(path);
}

async function worldManifest(input: NameInput, inResource: boolean, inBehavior: boolean): Promise<boolean> {
  const { analysis, initial, rebased, name, archive } = input;
  if (rebased.includes("resource_packs/")) {
    Object.assign(analysis.resourcePack, {
      path: rebased,
      manifest: rebased,
      folderName: initial.rpFolderName,
    });
    analysis.hasResourcePack = true;
  } else if (rebased.includes("behavior_packs/")) {
    Object.assign(analysis.behaviorPack, {
      path: rebased,
      manifest: rebased,
      folderName: initial.bpFolderName,
    });
    analysis.hasBehaviorPack = true;
  } else if (!inResource && !inBehavior) {
    analysis.worldPackFilePaths.manifest = rebased;
    analysis.isDynamicWorldPack = await checkForDynamicWorld(archive, name, analysis.fileOrFolderPath);
    // A world template's manifest beside its level data makes a world, a "levelname.txt" or not.
    const folder = folderOf(name);
    if (
      input.levelFolders.has(folder) &&
      (await checkForWorldTemplate(archive, name, analysis.fileOrFolderPath))
    ) {
      analysis.isWorldPack = true;
      analysis.worldPackFilePaths.path = folder ? `${folder}/` : "";
    }
  } else {
    return false;
  }
  analysis.pathToReplace = "";
  return true;
}

function worldLanguages({ analysis, rebased }: NameInput, inResource: boolean, inBehavior: boolean): boolean {
  if (rebased.includes("resource_packs/")) analysis.resourcePack.langJson = rebased;
  else if (rebased.includes("behavior_packs/")) analysis.behaviorPack.langJson = rebased;
  else if (!inResource && !inBehavior) analysis.worldPackFilePaths.textJson = rebased;
  else return false;
  return true;
}

/** A name outside "Content/" of a source with world files: a world file (".mcworld") or template. */
export async function applyLooseWorldRules(input: NameInput): Promise<void> {
  const { analysis, rebased } = input;
  const { behaviorPack, resourcePack, worldPackFilePaths } = analysis;
  const inResource = rebased.includes("resource_packs");
  const inBehavior = rebased.includes("behavior_packs");

  if (rebased.endsWith(MANIFEST) && (await worldManifest(input, inResource, inBehavior))) return;
  if (isPackIcon(input) && (inResource || inBehavior)) {
    worldPackIcon(input, inResource ? "resource_packs" : "behavior_packs");
    return;
  }
  if (rebased.includes("texts/languages.json") && worldLanguages(input, inResource, inBehavior)) return;
  if (rebased.includes("texts/") && rebased.endsWith(".lang")) {
    if (inResource) resourcePack.textFiles.push(rebased);
    else if (inBehavior) behaviorPack.textFiles.push(rebased);
    else worldPackFilePaths.textFiles.push(rebased);
    return;
  }
  if (rebased.includes("levelname.txt")) {
    analysis.isWorldPack = true;
    // The world's files are those of its own folder: a template inside the archive
    // ("world_template/") is packed from there, not with everything beside it.
    const folder = folderOf(rebased);
    worldPackFilePaths.path = folder ? `${folder}/` : "";
    return;
  }
  if (rebased.includes("world_icon.jpeg")) {
    const prefix = worldPrefix(input, [["world_template/", "Content/world_template/"]]);
    worldPackFilePaths.world_icon = iconReference(`${prefix}${stagedWorldName(input)}`);
  }
}

/**
 * A name inside a pack that lies beside the world (see `worldBesidePacks`):
 * the reader's paths stay the source's, the icon is where the copy stages
 * it, in the world's pack folder of its kind. False for any other name.
 */
export function applyPackBesideWorldRules(input: NameInput): boolean {
  const beside = input.initial.worldBesidePacks;
  const { analysis, name } = input;
  for (const side of ["behaviorPack", "resourcePack"] as const) {
    const folder = beside?.[side];
    if (!folder || !name.startsWith(`${folder}/`)) continue;
    const pack = analysis[side];
    const inside = name.slice(folder.length + 1);
    const packFolder = lastSegment(folder);
    if (inside === MANIFEST) {
      Object.assign(pack, { path: `${folder}/`, manifest: name, folderName: packFolder });
      if (side === "behaviorPack") analysis.hasBehaviorPack = true;
      else analysis.hasResourcePack = true;
    } else if (inside === PACK_ICON) {
      const kind = side === "behaviorPack" ? "behavior_packs" : "resource_packs";
      pack.packIcon = iconReference(`Content/world_template/${kind}/${packFolder}/${PACK_ICON}`);
    } else if (inside === "texts/languages.json") pack.langJson = name;
    else if (inside.startsWith("texts/") && inside.endsWith(".lang")) pack.textFiles.push(name);
    return true;
  }
  return false;
}

/**
 * A name of a skin pack in the game's own form below `folder` of the source
 * ("" for the top): its paths stay the source's, for the readers (see
 * `isGameFormSkinPack`); the copy stages the pack in "Content/skin_pack/".
 * False for a name outside the pack.
 */
export function applyLooseSkinPackRules(input: NameInput, folder: string): boolean {
  // The source's own names, whatever prefix the packs beside it set: the readers open them as they are.
  const { analysis, name } = input;
  let inside: string;
  if (folder === "") inside = name;
  else if (name.startsWith(`${folder}/`)) inside = name.slice(folder.length + 1);
  else return false;
  const paths = analysis.skinPackPaths;
  if (inside === MANIFEST) {
    paths.manifest = name;
    analysis.isSkinPack = true;
  } else if (inside === "skins.json") paths.skins_json = name;
  else if (inside === "texts/languages.json") paths.text_json = name;
  else if (inside.startsWith("texts/") && inside.endsWith(".lang")) paths.textFiles.push(name);
  else if (inside.toLowerCase().endsWith(".png")) paths.skinFiles.push(name);
  return true;
}
