// The project record an import fills: a new project with its own folders, or
// the open project's identity and folders carried over.
import { LogManager } from "@/lib/log/LogManager";
import { CreationType } from "@/model/enums";
import { getPackTypeFromAnalysis } from "@/model/packType";
import type { InitialAnalyzeResult, PackAnalysis, Project, ProjectPaths } from "@/model/types";
import { isUuid, joinPath, projectDir, STAGING_DIR } from "@/model/paths";
import { ports } from "@/lib/ports";
import { getUUIDs, randomUuid } from "@/lib/uuid";
import { failureMessage } from "../readerFailure";
import { processArts } from "./analysisArts";

const TAG = "|IMPORT + [createDefaultProject()]|";

/** The wizard step an import opens on: the art step. */
const ART_STEP = 1;

/** `Projects/<uuid>` and its staging folder, each created when missing. */
async function ensureProjectFolders(uuid: string): Promise<Pick<ProjectPaths, "basePath" | "outPath">> {
  const shell = ports.shell();
  const basePath = projectDir(await shell.appDataDir(), uuid);
  // Only a uuid names a folder of ours; anything else could point outside `Projects/`.
  if (!basePath) throw new Error(`"${uuid}" is no project id`);
  const outPath = joinPath(basePath, STAGING_DIR);
  for (const folder of [basePath, outPath]) {
    if (!(await shell.files.exists(folder))) await shell.files.mkdir(folder, { recursive: true });
  }
  void LogManager.debug(TAG, "Project folders", basePath, outPath);
  return { basePath, outPath };
}

/** The uuid of a new project; never empty, so its folder is never `Projects/` itself. */
async function newProjectUuid(): Promise<string> {
  const [uuid] = await getUUIDs(1);
  return isUuid(uuid) ? uuid : randomUuid();
}

/**
 * The project an import fills with its parts (all null here): new, or with
 * the open project's uuid, creation date and folders. Creates the folders
 * that are missing; throws "Failed to finish pack import: …" when it cannot.
 */
export async function createDefaultProject(
  openProject: Project | null,
  analysis: PackAnalysis,
  initialAnalyzeResult: InitialAnalyzeResult | null,
): Promise<Project> {
  try {
    const arts = processArts(analysis);
    const packType = getPackTypeFromAnalysis(analysis);
    const now = Date.now();
    const parts = {
      worldPack: null,
      addonPack: null,
      skinPack: null,
      dynamicWorldPack: null,
      texturePack: null,
    };

    if (!openProject) {
      const uuid = await newProjectUuid();
      const folders = await ensureProjectFolders(uuid);
      ports.steps().setCurrentStep(ART_STEP);
      void LogManager.debug(TAG, "New project", uuid, packType);
      return {
        uuid,
        dateCreated: now,
        dateUpdated: now,
        packType,
        ...parts,
        arts,
        paths: { ...folders, fileOrFolderPath: analysis.fileOrFolderPath },
        packAnalysis: analysis,
        creationType: CreationType.IMPORT,
        initialAnalyzeResult,
      };
    }

    if (!openProject.paths?.outPath || !openProject.paths?.basePath) {
      const folders = await ensureProjectFolders(openProject.uuid);
      openProject.paths = { ...openProject.paths, ...folders };
    }
    void LogManager.debug(TAG, "Import into the open project", openProject.uuid, packType);
    return {
      uuid: openProject.uuid,
      dateCreated: openProject.dateCreated,
      dateUpdated: now,
      packType,
      ...parts,
      arts,
      paths: { ...openProject.paths, fileOrFolderPath: analysis.fileOrFolderPath },
      packAnalysis: analysis,
      creationType: CreationType.IMPORT,
      initialAnalyzeResult,
    };
  } catch (error) {
    void LogManager.debug(TAG, "Failed to finish pack import", error);
    throw new Error(`Failed to finish pack import: ${failureMessage(error)}`, { cause: error });
  }
}
