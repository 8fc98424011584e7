// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { STEVE_SKIN } from "@/lib/skins";
import { PackType } from "@/model/enums";
import { buildNewProject } from "@/model/composition";
import { createDefaultSkinPack } from "@/model/defaults";
import type { Art, Project, Skin } from "@/model/types";
import { connectImages } from "@/lib/ports";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import { describe as describeImage, fakeImages, imageFile } from "@/lib/testing/fakeImages";
import { must } from "@/test/must";
import { createTestStore } from "./testing/testStore";

vi.mock("sonner", () => ({ toast: { error: vi.fn() } }));

const SESSION_ID = "5d7c1e2a-9b3f-4c6d-8e1a-2b3c4d5e6f70";
const UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const OUT = `${APP_DATA}/Projects/${UUID}/out`;
const DEFAULT_ART = `${APP_DATA}/Assets/defaultPartnerArt.jpg`;

function project(type: PackType, withSkins = false): Project {
  const base = buildNewProject({ type, uuid: UUID, now: 0, partnerArt: null });
  if (!withSkins) return base;
  return { ...base, skinPack: createDefaultSkinPack(), packType: PackType.WORLD_SKIN };
}

function setup(open: Project | null = project(PackType.WORLD)) {
  const images = fakeImages();
  connectImages(images.images);
  const test = createTestStore(fakeShell({ get_session_uuid: () => SESSION_ID }), { art: true });
  const saveSettings = vi.fn(async () => true);
  test.store.setState({ project: open, saveSettings });
  const state = () => test.store.getState();
  const arts = () => must(state().project).arts;

  /** An art packaging has written: a file in the staging folder and a live address. */
  const onDisk = (relative: string, extra: Partial<Art> = {}): Art => {
    test.shell.files.file(`${OUT}/${relative}`, "jpeg");
    const file = imageFile(relative, 800, 450, "image/jpeg");
    return {
      url_blob_path: images.images.createObjectURL(file),
      file,
      path: relative,
      virtual_path: "",
      ...extra,
    };
  };
  const putArts = (changes: Partial<Project["arts"]>) =>
    test.store.setState({ project: { ...must(state().project), arts: { ...arts(), ...changes } } });
  const warnings = () => state().logs.filter((line) => line.level === "WARN");
  return { ...test, images, saveSettings, state, arts, onDisk, putArts, warnings };
}

const fileList = (...files: File[]) => files;

beforeEach(() => vi.mocked(toast.error).mockClear());

describe("onKeyArtFileChange", () => {
  it.each([
    ["keyArt", "Key.png", 1920, 1080, { name: "Key.jpg", format: "jpeg" }],
    ["keyArt", "Key.jpeg", 1920, 1080, { name: "Key.jpg", format: "jpeg" }],
    ["keyArt", "KEY.PNG", 1920, 1080, { name: "KEY.jpg", format: "jpeg" }],
    ["partnerArt", "Partner.Png", 1920, 1080, { name: "Partner.jpg", format: "jpeg" }],
    ["partnerArt", "Partner.jpg", 1920, 1080, { name: "Partner.jpg", format: "jpeg" }],
    ["panorama", "Pano.png", 4200, 450, { name: "Pano.jpg", format: "jpeg" }],
    ["worldIcon", "World.jpeg", 800, 450, { name: "World.jpeg", format: "jpeg" }],
    ["worldIcon", "World.png", 800, 450, { name: "World.jpg", format: "jpeg" }],
    ["packIcon", "Icon.png", 64, 64, { name: "Icon.jpg", format: "jpeg", size: "64x64" }],
    ["textureIcon", "Tex.png", 64, 64, { name: "Tex.png", format: "png", size: "64x64" }],
    ["behaviorPackIcon", "Bp.jpg", 256, 256, { name: "Bp.png", format: "png", size: "256x256" }],
  ] as const)("stores %s %s in its slot's format", async (slot, name, width, height, expected) => {
    const { state, arts } = setup();
    const type = name.endsWith("png") || name.endsWith("PNG") ? "image/png" : "image/jpeg";
    const result = await state().onKeyArtFileChange(
      fileList(imageFile(name, width, height, type)),
      slot,
      "fileList",
    );
    expect(result).toEqual({ success: true });
    const art = must(arts()[slot]);
    expect(await describeImage(art.file)).toMatchObject({
      name: expected.name,
      format: expected.format,
      width,
      height,
    });
    expect(art).toMatchObject({ path: "", virtual_path: "" });
    expect(art.size).toBe("size" in expected ? expected.size : undefined);
    expect(art.url_blob_path).toMatch(/^blob:/);
  });

  it("keeps a .JPG file as it came", async () => {
    const { state, arts } = setup();
    const file = imageFile("Key.JPG", 1920, 1080, "image/jpeg");
    await state().onKeyArtFileChange({ target: { files: [file] } }, "keyArt", "form");
    expect(arts().keyArt?.file).toBe(file);
  });

  it.each([
    ["keyArt", "Key.png", 1920, 1081, "1920 x 1080px"],
    ["partnerArt", "Partner.jpg", 1280, 720, "1920 x 1080px"],
    ["panorama", "Pano.png", 4600, 450, "[1000-4000] x 450px"],
    ["panorama", "Pano.png", 2000, 451, "[1000-4000] x 450px"],
    ["packIcon", "Icon.png", 128, 128, "256 x 256px"],
    ["resourcePackIcon", "Rp.png", 100, 100, "64 x 64 or 256 x 256px"],
    ["worldIcon", "World.jpg", 1920, 1080, "800 x 450px"],
  ] as const)("refuses %s %s at %i × %i", async (slot, name, width, height, correctSize) => {
    const { state, arts, images } = setup();
    const result = await state().onKeyArtFileChange(
      fileList(imageFile(name, width, height)),
      slot,
      "fileList",
    );
    expect(result).toEqual({
      success: false,
      message: "project.views.art.errors.imageDifferentSize",
      correctSize,
      fileName: name,
    });
    expect(arts()[slot]).toBeNull();
    expect(images.live()).toEqual([]);
  });

  it("makes the world icon from the key art of a world project, at 800 × 450", async () => {
    const { state, arts } = setup();
    await state().onKeyArtFileChange(fileList(imageFile("Key.png", 1920, 1080)), "keyArt", "fileList");
    const icon = must(arts().worldIcon);
    expect(icon.url_blob_path).toMatch(/^data:image\/jpeg;base64,/);
    expect(icon).toMatchObject({ path: "", virtual_path: "", local_path: "" });
    expect(await describeImage(icon.file)).toMatchObject({ format: "jpeg", width: 800, height: 450 });
    expect(arts().customKeyArt).toBe(true);
  });

  it("makes no world icon for a skin or dynamic-world project", async () => {
    for (const type of [PackType.SKIN, PackType.DYNAMIC_WORLD]) {
      const { state, arts } = setup(project(type));
      await state().onKeyArtFileChange(fileList(imageFile("Key.jpg", 1920, 1080)), "keyArt", "fileList");
      expect(arts().keyArt).not.toBeNull();
      expect(arts().worldIcon).toBeNull();
    }
  });

  it("gives a new pack icon to the behaviour and resource packs as PNG when the setting is on", async () => {
    const { state, arts, store } = setup();
    await state().onKeyArtFileChange(fileList(imageFile("Icon.png", 256, 256)), "packIcon", "fileList");
    const { packIcon, behaviorPackIcon, resourcePackIcon } = arts();
    expect(await describeImage(packIcon?.file)).toMatchObject({ format: "jpeg", width: 256 });
    expect(packIcon?.size).toBe("256x256");
    for (const icon of [behaviorPackIcon, resourcePackIcon]) {
      expect(await describeImage(icon?.file)).toMatchObject({ name: "Icon.png", format: "png", width: 256 });
      expect(icon?.size).toBe("256x256");
    }
    const urls = [packIcon, behaviorPackIcon, resourcePackIcon].map((icon) => icon?.url_blob_path);
    expect(new Set(urls).size).toBe(3);

    store.setState({ autoImportPackIcon: false });
    await state().onKeyArtFileChange(fileList(imageFile("Small.png", 64, 64)), "packIcon", "fileList");
    expect(arts().packIcon?.size).toBe("64x64");
    expect(arts().behaviorPackIcon?.size).toBe("256x256");
  });

  it("fails without a file, without a project and on an image it cannot decode", async () => {
    const { state, store } = setup();
    expect(await state().onKeyArtFileChange({ target: { files: [] } }, "keyArt", "form")).toEqual({
      success: false,
      message: "project.views.art.errors.noFileFound",
    });
    const broken = new File(["not an image"], "Key.jpg", { type: "image/jpeg" });
    expect(await state().onKeyArtFileChange(fileList(broken), "keyArt", "fileList")).toEqual({
      success: false,
      message: "common.unknownError",
    });
    expect(state().logs.some((line) => line.message.includes("Error processing files"))).toBe(true);
    store.setState({ project: null });
    const file = imageFile("Key.jpg", 1920, 1080, "image/jpeg");
    expect((await state().onKeyArtFileChange(fileList(file), "keyArt", "fileList")).message).toBe(
      "pack.errors.noPack",
    );
  });
});

describe("onUploadMultipleArtFiles", () => {
  const shots = (count: number) =>
    Array.from({ length: count }, (_, i) => imageFile(`Shot${i}.png`, 1920, 1080));

  it("marks the first ten screenshots as favourites and adds a store screenshot for each", async () => {
    const { state, arts } = setup();
    expect(await state().onUploadMultipleArtFiles(shots(12), "marketingArts", "fileList")).toEqual([]);
    expect(arts().marketingArts.map((art) => art.favorite)).toEqual([...Array(10).fill(true), false, false]);
    expect(arts().marketingArts.map((art) => art.file?.name)).toEqual(
      shots(12).map((_, i) => `Shot${i}.jpg`),
    );
    expect(arts().storeArts).toHaveLength(12);
    const store = arts().storeArts[11];
    expect(store.url_blob_path).toMatch(/^data:image\/jpeg;/);
    expect(await describeImage(store.file)).toMatchObject({
      name: "Shot11.jpg",
      format: "jpeg",
      width: 800,
      height: 450,
    });
  });

  it("counts the favourites already in the project", async () => {
    const { state, arts } = setup();
    await state().onUploadMultipleArtFiles(shots(9), "marketingArts", "fileList");
    await state().onUploadMultipleArtFiles(shots(3), "marketingArts", "fileList");
    expect(
      arts()
        .marketingArts.slice(9)
        .map((art) => art.favorite),
    ).toEqual([true, false, false]);
  });

  it("skips refused files, reports each, and stops the form's default action", async () => {
    const { state, arts, images } = setup();
    const preventDefault = vi.fn();
    const files = [
      imageFile("a.png", 1920, 1080),
      imageFile("b.gif", 1920, 1080),
      imageFile("Screenshot.PNG", 1920, 1080),
      imageFile("d.jpg", 1280, 720, "image/jpeg"),
      imageFile("e.jpeg", 1920, 1080, "image/jpeg"),
    ];
    const failures = await state().onUploadMultipleArtFiles(
      { target: { files }, preventDefault },
      "marketingArts",
      "form",
    );
    expect(preventDefault).toHaveBeenCalled();
    expect(failures).toEqual([
      { success: false, message: "project.views.art.errors.imageInvalidFormat", fileName: "b.gif" },
      {
        success: false,
        message: "project.views.art.errors.imageDifferentSize",
        correctSize: "1920 x 1080px",
        fileName: "d.jpg",
      },
    ]);
    expect(arts().marketingArts.map((art) => art.file?.name)).toEqual(["a.jpg", "Screenshot.jpg", "e.jpg"]);
    expect(arts().storeArts).toHaveLength(3);
    expect(images.live()).toHaveLength(3);
  });

  it("adds nothing of a batch in which a file cannot be decoded", async () => {
    const { state, arts, images } = setup();
    const broken = new File(["?"], "broken.jpg", { type: "image/jpeg" });
    const failures = await state().onUploadMultipleArtFiles(
      fileList(...shots(2), broken),
      "marketingArts",
      "fileList",
    );
    expect(failures).toEqual([{ success: false, message: "common.unknownError" }]);
    expect(arts().marketingArts).toEqual([]);
    expect(arts().storeArts).toEqual([]);
    expect(images.live()).toEqual([]);
  });

  it("reports a missing input", async () => {
    const { state } = setup();
    expect(await state().onUploadMultipleArtFiles(null, "marketingArts", "form")).toEqual([
      { success: false, message: "project.views.art.errors.noFileFound" },
    ]);
  });
});

describe("favourites and order", () => {
  it("flips one favourite and moves a screenshot, which keeps its own store copy", async () => {
    const { state, arts, putArts, onDisk } = setup();
    const [a, b, c] = ["a", "b", "c"].map((name) => onDisk(`${name}.jpg`, { favorite: true }));
    const stores = ["sa", "sb", "sc"].map((name) => onDisk(`${name}.jpg`));
    putArts({ marketingArts: [a, b, c], storeArts: stores });

    state().toggleFavouriteMarketingArt(1);
    state().toggleFavouriteMarketingArt(7);
    expect(arts().marketingArts.map((art) => art.favorite)).toEqual([true, false, true]);

    state().moveArt("marketingArts", 0, 2);
    expect(arts().marketingArts.map((art) => art.path)).toEqual(["b.jpg", "c.jpg", "a.jpg"]);
    expect(arts().storeArts.map((art) => art.path)).toEqual(["sa.jpg", "sb.jpg", "sc.jpg"]);

    await state().deleteArt("marketingArts", 2);
    expect(arts().marketingArts.map((art) => art.path)).toEqual(["b.jpg", "c.jpg"]);
    expect(arts().storeArts.map((art) => art.path)).toEqual(["sb.jpg", "sc.jpg"]);
  });

  it("deletes the store copy of an uploaded screenshot after the favourites-first sort", async () => {
    const { state, arts, putArts } = setup();
    const files = [0, 1, 2].map((i) => imageFile(`Shot${i}.png`, 1920, 1080));
    await state().onUploadMultipleArtFiles(files, "marketingArts", "fileList");
    const [first, second] = arts().marketingArts;
    const storeOfSecond = arts().storeArts[1];
    // The sort made on packaging: the second screenshot comes first.
    putArts({ marketingArts: [{ ...second }, { ...first, favorite: false }, arts().marketingArts[2]] });

    await state().deleteArt("marketingArts", 0);
    expect(arts().storeArts).not.toContain(storeOfSecond);
    expect(arts().storeArts).toHaveLength(2);
  });
});

describe("deleteArt", () => {
  it("deletes a marketing screenshot with the store screenshot of its index", async () => {
    const { state, arts, putArts, onDisk, shell } = setup();
    const shots = [0, 1, 2].map((i) => onDisk(`shot_${i}.jpg`));
    const stores = [0, 1, 2].map((i) => onDisk(`Store Art/screenshot_${i}.jpg`));
    putArts({ marketingArts: shots, storeArts: stores });

    await state().deleteArt("marketingArts", 2);
    expect(arts().marketingArts).toEqual(shots.slice(0, 2));
    expect(arts().storeArts).toEqual(stores.slice(0, 2));
    expect(shell.files.nodes.has(`${OUT}/shot_2.jpg`)).toBe(false);
    expect(shell.files.nodes.has(`${OUT}/Store Art/screenshot_2.jpg`)).toBe(false);

    putArts({ storeArts: [] });
    await state().deleteArt("marketingArts", 0);
    expect(arts().marketingArts).toEqual([shots[1]]);
    expect(shell.files.nodes.has(`${OUT}/Store Art/screenshot_0.jpg`)).toBe(true);
  });

  it("takes the thumbnail and the world icon with the key art", async () => {
    const { state, arts, putArts, onDisk, shell, images } = setup();
    putArts({
      keyArt: onDisk("key.jpg"),
      thumbnail: onDisk("Store Art/thumb.jpg"),
      worldIcon: onDisk("world_icon.jpeg"),
      customKeyArt: true,
    });
    await state().deleteArt("keyArt");
    expect(arts()).toMatchObject({ keyArt: null, thumbnail: null, worldIcon: null, customKeyArt: false });
    expect(shell.files.paths().filter((path) => path.startsWith(`${OUT}/`))).toEqual([`${OUT}/Store Art`]);
    expect(images.live()).toEqual([]);
  });

  it("lets deletions running together each clear their own slot", async () => {
    const { state, arts, putArts, onDisk } = setup();
    const shots = [0, 1, 2].map((i) => onDisk(`shot_${i}.jpg`));
    putArts({
      panorama: onDisk("pano.jpg"),
      packIcon: onDisk("icon.jpg"),
      marketingArts: shots,
      customPanorama: true,
    });
    await Promise.all([
      state().deleteArt("panorama"),
      state().deleteArt("packIcon"),
      state().deleteArt("marketingArts", 0),
      state().deleteArt("marketingArts", 1),
    ]);
    expect(arts()).toMatchObject({ panorama: null, packIcon: null, customPanorama: false });
    expect(arts().marketingArts).toEqual([shots[2]]);
  });

  it("empties a texture icon made from an upload", async () => {
    const { state, arts } = setup();
    await state().onKeyArtFileChange(fileList(imageFile("Tex.png", 64, 64)), "textureIcon", "fileList");
    await state().deleteArt("textureIcon");
    expect(arts().textureIcon).toBeNull();
  });

  it("never deletes a file outside the application data folder, and clears the slot anyway", async () => {
    const { state, arts, putArts, shell, warnings } = setup();
    shell.files.file(`${APP_DATA}/settings.json`, "{}").file("/home/user/photo.jpg", "mine");
    putArts({
      panorama: { url_blob_path: "", file: null, path: "../../../settings.json", virtual_path: "" },
      packIcon: {
        url_blob_path: "",
        file: null,
        path: "",
        local_path: "/home/user/photo.jpg",
        virtual_path: "",
      },
    });
    await state().deleteArt("panorama");
    await state().deleteArt("packIcon");
    expect(shell.files.text(`${APP_DATA}/settings.json`)).toBe("{}");
    expect(shell.files.text("/home/user/photo.jpg")).toBe("mine");
    expect(arts().panorama).toBeNull();
    expect(arts().packIcon).toBeNull();
    expect(warnings()).toHaveLength(2);
  });

  it("logs a file it cannot delete as a warning and still empties the slot", async () => {
    const { state, arts, putArts, warnings } = setup();
    putArts({ panorama: { url_blob_path: "", file: null, path: "gone.jpg", virtual_path: "" } });
    await state().deleteArt("panorama");
    expect(arts().panorama).toBeNull();
    expect(warnings().map((line) => line.message)).toEqual([
      "[delete] [deleteArtFile] → Error deleting file | ",
    ]);
  });
});

describe("default partner art", () => {
  async function withDefaultArt() {
    const test = setup(null);
    await test.state().loadSession();
    const result = await test.state().uploadDefaultPartnerArt(imageFile("Banner.png", 1920, 1080));
    expect(result).toEqual({ success: true });
    return test;
  }

  it("is written as JPEG to Assets/ and kept in the settings", async () => {
    const { state, shell, saveSettings } = await withDefaultArt();
    const bytes = new File([must(shell.files.bytes(DEFAULT_ART)) as BlobPart], "x");
    expect(await describeImage(bytes)).toMatchObject({ format: "jpeg", width: 1920, height: 1080 });
    expect(state().defaultPartnerArtEnabled).toBe(true);
    expect(state().defaultPartnerArt).toMatchObject({
      path: DEFAULT_ART,
      virtual_path: `asset://localhost${DEFAULT_ART}`,
      file: expect.objectContaining({ name: "defaultPartnerArt.jpg", type: "image/jpeg" }),
    });
    expect(saveSettings).toHaveBeenCalled();
  });

  it("refuses an image of another size and releases it", async () => {
    const { state, images, shell } = setup(null);
    expect(await state().uploadDefaultPartnerArt(imageFile("Small.png", 1280, 720))).toEqual({
      success: false,
      message: "project.views.art.errors.imageDifferentSize",
      correctSize: "1920 x 1080px",
      fileName: "Small.png",
    });
    expect(images.live()).toEqual([]);
    expect(shell.files.nodes.has(DEFAULT_ART)).toBe(false);
  });

  it("gives a new project its own copy, whose deletion leaves the settings' art alone", async () => {
    const { state, shell, images, arts } = await withDefaultArt();
    const settingsArt = must(state().defaultPartnerArt);
    await state().createProject(PackType.SKIN);
    const partnerArt = must(arts().partnerArt);
    expect(partnerArt.file).not.toBe(settingsArt.file);
    expect(partnerArt.url_blob_path).not.toBe(settingsArt.url_blob_path);

    await state().deleteArt("partnerArt");
    expect(arts().partnerArt).toBeNull();
    expect(shell.files.nodes.has(DEFAULT_ART)).toBe(true);
    expect(images.revoked).not.toContain(settingsArt.url_blob_path);
    expect(state().defaultPartnerArt).toBe(settingsArt);

    await state().resetArtFiles();
    expect(shell.files.nodes.has(DEFAULT_ART)).toBe(true);
  });

  it("is deleted with its file, and kept when the file cannot be deleted", async () => {
    const { state, shell, saveSettings } = await withDefaultArt();
    const remove = vi.spyOn(shell.files, "remove").mockRejectedValueOnce(new Error("busy"));
    await state().deleteDefaultPartnerArt();
    expect(state().defaultPartnerArt).not.toBeNull();
    expect(state().defaultPartnerArtEnabled).toBe(true);

    remove.mockRestore();
    saveSettings.mockClear();
    await state().deleteDefaultPartnerArt();
    expect(state()).toMatchObject({ defaultPartnerArt: null, defaultPartnerArtEnabled: false });
    expect(shell.files.nodes.has(DEFAULT_ART)).toBe(false);
    expect(saveSettings).toHaveBeenCalled();
  });

  it("switches on and off with a usage event", async () => {
    const { state, events, saveSettings } = setup(null);
    await state().changeDefaultPartnerArt(false);
    expect(state().defaultPartnerArtEnabled).toBe(false);
    expect(saveSettings).toHaveBeenCalled();
    expect(events).toContainEqual(["defaultPartnerArt", false]);
  });
});

describe("deletePackPropsByType", () => {
  it("takes the world's art and every screenshot out of a world-and-skin project, keeping the store art", async () => {
    const { state, arts, putArts, onDisk, shell } = setup(project(PackType.WORLD, true));
    const keyArt = onDisk("key.jpg");
    const partnerArt = onDisk("partner.jpg");
    putArts({
      keyArt,
      partnerArt,
      panorama: onDisk("pano.jpg"),
      worldIcon: onDisk("world_icon.jpeg"),
      behaviorPackIcon: onDisk("bp.png"),
      resourcePackIcon: onDisk("rp.png"),
      marketingArts: [onDisk("m0.jpg"), onDisk("m1.jpg")],
      storeArts: [onDisk("s0.jpg"), onDisk("s1.jpg"), onDisk("s2.jpg")],
    });
    await state().deletePackPropsByType(PackType.WORLD);
    expect(arts()).toMatchObject({
      keyArt,
      partnerArt,
      panorama: null,
      worldIcon: null,
      behaviorPackIcon: null,
      resourcePackIcon: null,
      marketingArts: [],
      storeArts: [],
    });
    const left = shell.files.paths().filter((path) => path.startsWith(`${OUT}/`));
    expect(left).toEqual([`${OUT}/key.jpg`, `${OUT}/partner.jpg`]);
  });

  it("also takes the store art when the part is the project's only type", async () => {
    const { state, arts, putArts, onDisk } = setup(project(PackType.WORLD));
    putArts({ keyArt: onDisk("key.jpg"), packIcon: onDisk("icon.jpg"), thumbnail: onDisk("thumb.jpg") });
    await state().deletePackPropsByType(PackType.WORLD);
    expect(arts()).toMatchObject({ keyArt: null, packIcon: null, thumbnail: null });
  });

  it("puts the skin selection back when the skin pack goes", async () => {
    const { state, arts, putArts, onDisk, store } = setup(project(PackType.SKIN));
    const skin = { ...STEVE_SKIN, name: "Knight", url_blob_path: "blob:knight" } as Skin;
    store.setState({
      skin,
      editingSkin: skin,
      options: { model: "default", pixelRatio: 2, background: "#fff" },
    });
    putArts({ keyArt: onDisk("key.jpg"), partnerArt: onDisk("partner.jpg") });
    await state().deletePackPropsByType(PackType.SKIN);
    expect(arts()).toMatchObject({ keyArt: null, partnerArt: null });
    expect(state()).toMatchObject({
      skin: STEVE_SKIN,
      editingSkin: null,
      options: { model: "slim", pixelRatio: "match-device", background: "#17181C" },
    });
  });

  it("runs when the composition takes a part out", async () => {
    const { state, arts, putArts, onDisk } = setup(null);
    await state().loadSession();
    await state().createProject(PackType.WORLD);
    await state().createProject(PackType.SKIN);
    putArts({ panorama: onDisk("pano.jpg"), keyArt: onDisk("key.jpg") });
    await state().createProject(PackType.WORLD);
    expect(state().project?.packType).toBe(PackType.SKIN);
    expect(arts().panorama).toBeNull();
    expect(arts().keyArt).not.toBeNull();
  });
});

describe("duplicateDefaultIcon", () => {
  it("draws the world icon at 256 × 256 into a PNG icon", async () => {
    const { state, arts } = setup();
    await state().onKeyArtFileChange(fileList(imageFile("World.png", 800, 450)), "worldIcon", "fileList");
    expect(await state().duplicateDefaultIcon("behaviorPackIcon")).toEqual({ success: true });
    const icon = must(arts().behaviorPackIcon);
    expect(await describeImage(icon.file)).toMatchObject({ format: "png", width: 256, height: 256 });
    expect(icon.size).toBe("256x256");
  });

  it("takes the pack icon when there is one", async () => {
    const { state, arts, store } = setup();
    store.setState({ autoImportPackIcon: false });
    await state().onKeyArtFileChange(fileList(imageFile("Icon.png", 64, 64)), "packIcon", "fileList");
    await state().duplicateDefaultIcon("resourcePackIcon");
    expect(await describeImage(arts().resourcePackIcon?.file)).toMatchObject({ format: "png", width: 64 });
  });

  it("fails with a toast without any icon to copy", async () => {
    const { state } = setup();
    expect(await state().duplicateDefaultIcon("textureIcon")).toEqual({ success: false });
    expect(toast.error).toHaveBeenCalledWith("No Pack Icon found to duplicate.");
  });
});

describe("resetArtFiles", () => {
  it("deletes the art files but the texture icon's and empties every slot", async () => {
    const { state, arts, putArts, onDisk, shell } = setup();
    putArts({
      keyArt: onDisk("key.jpg"),
      panorama: onDisk("pano.jpg"),
      textureIcon: onDisk("Content/resource_packs/tex/pack_icon.png"),
      marketingArts: [onDisk("m0.jpg")],
      storeArts: [onDisk("s0.jpg")],
    });
    expect(await state().resetArtFiles()).toBe(true);
    const left = shell.files.paths().filter((path) => path.startsWith(`${OUT}/`) && path.endsWith(".png"));
    expect(left).toEqual([`${OUT}/Content/resource_packs/tex/pack_icon.png`]);
    expect(shell.files.nodes.has(`${OUT}/key.jpg`)).toBe(false);
    expect(arts()).toMatchObject({
      keyArt: null,
      panorama: null,
      textureIcon: null,
      marketingArts: [],
      storeArts: [],
      customKeyArt: true,
      customPanorama: true,
    });
  });

  it("answers false without a project", async () => {
    const { state } = setup(null);
    expect(await state().resetArtFiles()).toBe(false);
  });
});
