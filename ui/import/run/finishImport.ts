// The project of an import: built or merged, with its art, installed and saved.
import { copyArt } from "@/model/composition";
import { createEmptyArts } from "@/model/defaults";
import type { Art, Arts, Project } from "@/model/types";
import { ports } from "@/lib/ports";
import { createDefaultProject } from "../merge/createDefaultProject";
import { migrateProjects } from "../merge/migrateProjects";
import { keepPartsInProject } from "../readers/packFile";
import type { ImportedParts } from "../types";
import { ImportRefused, type ImportRun } from "./importRun";
import { IMPORT_MESSAGES } from "./messages";

/** The eleven art slots of an import's project, by the arts flag (on: the import's, off: the open project's). */
function finalArts(merged: Arts, open: Arts | null, withArts: boolean, defaultPartnerArt: Art | null): Arts {
  const icon = (slot: "worldIcon" | "resourcePackIcon" | "behaviorPackIcon" | "textureIcon") =>
    merged[slot] ?? open?.[slot] ?? null;
  const fromOpen = (slot: "keyArt" | "partnerArt" | "panorama" | "packIcon" | "thumbnail") =>
    open?.[slot] ?? null;
  const arts = createEmptyArts();
  if (withArts) {
    arts.keyArt = merged.keyArt;
    arts.partnerArt =
      merged.partnerArt ?? copyArt(defaultPartnerArt, (file) => ports.images().createObjectURL(file));
    arts.panorama = merged.panorama;
    arts.packIcon = merged.packIcon;
    arts.thumbnail = merged.thumbnail;
    arts.marketingArts = merged.marketingArts ?? [];
    arts.storeArts = merged.storeArts ?? [];
  } else {
    arts.keyArt = fromOpen("keyArt");
    arts.partnerArt = fromOpen("partnerArt");
    arts.panorama = fromOpen("panorama");
    arts.packIcon = fromOpen("packIcon");
    arts.thumbnail = fromOpen("thumbnail");
    arts.marketingArts = open?.marketingArts ?? [];
    arts.storeArts = open?.storeArts ?? [];
  }
  arts.worldIcon = icon("worldIcon");
  arts.resourcePackIcon = icon("resourcePackIcon");
  arts.behaviorPackIcon = icon("behaviorPackIcon");
  arts.textureIcon = icon("textureIcon");
  return arts;
}

/** The slots the arts flag governs, emptied: with the flag off the open project's art must survive the merge. */
function withoutFlaggedArts(arts: Arts): Arts {
  return {
    ...arts,
    keyArt: null,
    partnerArt: null,
    panorama: null,
    packIcon: null,
    thumbnail: null,
    marketingArts: [],
    storeArts: [],
  };
}

/**
 * Builds the project of the import (new, or merged into the open one),
 * installs it with its art and saves it. Stops with "finishFailed" without an
 * archive for a file source, or when the imported parts cannot be kept; with
 * `ImportRefused`, before anything changes, when the merge may not be made.
 */
export async function finishImport(run: ImportRun, parts: ImportedParts): Promise<Project> {
  const { analysis, host, log } = run;
  if (!run.archive && !analysis.isFolder) {
    log.debug("[DEBUG] [import] [finishImportPackFile] → No Zip File was imported");
    throw run.stop("No Zip File was imported", IMPORT_MESSAGES.finish);
  }
  const open = run.open;
  const imported = await createDefaultProject(open, analysis, run.initial);
  Object.assign(imported, parts);
  const withArts = run.flags.arts;
  if (!withArts) imported.arts = withoutFlaggedArts(imported.arts);

  const migration = migrateProjects(open, imported, run.type);
  if (migration.refused) {
    // Nothing of the import is taken: the open project, its files and the wizard stay as they were.
    log.warn("[import] [finishImportPackFile] → Import refused | ", migration.refused);
    throw new ImportRefused(run.host.t(migration.refused));
  }
  // The open project's replaced art goes, files and all, before the merged project takes its place.
  for (const slot of migration.replacedArts) {
    try {
      await host.deleteArt(slot);
    } catch (error) {
      log.warn(`[merge] [mergeArts] → Failed to delete ${slot} | `, error);
    }
  }
  if (migration.stepsFor) host.showStepsFor(migration.stepsFor);
  let merged: Project;
  try {
    // Parts read from an archive are copied into the project folder before anything is installed.
    merged = await keepPartsInProject(migration.project, (command, args) => host.shell.invoke(command, args));
  } catch (error) {
    log.error("[import] [finishImportPackFile] → Error while keeping the imported parts | ", error);
    throw run.stop("Error while keeping the imported parts", IMPORT_MESSAGES.finish, error);
  }
  const project: Project = {
    ...merged,
    arts: finalArts(merged.arts, open?.arts ?? null, withArts, run.defaultPartnerArt),
  };
  host.install(project);
  run.project = (await host.saveProject(project)) ?? project;
  await host.saveSession();
  return imported;
}
