// The flagged parts of the source, read one after another in a fixed order.
import { RunError } from "@/lib/error/RunError";
import { ImportStatus } from "@/model/enums";
import type { AddonPack, PackAnalysis, PackPart, WorldPack } from "@/model/types";
import { partReadings, type PartReadings } from "../readers/partReadings";
import { takesResourcePackOfProject } from "../importFlags";
import { failureMessage } from "../readerFailure";
import type { ImportedParts, ImportStatusRecord } from "../types";
import type { ImportRun } from "./importRun";
import { IMPORT_MESSAGES } from "./messages";

const BP_LINE = "[importing] [importPack] → Error while importing Behavior Pack | ";
const RP_LINE = "[importing] [importPack] → Error while importing Resource Pack | ";
const WORLD_LINE = "[importing] [importPack] → Error while importing world pack | ";
const SKIN_LINE = "[importing] [importPack] → Error while importing skin pack | ";
const TEXTURE_LINE = "[importing] [importPack] → Error while importing texture pack | ";

const emptyParts = (): ImportedParts => ({
  skinPack: null,
  worldPack: null,
  dynamicWorldPack: null,
  texturePack: null,
  addonPack: null,
});

/** The texture icon of a pack read as a resource pack becomes that pack's icon. */
function textureIconToResourceIcon(analysis: PackAnalysis): void {
  analysis.arts = { ...analysis.arts, resourcePackIcon: analysis.arts.textureIcon, textureIcon: null };
}

/** What stops the run at a part: the part's text and the reader's reason, so the toast says which file and why. */
function partFailure(run: ImportRun, line: string, key: string, error: unknown): RunError {
  return new RunError(line, { userMessage: `${run.host.t(key)} ${failureMessage(error)}`, cause: error });
}

/** Reads one part under its status; a failure is logged and stops the run with the part's message. */
async function read<T>(
  run: ImportRun,
  key: keyof ImportStatusRecord,
  reader: (analysis: PackAnalysis) => Promise<T>,
  line: string,
  message: string,
): Promise<T> {
  run.status(key, ImportStatus.IMPORTING);
  try {
    const part = await reader(run.analysis);
    run.status(key, ImportStatus.IMPORTED);
    return part;
  } catch (error) {
    run.status(key, ImportStatus.ERROR_WHILE_IMPORTING);
    run.log.error(line, failureMessage(error));
    throw partFailure(run, line, message, error);
  }
}

/**
 * Reads the flagged parts in the order add-on, skin pack, world, dynamic
 * world, texture pack. The first failure throws, so that nothing is merged,
 * saved or copied.
 */
export async function readParts(run: ImportRun): Promise<ImportedParts> {
  const { analysis, flags } = run;
  const readers = partReadings({ archive: run.archive, log: run.log });
  const readBehavior = () =>
    read(run, "worldBehaviorPack", readers.importBehaviorPack, BP_LINE, IMPORT_MESSAGES.behaviorPack);
  const readResource = () =>
    read(run, "worldResourcePack", readers.importResourcePack, RP_LINE, IMPORT_MESSAGES.resourcePack);
  const readWorld = async (world: PackPart): Promise<Partial<WorldPack>> => {
    const record: Partial<WorldPack> = { world };
    if (analysis.hasBehaviorPack && flags.worldBehaviorPack) record.behaviorPack = await readBehavior();
    if (analysis.hasResourcePack && flags.worldResourcePack && !analysis.isTexturePack) {
      record.resourcePack = await readResource();
    }
    return record;
  };

  const parts = emptyParts();
  if (analysis.isAddonPack && flags.addonPack) {
    const addon: Partial<AddonPack> = {};
    parts.addonPack = addon;
    if (analysis.hasBehaviorPack && flags.worldBehaviorPack) addon.behaviorPack = await readBehavior();
    if (analysis.hasResourcePack && flags.worldResourcePack) addon.resourcePack = await readResource();
  }
  if (analysis.isSkinPack && flags.skinPack) {
    parts.skinPack = await read(run, "skinPack", readers.importSkinPack, SKIN_LINE, IMPORT_MESSAGES.skinPack);
  }
  if (analysis.isWorldPack && flags.worldPack && !analysis.isDynamicWorldPack) {
    const world = await read(
      run,
      "worldPack",
      readers.importWorldPack,
      WORLD_LINE,
      IMPORT_MESSAGES.worldPack,
    );
    parts.worldPack = await readWorld(world);
  }
  if (flags.dynamicWorldPack && analysis.isDynamicWorldPack && !analysis.isWorldPack) {
    const world = await read(
      run,
      "dynamicWorldPack",
      readers.importDynamicWorldPack,
      WORLD_LINE,
      IMPORT_MESSAGES.dynamicWorldPack,
    );
    parts.dynamicWorldPack = await readWorld(world);
  }
  if (analysis.isTexturePack && flags.texturePack) await readTexturePack(run, readers, parts);
  return parts;
}

/** Reads the texture pack and puts it where the dialog wants it. */
async function readTexturePack(run: ImportRun, readers: PartReadings, parts: ImportedParts) {
  const { analysis, type } = run;
  let resourcePack: PackPart;
  try {
    resourcePack = await readers.importResourcePack(analysis);
  } catch (error) {
    run.status("texturePack", ImportStatus.ERROR_WHILE_IMPORTING);
    run.log.error(TEXTURE_LINE, failureMessage(error));
    throw partFailure(
      run,
      TEXTURE_LINE,
      takesResourcePackOfProject(type) ? IMPORT_MESSAGES.resourcePack : IMPORT_MESSAGES.texturePack,
      error,
    );
  }
  switch (type) {
    case "ADDON":
      parts.addonPack = { resourcePack };
      analysis.isAddonPack = true;
      analysis.hasResourcePack = true;
      textureIconToResourceIcon(analysis);
      run.status("worldResourcePack", ImportStatus.IMPORTED);
      run.status("addonPack", ImportStatus.IMPORTED);
      return;
    case "WORLD":
    case "DYNAMIC_WORLD":
      if (type === "WORLD") {
        parts.worldPack = { resourcePack };
        analysis.isWorldPack = true;
      } else {
        parts.dynamicWorldPack = { resourcePack };
        analysis.isDynamicWorldPack = true;
      }
      textureIconToResourceIcon(analysis);
      run.status("worldResourcePack", ImportStatus.IMPORTED);
      return;
    case "NORMAL":
    case "TEXTURE":
      if (type === "TEXTURE") analysis.isTexturePack = true;
      parts.texturePack = resourcePack;
      run.status("texturePack", ImportStatus.IMPORTING);
      run.status("texturePack", ImportStatus.IMPORTED);
      return;
    default:
      // The skin dialog takes no texture pack.
      return;
  }
}
