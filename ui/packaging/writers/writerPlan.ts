import { PackType } from "@/model/enums";
import type { Art, CheckResult, Project } from "@/model/types";
import { getProjectNameFormatted } from "@/model/naming";
import { worldPartOf } from "@/model/packForms";
import { getTexturePackName, UNFINISHED_TEXTURE_PACK, unfinishedPackName } from "./packName";
import { packageAddonPack } from "./addonPack";
import { packageSkinPack } from "./skinPack";
import { packageTexturePack } from "./texturePack";
import { packageDynamicWorldPack, packageWorldPack } from "./worldPack";
import type { LogWriter, PackagingErrorSetter as ErrorFlagSetter, WriterShell } from "./writerResult";

/** A writer of a named part: the skin pack's name, or the texture pack's folder. */
export type NamedPartWriter = (
  project: Project,
  addError: LogWriter,
  addInfo: LogWriter,
  name: string,
  setPackagingError: ErrorFlagSetter,
  unfinished?: boolean,
  shell?: WriterShell,
) => Promise<CheckResult>;

export type WorldGroupWriter = (
  project: Project,
  setPackagingError: ErrorFlagSetter,
  worldIcon: Art | null,
  resourcePackIcon: Art | null,
  behaviorPackIcon: Art | null,
  addError: LogWriter,
  addInfo: LogWriter,
  unfinished?: boolean,
  shell?: WriterShell,
) => Promise<CheckResult>;

/** The pack writers, each filling its part of the staging folder. */
export interface PackWriters {
  packageSkinPack: NamedPartWriter;
  /** Its name is the folder under `Content/resource_packs/`. */
  packageTexturePack: NamedPartWriter;
  packageAddonPack(
    project: Project,
    setPackagingError: ErrorFlagSetter,
    resourcePackIcon: Art | null,
    behaviorPackIcon: Art | null,
    addError: LogWriter,
    addInfo: LogWriter,
    unfinished?: boolean,
    shell?: WriterShell,
  ): Promise<CheckResult>;
  packageWorldPack: WorldGroupWriter;
  packageDynamicWorldPack: WorldGroupWriter;
}

/** The writers a run uses. */
export const packWriters: PackWriters = {
  packageSkinPack,
  packageTexturePack,
  packageAddonPack,
  packageWorldPack,
  packageDynamicWorldPack,
};

export interface PackageIcons {
  worldIcon: Art | null;
  resourcePackIcon: Art | null;
  behaviorPackIcon: Art | null;
}

const NO_ICONS: PackageIcons = { worldIcon: null, resourcePackIcon: null, behaviorPackIcon: null };

/** The icons the writers of the project's pack type are handed; undefined for a type that cannot be packaged. */
export function packageIcons(project: Project): PackageIcons | undefined {
  const { worldIcon, resourcePackIcon, behaviorPackIcon } = project.arts;
  switch (project.packType) {
    case PackType.SKIN:
    case PackType.TEXTURE_PACK:
    case PackType.TEXTURE_SKIN:
      return NO_ICONS;
    case PackType.WORLD:
    case PackType.DYNAMIC_WORLD:
    case PackType.WORLD_SKIN:
    case PackType.DYNAMIC_WORLD_SKIN:
    case PackType.WORLD_TEXTURE:
    case PackType.DYNAMIC_WORLD_TEXTURE:
    case PackType.MASHUP:
      return { worldIcon, resourcePackIcon, behaviorPackIcon };
    case PackType.ADD_ON:
      return { worldIcon: null, resourcePackIcon, behaviorPackIcon };
    default:
      return undefined;
  }
}

/** What every writer of a run is handed besides its own name. */
export interface WriterInput {
  project: Project;
  /** The shell the writers reach files and commands through. */
  shell: WriterShell;
  icons: PackageIcons;
  addError: LogWriter;
  addInfo: LogWriter;
  setPackagingError: ErrorFlagSetter;
  unfinished: boolean;
}

export type WriterPart = "Skin Pack" | "World Pack" | "Dynamic World Pack" | "Texture Pack" | "Addon Pack";

/** One writer of a pack type's run. */
export interface WriterStep {
  part: WriterPart;
  /** The id of the error toast a failure shows. */
  toastId: string;
  /** A failure ends the run at once; otherwise the run goes on and the last result decides. */
  stopsOnFailure: boolean;
  run(writers: PackWriters, input: WriterInput): Promise<CheckResult>;
}

const skin = (name: string, toastId = "skin-pack-error", stopsOnFailure = true): WriterStep => ({
  part: "Skin Pack",
  toastId,
  stopsOnFailure,
  run: (w, i) =>
    w.packageSkinPack(i.project, i.addError, i.addInfo, name, i.setPackagingError, i.unfinished, i.shell),
});

const texture = (name: string, toastId: string): WriterStep => ({
  part: "Texture Pack",
  toastId,
  stopsOnFailure: true,
  run: (w, i) =>
    w.packageTexturePack(i.project, i.addError, i.addInfo, name, i.setPackagingError, i.unfinished, i.shell),
});

const worldGroup =
  (part: WriterPart, writer: "packageWorldPack" | "packageDynamicWorldPack") =>
  (toastId: string): WriterStep => ({
    part,
    toastId,
    stopsOnFailure: true,
    run: (w, i) =>
      w[writer](
        i.project,
        i.setPackagingError,
        i.icons.worldIcon,
        i.icons.resourcePackIcon,
        i.icons.behaviorPackIcon,
        i.addError,
        i.addInfo,
        i.unfinished,
        i.shell,
      ),
  });

const world = worldGroup("World Pack", "packageWorldPack");
const dynamicWorld = worldGroup("Dynamic World Pack", "packageDynamicWorldPack");

const addon = (toastId: string): WriterStep => ({
  part: "Addon Pack",
  toastId,
  stopsOnFailure: true,
  run: (w, i) =>
    w.packageAddonPack(
      i.project,
      i.setPackagingError,
      i.icons.resourcePackIcon,
      i.icons.behaviorPackIcon,
      i.addError,
      i.addInfo,
      i.unfinished,
      i.shell,
    ),
});

/**
 * The writers of the project's pack type, in the order they run, or null for a
 * type that has none. `name` is the run's pack name.
 */
export function writerPlan(project: Project, name: string): WriterStep[] | null {
  const type = project.packType;
  switch (type) {
    case PackType.SKIN:
      return [skin(name)];
    case PackType.WORLD:
      return [world("world-pack-error")];
    case PackType.WORLD_SKIN:
      return [world("world-pack-error"), skin(name)];
    case PackType.WORLD_TEXTURE:
      return [
        world("world-pack-error"),
        texture(getTexturePackName(project, unfinishedPackName(type)), "world-texture-pack-error"),
      ];
    case PackType.DYNAMIC_WORLD:
      return [dynamicWorld("dynamic-world-pack-error")];
    case PackType.DYNAMIC_WORLD_SKIN:
      // The skin failure is reported again, and ends the run, by the last-result check.
      return [dynamicWorld("dynamic-world-skin-pack-error"), skin(name, "skin-pack-error", false)];
    case PackType.DYNAMIC_WORLD_TEXTURE:
      return [
        dynamicWorld("dynamic-world-skin-pack-error"),
        texture(getTexturePackName(project, unfinishedPackName(type)), "dynamic-world-texture-pack-error"),
      ];
    case PackType.TEXTURE_PACK:
      return [texture(name, "texture-pack-error")];
    case PackType.ADD_ON:
      // An add-on imported with a skin pack beside it packages that pack too.
      return project.skinPack == null ? [addon("addOn-pack-error")] : [skin(name), addon("addOn-pack-error")];
    case PackType.TEXTURE_SKIN:
      return [
        skin(name),
        texture(getTexturePackName(project, UNFINISHED_TEXTURE_PACK), "texture-skin-pack-error"),
      ];
    case PackType.MASHUP: {
      // The mash-up's texture pack folder takes the mash-up's own name.
      const textureName = getProjectNameFormatted(project, type) || UNFINISHED_TEXTURE_PACK;
      const steps = [skin(name), texture(textureName, "texture-skin-pack-error")];
      const worldPart = worldPartOf(project);
      if (worldPart === "WORLD") steps.push(world("world-pack-error"));
      else if (worldPart === "DYNAMIC_WORLD") steps.push(dynamicWorld("dynamic-world-pack-error"));
      return steps;
    }
    default:
      return null;
  }
}
