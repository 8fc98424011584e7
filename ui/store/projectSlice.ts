import { PackType, TextType } from "@/model/enums";
import {
  applyPartChange,
  buildNewProject,
  copyArt,
  isLastPart,
  planComposition,
  TYPE_OF_PART,
  type PartKey,
} from "@/model/composition";
import {
  addLanguageText,
  addLanguageTranslation,
  applyTextDescription,
  applyTextName,
  applyTextValue,
  indexByLanguage,
  removeLanguageText,
  removeLanguageTranslation,
  type TextUpdate,
} from "@/model/texts";
import type { Project, WorldPack } from "@/model/types";
import { storeLog } from "@/lib/log/storeLog";
import { projectDir, stagingSubfolder } from "@/model/paths";
import { ports } from "@/lib/ports";
import { randomUuid } from "@/lib/uuid";
import type { SliceCreator } from "./state/appState";
import type { ProjectSlice } from "./state/projectState";
export type { ProjectSlice } from "./state/projectState";

/** The staging folder of each part, relative to `out/`. */
function stagingFolderOf(project: Project, part: PartKey): string {
  switch (part) {
    case "skinPack":
      return "Content/skin_pack";
    case "worldPack":
    case "dynamicWorldPack":
      return "Content/world_template";
    case "texturePack":
      return project.texturePack?.filePath || "Content/resource_packs";
  }
}

function makeObjectUrl(file: File): string {
  return typeof URL.createObjectURL === "function" ? URL.createObjectURL(file) : "";
}

export const createProjectSlice: SliceCreator<ProjectSlice> = (set, get) => {
  const log = storeLog(get);
  // Choices run one after another, so two quick clicks compose in order.
  let composing: Promise<unknown> = Promise.resolve();

  const removeFolder = async (path: string | null, what: string): Promise<void> => {
    const shell = ports.shell();
    if (!path || !shell.isDesktopShell()) return;
    try {
      if (await shell.files.exists(path)) await shell.files.remove(path, { recursive: true });
    } catch (error) {
      log.warn(`[delete] [createProject] → Couldn't delete the ${what} folder | `, path, error);
    }
  };

  const projectFolder = async (uuid: string): Promise<string | null> => {
    if (!ports.shell().isDesktopShell()) return null;
    return projectDir(await ports.shell().appDataDir(), uuid);
  };

  const deleteProjectFolder = async (project: Project): Promise<void> => {
    // A project whose uuid names no folder of ours owns none: nothing is deleted.
    await removeFolder(await projectFolder(project.uuid), "project");
  };

  const deleteStagingFolder = async (project: Project, part: PartKey): Promise<void> => {
    // The world and the dynamic world share the template folder: it goes with the last of them.
    const sharer =
      part === "worldPack" ? "dynamicWorldPack" : part === "dynamicWorldPack" ? "worldPack" : null;
    if (sharer && project[sharer]) return;
    const folder = await projectFolder(project.uuid);
    if (!folder) return;
    const staging = stagingSubfolder(folder, stagingFolderOf(project, part));
    if (!staging) {
      log.warn(
        "[delete] [createProject] → Staging folder outside the project, not deleted",
        stagingFolderOf(project, part),
      );
      return;
    }
    await removeFolder(staging, "staging");
  };

  const discard = async (): Promise<null> => {
    const project = get().project;
    if (project) {
      set({ importedOrEditedProject: false });
      await deleteProjectFolder(project);
    }
    set({ project: null });
    ports.steps().reset();
    await get().saveAllData();
    return null;
  };

  const publish = async (project: Project): Promise<Project> => {
    set({ project });
    ports.steps().showStepsFor(project.packType);
    await get().saveAllData();
    return get().project ?? project;
  };

  const compose = async (type: PackType | null): Promise<Project | null> => {
    const project = get().project;
    const plan = planComposition(project, type);
    if (plan.kind === "discard") return discard();

    log.info("[create] [createProject] → Creating Project [START]");
    log.info(
      "[create] [createProject] → Is Project Null:",
      project === null,
      " Pack type to migrate ",
      type,
      " with ",
      project?.packType,
      " with UUID ",
      project?.uuid,
    );

    if (plan.kind === "create") {
      return publish(
        buildNewProject({
          type: plan.type,
          uuid: randomUuid(),
          now: Date.now(),
          // The project's own copy: packaging or a purge never touches the settings' one.
          partnerArt: copyArt(get().defaultPartnerArt, makeObjectUrl),
        }),
      );
    }
    if (!project) return null;
    if (plan.kind === "refuse") {
      log.warn(`[create] [createProject] → ${type} not applied: ${plan.reason}`);
      return project;
    }

    if (type === PackType.SKIN) {
      log.info("[migrating] [createProject] → Creating Skin Pack Directories [START]");
      log.info("[migrating] [createProject] → Created Project Directory");
      log.info("[migrating] [createProject] → Created Skin Pack Directory");
    }

    if (plan.kind === "remove") {
      try {
        await get().deletePackPropsByType(TYPE_OF_PART[plan.part]);
      } catch (error) {
        log.error("[migrating] [createProject] → Couldn't delete the part's art | ", error);
      }
      await deleteStagingFolder(project, plan.part);
      if (isLastPart(project, plan.part)) return discard();
    }
    // The art slice may have changed the project meanwhile: build on the latest.
    const current = get().project;
    if (!current || current.uuid !== project.uuid) return current;
    return publish(applyPartChange(current, plan));
  };

  const applyText = (update: TextUpdate, kind: TextType): void => {
    if (update.kind === "invalid") log.debug("|INVALID TEXT TYPE|", kind);
    if (update.kind === "changed") set({ project: update.project });
  };

  return {
    project: null,
    importedOrEditedProject: false,

    setImportedOrEditedProject: (value) => set({ importedOrEditedProject: value }),

    createProject: (type) => {
      const run = composing.then(() => compose(type));
      composing = run.catch(() => undefined);
      return run;
    },

    setProject: (project) => set({ project }),

    updateTextName: (kind, name) => {
      const project = get().project;
      if (!project || kind === TextType.NONE) return;
      log.debug("|UPDATING TEXT NAME|", kind, name);
      applyText(applyTextName(project, kind, name), kind);
    },

    updateTextDescription: (kind, text, index) => {
      const project = get().project;
      if (!project || kind === TextType.NONE) return;
      log.debug("|UPDATING TEXT DESCRIPTION|", kind, text);
      applyText(applyTextDescription(project, kind, text, index), kind);
    },

    updateTextValue: (kind, value, textIndex, translationIndex) => {
      const project = get().project;
      if (!project || kind === TextType.NONE) return;
      log.debug("|UPDATING TEXT VALUE|", kind, value, textIndex, translationIndex);
      applyText(applyTextValue(project, kind, value, textIndex, translationIndex), kind);
    },

    getIndexByLanguage: (kind, language) => indexByLanguage(get().project, kind, language),

    addLanguage: (kind, text) => {
      const { project, index } = addLanguageText(get().project, kind, text);
      if (project !== get().project) set({ project });
      return index;
    },

    removeLanguage: (kind, index) => {
      const project = removeLanguageText(get().project, kind, index);
      if (project !== get().project) set({ project });
    },

    addLanguageKey: (kind, language, translation) => {
      const project = addLanguageTranslation(get().project, kind, language, translation);
      if (project !== get().project) set({ project });
    },

    removeLanguageKey: (kind, language, translationIndex) => {
      const project = removeLanguageTranslation(get().project, kind, language, translationIndex);
      if (project !== get().project) set({ project });
    },

    updateWorldPackProps: (fields) => {
      const project = get().project;
      if (!project) return;
      set({ project: { ...project, worldPack: { ...project.worldPack, ...fields } as WorldPack } });
    },

    updateResourcePackProps: (fields, which) => {
      const project = get().project;
      if (!project) return;
      if (which === "ADDON" && project.addonPack) {
        const resourcePack = { ...project.addonPack.resourcePack, ...fields };
        set({ project: { ...project, addonPack: { ...project.addonPack, resourcePack } } });
      } else if (which === "TEXTURE_PACK" && project.texturePack) {
        set({ project: { ...project, texturePack: { ...project.texturePack, ...fields } } });
      }
    },

    updateBehaviorPackProps: (fields, which) => {
      const project = get().project;
      if (!project || which !== "ADDON" || !project.addonPack) return;
      const behaviorPack = { ...project.addonPack.behaviorPack, ...fields };
      set({ project: { ...project, addonPack: { ...project.addonPack, behaviorPack } } });
    },

    importImageFile: async (path) => {
      const shell = ports.shell();
      if (!shell.isDesktopShell()) return null;
      try {
        const bytes = await shell.files.readFile(path);
        const name = path.split("/").pop() ?? path;
        return new File([new Uint8Array(bytes)], name, { type: "image/png" });
      } catch (error) {
        log.error("[read] [importImageFile] → Error reading file", error);
        return null;
      }
    },

    startFreshProject: async () => {
      const project = get().project;
      if (project) {
        set({ importedOrEditedProject: false });
        await deleteProjectFolder(project);
      }
      get().resetSession();
      ports.steps().reset();
      await get().saveAllData();
    },

    debugProject: () => {
      const rule = "-".repeat(50);
      const { project, sessionUUID } = get();
      const arts = project?.arts;
      const lines: [string, ...unknown[]][] = [
        [rule],
        ["Debugging the context:"],
        [rule],
        ["Session:"],
        [rule],
        ["uuid: ", sessionUUID],
        ["project: ", project ?? "null"],
        [rule],
        ["Project:"],
        [rule],
        ["pack_type: ", project?.packType],
        ["world_pack: ", project?.worldPack],
        ["skin_pack: ", project?.skinPack],
        ["texture_pack: ", project?.texturePack],
        ["current_step: ", ports.steps().currentStep()],
        [rule],
        ["Arts: "],
        ["Key art: ", arts?.keyArt],
        ["Partner art: ", arts?.partnerArt],
        ["Panorama: ", arts?.panorama],
        ["Marketing arts: ", arts?.marketingArts],
        ["Store arts: ", arts?.storeArts],
        ["Pack icon: ", arts?.packIcon],
        ["World icon: ", arts?.worldIcon],
        ["Resource pack icon: ", arts?.resourcePackIcon],
        ["Behavior pack icon: ", arts?.behaviorPackIcon],
        [rule],
        ["Debugging the context finished"],
        [rule],
      ];
      for (const [message, ...values] of lines) log.debug(message, ...values);
    },
  };
};
