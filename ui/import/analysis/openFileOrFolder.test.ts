// @vitest-environment jsdom
import { installFakeBridge } from "@/ipc/fakeBridge";
import { LogManager } from "@/lib/log/LogManager";
import { ZipError, buildZip } from "@/lib/zip";
import { getPackTypeFromAnalysis } from "@/model/packType";
import type { StoredAnalysis } from "./analyzePackFile";
import {
  NOT_VALID_PACK_KEY,
  NOT_VALID_PACK_TOAST_ID,
  openFileOrFolder,
  type OpenSourceHost,
} from "./openFileOrFolder";
import { answerArchiveCommand } from "../testArchive";
import type { FolderEntry } from "../types";

const RP = JSON.stringify({ modules: [{ type: "resources" }] });

let uninstall = () => {};

/** A shell whose dialog picks `picked` and whose disk holds `files` (absolute path to content). */
function shell(picked: string | null, files: Record<string, string | Uint8Array>) {
  const bytesOf = (path: string) => {
    const content = files[path];
    if (content === undefined) throw new Error(`No such file or directory: ${path}`);
    return typeof content === "string" ? new TextEncoder().encode(content) : content;
  };
  const fake = installFakeBridge((command, args) => {
    switch (command) {
      case "plugin:dialog|open":
        return picked;
      case "plugin:path|join":
        return (args.paths as string[]).join("/");
      case "plugin:fs|stat":
        return { isFile: true, isDirectory: false, size: bytesOf(args.path as string).length };
      case "plugin:fs|read_file":
        return bytesOf(args.path as string);
      case "plugin:fs|read_text_file":
        return new TextDecoder().decode(bytesOf(args.path as string));
      default: {
        const answer = answerArchiveCommand(command, args, bytesOf);
        if (answer === undefined) throw new Error(`unexpected ${command}`);
        return answer;
      }
    }
  });
  uninstall = fake.uninstall;
  return fake;
}

function host(listing: FolderEntry[] = []) {
  const stored: StoredAnalysis[] = [];
  const toasts: [string, string][] = [];
  const value: OpenSourceHost = {
    readDirRecursive: vi.fn(async () => listing),
    storeAnalysis: (s) => stored.push(s),
    showErrorToast: (key, id) => toasts.push([key, id]),
  };
  return { value, stored, toasts };
}

beforeEach(() => {
  for (const level of ["debug", "info", "warn", "error"] as const) {
    vi.spyOn(LogManager, level).mockResolvedValue(undefined);
  }
});

afterEach(() => uninstall());

describe("openFileOrFolder", () => {
  it("analyses a folder holding a resource pack at its top as a texture pack", async () => {
    const { calls } = shell("/home/u/MyRP", { "/home/u/MyRP/manifest.json": RP });
    const h = host([
      { name: "pack_icon.png", isFile: true },
      { name: "manifest.json", isFile: true },
      { name: "texts", isFile: false },
      { name: "texts/en_US.lang", isFile: true },
      { name: "texts/.DS_Store", isFile: true },
    ]);

    await expect(openFileOrFolder("ADDON", true, h.value)).resolves.toBe(true);

    expect(calls[0]).toEqual({
      command: "plugin:dialog|open",
      args: {
        options: {
          filters: [
            {
              name: "Minecraft Pack",
              extensions: [
                "application",
                "x-zip-compressed",
                "mctemplate",
                "mcworld",
                "zip",
                "rar",
                "mcaddon",
              ],
            },
          ],
          multiple: false,
          directory: true,
          recursive: true,
        },
      },
    });
    expect(h.value.readDirRecursive).toHaveBeenCalledWith("/home/u/MyRP");
    const [{ packAnalysis, initialAnalyzeResult, importFlags, importedZipFile, packFilePath }] = h.stored;
    expect(initialAnalyzeResult).toMatchObject({ isFlatAddonRp: true, isTexturePack: true });
    expect(packAnalysis).toMatchObject({
      isFolder: true,
      defaultPackName: "MyRP",
      pathToReplace: "Content/resource_packs/MyRP/",
      resourcePack: { path: "Content/resource_packs/MyRP/", folderName: "MyRP/", manifest: "manifest.json" },
      arts: { textureIcon: { path: "Content/resource_packs/MyRP/pack_icon.png" } },
    });
    expect(getPackTypeFromAnalysis(packAnalysis)).toBe("texture");
    // The add-on dialog takes the texture pack as the add-on's resource pack.
    expect(importFlags).toMatchObject({ texturePack: true, worldResourcePack: true });
    expect(importedZipFile).toBeNull();
    expect(packFilePath).toBe("/home/u/MyRP");
    expect(h.toasts).toEqual([]);
  });

  it("reads a chosen archive from disk and names it after its file", async () => {
    const zip = buildZip([{ name: "Content/skin_pack/manifest.json", data: "{}" }]);
    shell("/home/u/Skins.v2.mcpack", { "/home/u/Skins.v2.mcpack": zip });
    const h = host();
    await expect(openFileOrFolder("NORMAL", false, h.value)).resolves.toBe(true);
    expect(h.value.readDirRecursive).not.toHaveBeenCalled();
    expect(h.stored[0].packAnalysis).toMatchObject({ isSkinPack: true, defaultPackName: "Skins.v2" });
    expect(h.stored[0].importedZipFile?.names).toEqual(["Content/skin_pack/manifest.json"]);
  });

  it("stores a source without a pack and says so in a toast", async () => {
    shell("/home/u/notes.zip", { "/home/u/notes.zip": buildZip([{ name: "readme.txt", data: "hi" }]) });
    const h = host();
    await expect(openFileOrFolder("NORMAL", false, h.value)).resolves.toBe(false);
    expect(h.toasts).toEqual([[NOT_VALID_PACK_KEY, NOT_VALID_PACK_TOAST_ID]]);
    expect(h.stored).toHaveLength(1);
    expect(Object.values(h.stored[0].importFlags).some(Boolean)).toBe(false);
  });

  it("rejects an archive it cannot open, storing nothing and showing no toast", async () => {
    const rar = new Uint8Array([0x52, 0x61, 0x72, 0x21, 0x1a, 0x07, 0x00, ...new Array(64).fill(0)]);
    shell("/home/u/pack.rar", { "/home/u/pack.rar": rar });
    const h = host();
    await expect(openFileOrFolder("NORMAL", false, h.value)).rejects.toBeInstanceOf(ZipError);
    expect(h.stored).toEqual([]);
    expect(h.toasts).toEqual([]);
  });

  it("does nothing outside the desktop shell or when the dialog is cancelled", async () => {
    const h = host();
    await expect(openFileOrFolder("NORMAL", false, h.value)).resolves.toBe(false);
    const { calls } = shell(null, {});
    await expect(openFileOrFolder("NORMAL", true, h.value)).resolves.toBe(false);
    expect(calls.map((call) => call.command)).toEqual(["plugin:dialog|open"]);
    expect(h.stored).toEqual([]);
  });
});
