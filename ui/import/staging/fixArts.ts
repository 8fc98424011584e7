// Loads the imported art and skin textures from the staging folder into the project.
import { psdJpegName } from "@/lib/image";
import { STEVE_SKIN } from "@/lib/skins";
import type { Art, Arts, Project, Skin, SkinPack, SkinPrice } from "@/model/types";
import type { StoreLog } from "@/lib/log/storeLog";
import { joinPath } from "@/model/paths";
import { ports, type StoreShell } from "@/lib/ports";
import { getSkinDefaultName } from "../helpers";
import type { ImportFlags } from "../importFlags";
import { getSkinResolution } from "./skinResolution";

/** What loading the art reaches: the staging folder's files, the build log and the image reader. */
export interface FixArtsHost {
  shell: Pick<StoreShell, "files" | "convertFileSrc">;
  log: StoreLog;
  /** The file at that path as an in-memory file, or null when it cannot be read. */
  importImageFile(path: string): Promise<File | null>;
}

/** What the art loading found: the slots it filled, the skin pack with its skins, the skin to preview. */
export interface LoadedArts {
  arts: Partial<Arts>;
  skinPack: SkinPack | null | undefined;
  skin: Skin;
}

/** How a loaded file becomes the slot's in-memory file. */
type Conversion = "none" | "jpeg" | "png" | "psd";

interface SlotSpec {
  slot: Exclude<keyof Arts, "thumbnail" | "customKeyArt" | "customPartnerArt" | "customPanorama">;
  wanted: (flags: ImportFlags, art: Art) => boolean;
  conversion: Conversion;
  /** Logged with the path when the file cannot be loaded. */
  failure: string;
  /** Logged when a PSD cannot be converted. */
  psdFailure?: string;
}

const SLOTS: readonly SlotSpec[] = [
  {
    slot: "keyArt",
    wanted: (f) => f.arts,
    conversion: "psd",
    failure: "[fixKey] [fixArts] → Error importing key art | ",
    psdFailure: "[fixKey] [fixArts] → Error converting PSD to JPEG | ",
  },
  {
    slot: "partnerArt",
    wanted: (f, art) => f.arts && !art.path.includes("defaultPartnerArt.jpg"),
    conversion: "psd",
    failure: "[fixPartner] [fixArts] → Error importing partner art | ",
    psdFailure: "[fixPartner] [fixArts] → Error converting PSD to JPEG | ",
  },
  {
    slot: "panorama",
    wanted: (f) => f.arts,
    conversion: "none",
    failure: "[fixPanorama] [fixArts] → Error importing panorama | ",
  },
  {
    slot: "packIcon",
    wanted: (f) => f.arts,
    conversion: "jpeg",
    failure: "[fixPack] [fixArts] → Error importing pack icon | ",
  },
  {
    slot: "worldIcon",
    wanted: (f) => f.worldPack || f.dynamicWorldPack,
    conversion: "none",
    failure: "[fixWorld] [fixArts] → Error importing world icon | ",
  },
  {
    slot: "resourcePackIcon",
    wanted: (f) => f.worldResourcePack,
    conversion: "png",
    failure: "[fixResource] [fixArts] → Error importing resource pack icon | ",
  },
  {
    slot: "behaviorPackIcon",
    wanted: (f) => f.worldBehaviorPack,
    conversion: "png",
    failure: "[fixBehavior] [fixArts] → Error importing behavior pack icon | ",
  },
  {
    slot: "textureIcon",
    wanted: (f) => f.texturePack,
    conversion: "png",
    failure: "[fixTexture] [fixArts] → Error importing texture icon | ",
  },
  {
    slot: "marketingArts",
    wanted: (f) => f.arts,
    conversion: "none",
    failure: "[fixMarketing] [fixArts] → Error importing marketing art | ",
  },
  {
    slot: "storeArts",
    wanted: (f) => f.arts,
    conversion: "none",
    failure: "[fixStore] [fixArts] → Error importing store art | ",
  },
];

const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];

async function isPng(file: Blob): Promise<boolean> {
  const head = new Uint8Array(await file.slice(0, PNG_SIGNATURE.length).arrayBuffer());
  return PNG_SIGNATURE.every((byte, index) => head[index] === byte);
}

/** A file below the staging folder for a relative path from the source, or null when it would leave it. */
export function stagedFile(outPath: string, ...relative: string[]): string | null {
  const pieces = relative.flatMap((part) => part.split("/"));
  if (relative.some((part) => part.startsWith("/") || part.includes("\0") || part.includes("\\")))
    return null;
  if (pieces.some((piece) => piece === "..")) return null;
  return joinPath(outPath, ...relative);
}

/**
 * Loads the arts and skins of the imported project from the files in its
 * staging folder; null when the project has no staging folder.
 */
export async function fixArts(
  project: Project,
  flags: ImportFlags,
  host: FixArtsHost,
): Promise<LoadedArts | null> {
  const { log } = host;
  const images = () => ports.images();
  const shell = () => host.shell;

  /** The art with its file loaded from the staging folder; the same art when there is nothing to load. */
  const loadArt = async (art: Art, spec: SlotSpec, outPath: string): Promise<Art> => {
    if (!art.path) return art;
    if (art.path.includes(outPath)) {
      log.debug("Path already exists", art.path);
      return art;
    }
    const localPath = stagedFile(outPath, art.path);
    if (!localPath) {
      log.error(spec.failure, art.path);
      return art;
    }
    const located: Art = { ...art, local_path: localPath, virtual_path: shell().convertFileSrc(localPath) };
    const loaded = await host.importImageFile(localPath);
    if (!loaded) {
      log.error(spec.failure, art.path);
      return located;
    }
    const withFile = (file: File, shown: File = file): Art => ({
      ...located,
      file,
      url_blob_path: images().createObjectURL(shown),
    });
    switch (spec.conversion) {
      case "psd": {
        if (!/\.psd$/i.test(art.path)) return withFile(loaded);
        try {
          const jpeg = await images().convertPsdToJpeg(loaded);
          const jpegPath = stagedFile(outPath, psdJpegName(art.path)) ?? localPath;
          return {
            ...withFile(jpeg),
            local_path: jpegPath,
            virtual_path: shell().convertFileSrc(jpegPath),
          };
        } catch (error) {
          log.error(spec.psdFailure ?? spec.failure, error);
          return located;
        }
      }
      case "jpeg":
      case "png":
        try {
          // A pack's own PNG icon travels as it is: re-encoded, the same picture came out as other bytes.
          if (spec.conversion === "png" && (await isPng(loaded))) return withFile(loaded);
          const convert = spec.conversion === "jpeg" ? images().convertToJpg : images().convertToPng;
          return withFile(await convert(loaded), loaded);
        } catch (error) {
          log.error(spec.failure, art.path, error);
          return located;
        }
      default:
        return withFile(loaded);
    }
  };

  const fixSlots = async (arts: Arts, flags: ImportFlags, outPath: string): Promise<Partial<Arts>> => {
    const jobs = SLOTS.map(async (spec): Promise<Partial<Arts>> => {
      const value = arts[spec.slot];
      if (Array.isArray(value)) {
        if (!flags.arts || value.length === 0) return {};
        const settled = await Promise.allSettled(value.map((art) => loadArt(art, spec, outPath)));
        return { [spec.slot]: settled.map((r, i) => (r.status === "fulfilled" ? r.value : value[i])) };
      }
      if (!value || !spec.wanted(flags, value)) return {};
      return { [spec.slot]: await loadArt(value, spec, outPath) };
    });
    const results = await Promise.allSettled(jobs);
    return Object.assign({}, ...results.map((r) => (r.status === "fulfilled" ? r.value : {})));
  };

  const modelOf = (geometry: string | undefined, type: string): Skin["model"] => {
    if (geometry === "geometry.humanoid.customSlim") return "slim";
    if (geometry) return "default";
    return type === "Alex" ? "slim" : "default";
  };

  const fixSkins = async (pack: SkinPack, outPath: string): Promise<SkinPack> => {
    const skins = [...(pack.skinList ?? [])];
    for (const entry of pack.skinsJSON.skins) {
      const name = getSkinDefaultName(pack.texts, entry.localization_name, pack.skinsJSON.localization_name);
      const texture = entry.texture ?? "";
      if (skins.some((skin) => skin.name === entry.localization_name) || texture.includes(outPath)) continue;
      const filePath = stagedFile(outPath, "Content", "skin_pack", texture);
      const file = filePath ? await host.importImageFile(filePath) : null;
      const image = file
        ? await images()
            .loadImage(file)
            .catch(() => null)
        : null;
      if (!file || !image || !filePath) {
        log.error(
          `[skin] [fixArts] → importing ${entry.localization_name} TEXTURE ${filePath ?? texture} Skin Name ${name}`,
        );
        continue;
      }
      const resolution = await getSkinResolution(file);
      const type = await images().detectSkinType(image, resolution === "64x64");
      skins.push({
        name,
        file_name: texture.split("/").pop() ?? texture,
        file_path: filePath,
        // The decoder's address of the file, which the caller owns.
        url_blob_path: image.src,
        file,
        price: entry.type as SkinPrice,
        model: modelOf(entry.geometry, type),
        entry: { ...entry },
      });
    }
    const skinResolution = skins[0]?.file ? await getSkinResolution(skins[0].file) : null;
    return { ...pack, skinList: skins, skinResolution };
  };

  const outPath = project.paths?.outPath;
  if (!outPath) {
    log.error("[fixingArts] [fixArts] → Project has no staging folder");
    return null;
  }
  const files = shell().files;
  if (!(await files.exists(outPath))) await files.mkdir(outPath, { recursive: true });

  const arts = await fixSlots(project.arts, flags, outPath);
  const pack = project.skinPack;
  const skinPack = pack?.skinsJSON?.skins?.length ? await fixSkins(pack, outPath) : pack;
  return { arts, skinPack, skin: skinPack?.skinList?.[0] ?? STEVE_SKIN };
}
