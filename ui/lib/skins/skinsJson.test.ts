// @vitest-environment jsdom
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createDefaultSkinPack } from "@/model/defaults";
import type { Project, Skin } from "@/model/types";
import { connectStoreShell } from "@/lib/ports";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import { formatLocalizationSkinName, formatSkinFilePath } from "./names";
import { getWidth } from "./preview";
import { buildSkinsJson, writeSkinsJson } from "./skinsJson";

vi.mock("sonner", () => ({ toast: { error: vi.fn() } }));
vi.mock("@/lib/log/LogManager", () => ({ LogManager: { error: vi.fn(async () => undefined) } }));

const PROJECT_ID = "0b7a4c1e-2d3f-4a5b-8c6d-7e8f9a0b1c2d";
const FOLDER = `${APP_DATA}/Projects/${PROJECT_ID}/out/Content/skin_pack`;

const skin = (name: string, model: Skin["model"], price: Skin["price"]): Skin => ({
  name,
  model,
  price,
  file_name: `${name}.png`,
  file_path: "",
  url_blob_path: `blob:${name}`,
  file: null,
});

function project(packName: string, uuid = PROJECT_ID): Project {
  const skinPack = createDefaultSkinPack();
  skinPack.texts[0].packName = packName;
  return { uuid, packType: "skin", skinPack } as unknown as Project;
}

afterEach(() => vi.clearAllMocks());

describe("skin names", () => {
  it.each([
    ["Red Knight", "default", "custom_Red_Knight.png"],
    ["Red Knight", "slim", "customSlim_Red_Knight.png"],
    ["  Zoë  the/Great ", "default", "custom_Zo__theGreat.png"],
    ["custom_Bob.png", "slim", "custom_Bob.png"],
    ["customSlim_Ann", "default", "customSlim_Ann"],
    ["../../custom_x.png", "default", "....custom_x.png"],
  ])("file name of %j (%s) is %j", (name, model, expected) => {
    expect(formatSkinFilePath(name, model)).toBe(expected);
  });

  it.each([
    [" Red Knight ", "Red_Knight"],
    ["customSlim_Zoë 2", "Zo_2"],
    ["custom_Bob.png", "Bob.png"],
  ])("localization name of %j is %j", (name, expected) => {
    expect(formatLocalizationSkinName(name)).toBe(expected);
  });
});

it("the preview width base follows the window width", () => {
  vi.stubGlobal("innerWidth", 1000);
  expect(getWidth()).toBeCloseTo(232, 9);
  vi.unstubAllGlobals();
});

describe("skins.json", () => {
  it("lists the skins in order with the pack name, or without name keys when there is none", () => {
    const list = [skin("Red Knight", "default", "paid"), skin("Blue Mage", "slim", "free")];
    const record = buildSkinsJson(list, "CastleCrew");
    expect(Object.keys(record)).toEqual(["skins", "serialize_name", "localization_name"]);
    expect(record).toEqual({
      skins: [
        {
          localization_name: "Red_Knight",
          geometry: "geometry.humanoid.custom",
          texture: "custom_Red_Knight.png",
          type: "paid",
        },
        {
          localization_name: "Blue_Mage",
          geometry: "geometry.humanoid.customSlim",
          texture: "customSlim_Blue_Mage.png",
          type: "free",
        },
      ],
      serialize_name: "CastleCrew",
      localization_name: "CastleCrew",
    });
    expect(Object.keys(record.skins[0])).toEqual(["localization_name", "geometry", "texture", "type"]);
    expect(buildSkinsJson([], undefined)).toEqual({ skins: [] });
  });

  it("writes the file with 4-space indentation and no final line break, replacing the old one", async () => {
    const shell = fakeShell();
    shell.files.file(`${FOLDER}/skins.json`, "old");
    connectStoreShell(shell);
    await writeSkinsJson([skin("Red Knight", "default", "paid")], project("castle crew!"));
    const text = shell.files.text(`${FOLDER}/skins.json`) ?? "";
    expect(text.endsWith("}")).toBe(true);
    expect(text).toContain('\n    "skins": [\n        {\n            "localization_name": "Red_Knight"');
    expect(JSON.parse(text)).toMatchObject({ serialize_name: "castleCrew", localization_name: "castleCrew" });

    await writeSkinsJson([], project(""));
    expect(JSON.parse(shell.files.text(`${FOLDER}/skins.json`) ?? "")).toEqual({
      skins: [],
      serialize_name: "",
      localization_name: "",
    });
    expect(toast.error).not.toHaveBeenCalled();
  });

  it.each([
    ["the folder is missing", PROJECT_ID],
    ["the uuid names no project folder", "../../elsewhere"],
  ])("shows the error toast when %s", async (_case, uuid) => {
    const shell = fakeShell();
    connectStoreShell(shell);
    await expect(writeSkinsJson([], project("Pack", uuid))).resolves.toBeUndefined();
    expect(toast.error).toHaveBeenCalledWith("Error saving skins.json", {
      id: "dynamic-world-texture-pack-error",
      closeButton: true,
    });
    expect(shell.files.paths().some((path) => path.endsWith("skins.json"))).toBe(false);
  });
});
