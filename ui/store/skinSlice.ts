import { formatLocalizationSkinName, STEVE_SKIN, writeSkinsJson } from "@/lib/skins";
import type { PackText, Project, Skin, SkinPack } from "@/model/types";
import { storeLog } from "@/lib/log/storeLog";
import { isInsideFolder, projectDir } from "@/model/paths";
import { ports } from "@/lib/ports";
import type { SliceCreator } from "./state/appState";
import type { SkinSlice } from "./state/skinState";
import { DEFAULT_SKIN_VIEWER_OPTIONS } from "./state/skinState";
export type { SkinViewerOptions, SkinSlice } from "./state/skinState";
export { DEFAULT_SKIN_VIEWER_OPTIONS } from "./state/skinState";

const translationOf = (skin: Skin) => ({
  key: formatLocalizationSkinName(skin.name),
  value: skin.name.trim(),
});

/** The pack with every entry of the skin's texture replaced by it; the same pack when none matches. */
export function writeSkinIntoPack(pack: SkinPack, skin: Skin): SkinPack {
  const index = pack.skinList.findIndex((entry) => entry.url_blob_path === skin.url_blob_path);
  if (index < 0) return pack;
  const skinList = pack.skinList.map((entry) => (entry.url_blob_path === skin.url_blob_path ? skin : entry));
  const texts = pack.texts.map((text) =>
    text.translations.length > index
      ? { ...text, translations: text.translations.with(index, translationOf(skin)) }
      : text,
  );
  return { ...pack, skinList, texts };
}

/** The pack without the skin (found by identity) and its translations. */
export function removeSkinFromPack(pack: SkinPack, skin: Skin): SkinPack {
  const index = pack.skinList.indexOf(skin);
  if (index < 0) return pack;
  const skinList = pack.skinList.filter((_, i) => i !== index);
  const texts = pack.texts.map((text) =>
    text.translations.length > index
      ? { ...text, translations: text.translations.filter((_, i) => i !== index) }
      : text,
  );
  return { ...pack, skinList, texts, skinResolution: skinList.length === 0 ? null : pack.skinResolution };
}

function move<T>(list: readonly T[], from: number, to: number): T[] {
  const moved = [...list];
  const [entry] = moved.splice(from, 1);
  moved.splice(to, 0, entry);
  return moved;
}

/**
 * The project with the skin at `from` moved to `to`, with its translation in
 * every text aligned with the list; the same project when nothing moves.
 * The caller stores it, then rewrites `skins.json` and saves.
 */
export function onReorderSkins(project: Project, from: number, to: number): Project {
  const pack = project.skinPack;
  if (!pack?.skinList || !pack.texts) return project;
  const count = pack.skinList.length;
  const inRange = (index: number) => Number.isInteger(index) && index >= 0 && index < count;
  if (from === to || !inRange(from) || !inRange(to)) return project;
  const texts: PackText[] = pack.texts.map((text) =>
    text.translations.length >= count ? { ...text, translations: move(text.translations, from, to) } : text,
  );
  return { ...project, skinPack: { ...pack, skinList: move(pack.skinList, from, to), texts } };
}

function releaseUrl(url: string): void {
  if (url.startsWith("blob:") && typeof URL.revokeObjectURL === "function") URL.revokeObjectURL(url);
}

export const createSkinSlice: SliceCreator<SkinSlice> = (set, get) => {
  const log = storeLog(get);

  // Only texture files of the project's own folder are ever deleted.
  const deleteTexture = async (project: Project, path: string): Promise<void> => {
    const shell = ports.shell();
    try {
      const folder = projectDir(await shell.appDataDir(), project.uuid);
      if (!folder || !isInsideFolder(path, folder)) return;
      if (await shell.files.exists(path)) await shell.files.remove(path);
    } catch {
      // A texture that cannot be deleted does not stop the removal.
    }
  };

  const remove = async (skin: Skin, selected: Skin, project: Project, pack: SkinPack): Promise<void> => {
    const next = removeSkinFromPack(pack, skin);
    await deleteTexture(project, skin.file_path);
    releaseUrl(skin.url_blob_path);
    await writeSkinsJson(next.skinList, project);

    // Applied to the project as it is now: other changes may have landed during the write.
    const current = get().project;
    if (current?.uuid === project.uuid && current.skinPack) {
      set({ project: { ...current, skinPack: removeSkinFromPack(current.skinPack, skin) } });
    }
    const remaining = get().project?.skinPack?.skinList ?? next.skinList;
    get().updateSkin(selected !== skin ? selected : (remaining[0] ?? STEVE_SKIN));
    await get().saveAllData();
  };

  return {
    skin: STEVE_SKIN,
    editingSkin: null,
    options: { ...DEFAULT_SKIN_VIEWER_OPTIONS },

    updateSkin: (skin) => {
      const project = get().project;
      if (!project?.skinPack) return;
      let changed = project;
      try {
        const pack = writeSkinIntoPack(project.skinPack, skin);
        if (pack !== project.skinPack) changed = { ...project, skinPack: pack };
      } catch (error) {
        log.error("[modifySkin] [updateSkin] → Found New Error while changing the Skin | ", skin, error);
      }
      set({ skin, project: changed });
    },

    setEditingSkin: (skin) => set({ editingSkin: skin }),

    refreshSkinsJson: async () => {
      const project = get().project;
      const list = project?.skinPack?.skinList;
      if (project && list) await writeSkinsJson(list, project);
    },

    updateSkinFile: async (skin, removeIt) => {
      if (!removeIt || !ports.shell().isDesktopShell()) return;
      const { project, skin: selected } = get();
      if (!project) return;
      const pack = project.skinPack;
      if (selected && pack && pack.skinList.length > 0) {
        await remove(skin, selected, project, pack);
        return;
      }
      set({ skin: { ...selected, model: "default", name: "", price: "paid" } });
      if (pack) set({ project: { ...project, skinPack: { ...pack, skinResolution: null } } });
    },
  };
};
