// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dropIndexes } from "@/components/skins/SkinList";
import type {
  PartName,
  PreviewPart,
  PreviewViewer,
  PreviewViewerOptions,
} from "@/components/skins/skinViewer";
import { toast } from "@/components/ui/toaster";
import en from "@/dictionaries/en.json";
import { open } from "@/ipc/dialog";
import { pngHeader } from "@/lib/image/testImages";
import { STEVE_SKIN } from "@/lib/skins";
import { useAppStore } from "@/store";
import { PackType } from "@/model/enums";
import { createDefaultSkinPack, createEmptyArts, createEmptyPaths } from "@/model/defaults";
import type { PackText, Project, Skin, SkinPack } from "@/model/types";
import { connectStoreShell } from "@/lib/ports";
import { APP_DATA, fakeShell, type FakeShell } from "@/lib/testing/fakeShell";
import type { Messages } from "@/lib/translate";
import { reorderSkins, SkinPackPage } from "./SkinPackPage";

interface FakePart extends PreviewPart {
  x: number;
  y: number;
}

interface FakeViewer extends PreviewViewer {
  options: PreviewViewerOptions;
  loads: [string, string][];
  background: string;
  sizes: [number, number][];
  resets: number;
  parts: Record<PartName, FakePart>;
}

const viewers: FakeViewer[] = [];

function fakePart(): FakePart {
  const part: FakePart = {
    x: 0,
    y: 0,
    innerLayer: { visible: true },
    outerLayer: { visible: true },
    rotation: { z: 0 },
    translateX: (distance) => (part.x += distance),
    translateY: (distance) => (part.y += distance),
  };
  return part;
}

vi.mock("@/components/skins/skinViewer", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/components/skins/skinViewer")>();
  return {
    ...actual,
    createPreviewViewer: (options: PreviewViewerOptions): PreviewViewer => {
      const parts = Object.fromEntries(actual.PART_NAMES.map((name) => [name, fakePart()])) as Record<
        PartName,
        FakePart
      >;
      const viewer: FakeViewer = {
        options,
        loads: [],
        background: options.background,
        sizes: [],
        resets: 0,
        zoom: options.zoom,
        parts,
        loadSkin: async (url, model) => void viewer.loads.push([url, model]),
        setBackground: (colour) => void (viewer.background = colour),
        resetCamera: () => void viewer.resets++,
        setSize: (width, height) => void viewer.sizes.push([width, height]),
        dispose: () => undefined,
      };
      viewers.push(viewer);
      return viewer;
    },
  };
});

// jsdom decodes no images: the header gives the size, and "broken" files fail.
vi.mock("@/lib/image", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/lib/image")>();
  return {
    ...actual,
    loadImage: async (file: File) => {
      const size = actual.readImageSize(new Uint8Array(await file.arrayBuffer()));
      if (!size) throw new Error("decode failed");
      return { naturalWidth: size.width, naturalHeight: size.height, src: `blob:${file.name}` };
    },
  };
});

vi.mock("@/lib/skins", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/skins")>()),
  detectSkinType: async (image: { src: string }) => (image.src.includes("Slim") ? "Alex" : "Steve"),
}));

vi.mock("@/ipc/dialog", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/ipc/dialog")>()),
  open: vi.fn(),
}));

// Picked files are read over the bridge; here from the fake shell's files.
vi.mock("@/ipc/fs", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/ipc/fs")>()),
  readFile: (path: string) => shell.files.readFile(path),
}));

const UUID = "0b5c3a4e-2f1d-4c6b-9a8e-7d6f5e4c3b2a";
const SKIN_DIR = `${APP_DATA}/Projects/${UUID}/out/Content/skin_pack`;
const initial = useAppStore.getState();
let shell: FakeShell;

const png = (name: string, width = 64, height = width, type = "image/png") =>
  new File([pngHeader(width, height) as Uint8Array<ArrayBuffer>], name, { type });

function skin(name: string, price: Skin["price"] = "paid"): Skin {
  return {
    name,
    file_name: `${name}.png`,
    file_path: `${SKIN_DIR}/${name}.png`,
    url_blob_path: `blob:${name}`,
    file: null,
    price,
    model: "default",
  };
}

const text = (language: string, skins: Skin[]): PackText => ({
  packTextLanguage: language,
  packName: "Castle Crew",
  packDescription: "",
  translations: skins.map((entry) => ({ key: entry.name, value: entry.name })),
});

function openProject(skins: Skin[] = [], pack: Partial<SkinPack> = {}) {
  const skinPack: SkinPack = {
    ...createDefaultSkinPack(),
    skinList: skins,
    skinResolution: skins.length > 0 ? "64x64" : null,
    texts: [text("en_US.lang", skins), text("fr_FR.lang", skins)],
    ...pack,
  };
  const project = {
    uuid: UUID,
    packType: PackType.SKIN,
    skinPack,
    worldPack: null,
    dynamicWorldPack: null,
    texturePack: null,
    addonPack: null,
    arts: createEmptyArts(),
    paths: createEmptyPaths(),
    packAnalysis: null,
    initialAnalyzeResult: null,
  } as unknown as Project;
  useAppStore.setState({ project, skin: STEVE_SKIN, editingSkin: null });
}

const state = () => useAppStore.getState();
const pack = () => state().project?.skinPack as SkinPack;
const names = () => pack().skinList.map((entry) => entry.name);
const viewer = () => viewers[viewers.length - 1];
const errorToasts = () =>
  vi.mocked(toast.error).mock.calls.map(([message, options]) => [message, options?.id]);

async function choose(...files: File[]) {
  fireEvent.change(screen.getByTestId("skin-files"), { target: { files } });
  await waitFor(() => expect(screen.queryByTestId("skin-loading")).toBeNull());
}

beforeEach(() => {
  viewers.length = 0;
  shell = fakeShell();
  shell.files.dir(`${APP_DATA}/Projects/${UUID}`);
  connectStoreShell(shell);
  useAppStore.setState(
    { ...initial, messages: en as Messages, isLanguageLoaded: true, loadedSession: true, project: null },
    true,
  );
  vi.spyOn(toast, "error");
});

afterEach(() => vi.restoreAllMocks());

describe("importing skins", () => {
  it("adds a 64 × 64 texture as a named, paid skin with its translations and file", async () => {
    openProject();
    render(<SkinPackPage />);
    await choose(png("custom_Red_Knight.png"), png("customSlim_Blue_Mage.png"));

    const [red, blue] = pack().skinList;
    expect(red).toMatchObject({
      name: "Red Knight",
      file_name: "Red Knight.png",
      file_path: `${SKIN_DIR}/Red Knight.png`,
      url_blob_path: "blob:custom_Red_Knight.png",
      model: "default",
      price: "paid",
    });
    expect(blue.model).toBe("slim");
    expect(pack().skinResolution).toBe("64x64");
    for (const entry of pack().texts) {
      expect(entry.translations).toEqual([
        { key: "Red_Knight", value: "Red Knight" },
        { key: "Blue_Mage", value: "Blue Mage" },
      ]);
    }
    expect(shell.files.bytes(`${SKIN_DIR}/Red Knight.png`)).toEqual(pngHeader(64, 64));
    expect(state().skin.name).toBe("Blue Mage");
    expect(shell.files.text(`${APP_DATA}/Projects/${UUID}/project.json`)).toContain("Blue Mage");

    // The delayed step shows the last skin and puts it into the form.
    await waitFor(() => expect(state().editingSkin?.name).toBe("Blue Mage"));
    expect(viewer().loads.at(-1)).toEqual(["blob:customSlim_Blue_Mage.png", "slim"]);
    expect(screen.getByLabelText<HTMLInputElement>("Character Name").value).toBe("Blue Mage");
  });

  it.each([
    ["a 32 × 32 texture", null, [png("tiny.png", 32)], "Image must be 64x64", []],
    ["JPEG files only", null, [png("a.jpg", 64, 64, "image/jpeg")], null, []],
    ["an upper-case extension", null, [png("Hero.PNG")], null, []],
    ["128 into a 64 pack", "64x64", [png("Big.png", 128)], "Image must be 64x64", ["Big"]],
    ["64 into a 128 pack", "128x128", [png("Small.png", 64)], "Image must be 128x128", ["Small"]],
  ] as const)("%s", async (_, resolution, files, message, added) => {
    openProject([], { skinResolution: resolution });
    render(<SkinPackPage />);
    await choose(...files);
    expect(names()).toEqual(added);
    if (added.length > 0) await waitFor(() => expect(state().editingSkin).not.toBeNull());
    expect(errorToasts()).toEqual(message ? [[message, "skin-image-too-small"]] : []);
  });

  it("refuses a batch holding another file type, and everything outside the desktop shell", async () => {
    openProject();
    render(<SkinPackPage />);
    await choose(png("a.png"), png("b.gif", 64, 64, "image/gif"));
    expect(errorToasts()).toEqual([["Image must be a .png | .jpg | jpeg file", undefined]]);

    connectStoreShell({ ...shell, isDesktopShell: () => false });
    await choose(png("a.png"));
    expect(errorToasts().at(-1)).toEqual(["This feature is not available yet", "skin-feature-not-available"]);
    expect(names()).toEqual([]);
  });

  it("goes on past a file that does not decode, and keeps the list when a texture cannot be written", async () => {
    openProject();
    render(<SkinPackPage />);
    const broken = new File(["not an image"], "Broken.png", { type: "image/png" });
    shell.files.failing.add(`${SKIN_DIR}/Good.png`);
    await choose(broken, png("Good.png"));

    expect(names()).toEqual(["Good"]);
    const logged = (text: string) => state().outputLogs.some((line) => line.message.includes(text));
    expect(logged("[ERROR] [uploadImages] [onUploadMultipleSkinFiles] → Error loading image | ")).toBe(true);
    expect(logged("[ERROR] [uploadImages] [onUploadMultipleSkinFiles] → Error processing files | ")).toBe(
      true,
    );
    expect(screen.queryByTestId("skin-loading")).toBeNull();
  });

  it("reads the files picked in the open dialog inside the desktop shell", async () => {
    openProject();
    shell.files.dir("/home/user/skins");
    await shell.files.writeFile("/home/user/skins/Wolf.png", pngHeader(64, 64));
    await shell.files.writeFile("/home/user/skins/Fox.png", pngHeader(64, 64));
    vi.mocked(open).mockResolvedValue(["/home/user/skins/Wolf.png", "/home/user/skins/Fox.png"] as never);
    render(<SkinPackPage />);
    fireEvent.click(screen.getByRole("button", { name: "Import Skins" }));
    await waitFor(() => expect(state().editingSkin?.name).toBe("Fox"));
    expect(names()).toEqual(["Wolf", "Fox"]);
    expect(vi.mocked(open).mock.calls[0][0]).toMatchObject({ multiple: true });
  });
});

describe("the skin form", () => {
  async function type(label: string, value: string) {
    const field = screen.getByLabelText(label);
    await act(async () => {
      fireEvent.change(field, { target: { value } });
    });
    return field.parentElement ? within(field.parentElement).queryByRole("alert")?.textContent : undefined;
  }

  it("shows an emptied version as empty when the page opens again, and stores 1.0.0 typed over it", async () => {
    openProject([skin("Knight")]);
    const { unmount } = render(<SkinPackPage />);
    await type("Pack Version", "");
    expect(pack().manifest.header.version).toEqual([]);
    unmount();
    render(<SkinPackPage />);
    expect(screen.getByLabelText<HTMLInputElement>("Pack Version").value).toBe("");
    await type("Pack Version", "1.0.0");
    expect(pack().manifest.header.version).toEqual([1, 0, 0]);
  });

  it("checks the names and the version, and writes the pack fields as typed", async () => {
    openProject([skin("Knight")]);
    render(<SkinPackPage />);
    const cases: [string, string, string | undefined][] = [
      ["Character Name", "Knight 2", undefined],
      ["Character Name", "Knight trailing  ", undefined],
      ["Character Name", "Knight-2", "The name cannot be empty or contain numbers."],
      ["Character Name", "Knight  2", "The name cannot be empty or contain numbers."],
      ["Character Name", " Knight", "The name cannot be empty or contain numbers."],
      ["Character Name", "", "Name is required"],
      ["Pack Name", "ab", "The name must be 3-30 characters."],
      ["Pack Name", "a".repeat(31), "The name must be 3-30 characters."],
      ["Pack Version", "  ", "Version is required"],
      ["Pack Version", "1.2", "Version must be a valid version number [0-9].[0-9].[0-9]"],
      ["Pack Version", "1.2.3", undefined],
    ];
    for (const [label, value, error] of cases) {
      expect([label, value, await type(label, value)]).toEqual([label, value, error]);
    }

    expect(await type("Pack Version", "1,2,3")).toBe(
      "Version must be a valid version number [0-9].[0-9].[0-9]",
    );
    expect(pack().manifest.header.version).toEqual([1, 2, 3]);
    await type("Pack Name", "Castle Crew 2");
    expect(pack().texts.map((entry) => entry.packName)).toEqual(["Castle Crew 2", "Castle Crew 2"]);
    await type("Character Name", "Red Knight");
    expect(pack().texts[1].translations[0]).toEqual({ key: "Red_Knight", value: "Red Knight" });
  });

  it("shows what the pack holds, the defaults only as placeholders, and selects the first skin on opening", () => {
    openProject([skin("Knight"), skin("Mage")], {
      texts: [{ ...text("en_US.lang", []), packName: "" }],
      manifest: { ...createDefaultSkinPack().manifest, header: { uuid: "", version: [] } },
    });
    render(<SkinPackPage />);
    const name = screen.getByLabelText<HTMLInputElement>("Pack Name");
    const version = screen.getByLabelText<HTMLInputElement>("Pack Version");
    expect([name.value, name.placeholder]).toEqual(["", "Default Pack Name"]);
    expect([version.value, version.placeholder]).toEqual(["", "1.0.0"]);
    expect(screen.getByLabelText<HTMLInputElement>("Character Name").value).toBe("Knight");
    expect(state().skin.name).toBe("Knight");
    expect(viewer().loads).toEqual([["blob:Knight", "default"]]);
    expect(pack().texts[0].packName).toBe("");
  });

  it("refuses a third free skin and keeps the switch on the skin's price", () => {
    openProject([skin("A", "free"), skin("B", "free"), skin("C")]);
    useAppStore.setState({ skin: pack().skinList[2] });
    render(<SkinPackPage />);
    fireEvent.click(screen.getByRole("radio", { name: "Free" }));
    expect(errorToasts()).toEqual([["You can only have 2 free skins in a Pack.", "exceeded-max-free-skins"]]);
    expect(state().skin.price).toBe("paid");
    expect(pack().skinList[2].price).toBe("paid");
    expect(screen.getByRole("radio", { name: "Paid" }).getAttribute("aria-checked")).toBe("true");
  });

  it("switches a placeholder between the classic and slim placeholders", () => {
    openProject();
    render(<SkinPackPage />);
    expect(screen.getByLabelText<HTMLInputElement>("Character Name").disabled).toBe(true);
    fireEvent.click(screen.getByRole("radio", { name: "Alex" }));
    expect(state().skin.name).toBe("Alex");
    expect(viewer().loads.at(-1)).toEqual(["/alex_skin.png", "slim"]);
  });
});

describe("selecting, deleting and moving skins", () => {
  it.each([
    ["the last of three", 2, ["A", "B"], "B"],
    ["the middle of three", 1, ["A", "C"], "C"],
    ["the only skin", 0, [], "Steve"],
  ] as const)("deleting %s", async (_, index, left, selected) => {
    const skins = ["A", "B", "C"].slice(0, left.length + 1).map((name) => skin(name));
    openProject(skins);
    useAppStore.setState({ skin: skins[index] });
    render(<SkinPackPage />);
    fireEvent.click(screen.getByRole("button", { name: "Delete Skin" }));
    await waitFor(() => expect(names()).toEqual(left));
    expect(state().skin.name).toBe(selected);
    expect(state().editingSkin).toBeNull();
    expect(screen.getByLabelText<HTMLInputElement>("Character Name").value).toBe(selected);
    if (left.length === 0) {
      expect(state().skin).toBe(STEVE_SKIN);
      expect(viewer().loads.at(-1)).toEqual(["/steve_skin.png", "default"]);
      expect(screen.getByRole("button", { name: "Delete Skin" })).toHaveProperty("disabled", true);
    }
  });

  it("moves the selection with the arrows and renames the current row after Enter, while the list has the focus", async () => {
    openProject([skin("A"), skin("B")]);
    render(<SkinPackPage />);
    const rows = () => screen.getAllByTestId("skin-row");
    const pressOnFocus = (key: string) => fireEvent.keyDown(document.activeElement ?? document.body, { key });
    // Keys elsewhere on the page are not the list's.
    fireEvent.keyDown(screen.getByTestId("skin-import"), { key: "ArrowDown" });
    fireEvent.keyDown(screen.getByTestId("skin-import"), { key: "Enter" });
    expect(state().skin.name).toBe("A");
    expect(screen.queryByLabelText("Skin name")).toBeNull();

    expect(rows()[0].tabIndex).toBe(0);
    rows()[0].focus();
    pressOnFocus("ArrowUp");
    pressOnFocus("ArrowDown");
    await waitFor(() => expect(state().skin.name).toBe("B"));
    await waitFor(() => expect(document.activeElement).toBe(rows()[1]));
    pressOnFocus("ArrowDown");
    expect(state().editingSkin?.name).toBe("B");
    expect(rows()[1].getAttribute("aria-selected")).toBe("true");
    expect(rows().map((row) => row.tabIndex)).toEqual([-1, 0]);

    pressOnFocus("Enter");
    const field = await screen.findByLabelText("Skin name");
    await waitFor(() => expect(document.activeElement).toBe(field));
    fireEvent.change(field, { target: { value: "Bee" } });
    expect(names()).toEqual(["A", "Bee"]);
    expect(screen.getByLabelText<HTMLInputElement>("Character Name").value).toBe("Bee");
    pressOnFocus("ArrowUp");
    expect(state().skin.name).toBe("Bee");
    pressOnFocus("Enter");
    expect(screen.queryByLabelText("Skin name")).toBeNull();
    expect(document.activeElement).toBe(rows()[1]);
  });

  it("names every row's handle for its skin and exposes the list's selection", () => {
    openProject([skin("A"), skin("B")]);
    render(<SkinPackPage />);
    expect(screen.getByRole("listbox", { name: "Skins" })).toBeTruthy();
    expect(screen.getAllByRole("option").map((row) => row.getAttribute("aria-selected"))).toEqual([
      "true",
      "false",
    ]);
    expect(
      screen.getAllByTestId("skin-row-handle").map((handle) => handle.getAttribute("aria-label")),
    ).toEqual(["Move A", "Move B"]);
  });

  it("turns a drop into a move only when it lands on another row", () => {
    const ids = ["/a.png", "/b.png", "/c.png"];
    expect(dropIndexes(ids, "/a.png", "/c.png")).toEqual([0, 2]);
    expect(dropIndexes(ids, "/c.png", "/a.png")).toEqual([2, 0]);
    expect(dropIndexes(ids, "/a.png", "/a.png")).toBeNull();
    expect(dropIndexes(ids, "/a.png", undefined)).toBeNull();
    expect(dropIndexes(ids, "/a.png", "skinList")).toBeNull();
  });

  it("reorders the list with its translations and rewrites skins.json", async () => {
    openProject([skin("A"), skin("B"), skin("C")]);
    shell.files.dir(SKIN_DIR);
    reorderSkins(0, 2);
    expect(names()).toEqual(["B", "C", "A"]);
    expect(pack().texts[0].translations.map((entry) => entry.key)).toEqual(["B", "C", "A"]);
    await waitFor(() => expect(shell.files.text(`${SKIN_DIR}/skins.json`)).toBeDefined());
    const written = JSON.parse(shell.files.text(`${SKIN_DIR}/skins.json`) ?? "{}") as {
      skins: { texture: string }[];
    };
    expect(written.skins.map((entry) => entry.texture)).toEqual([
      "custom_B.png",
      "custom_C.png",
      "custom_A.png",
    ]);
  });
});

describe("the preview", () => {
  it("is sized from the window, follows resizes and takes the background buttons", () => {
    Object.assign(window, { innerWidth: 1000, innerHeight: 800 });
    openProject([skin("A")]);
    render(<SkinPackPage />);
    expect(viewer().options).toMatchObject({ width: 301.6, height: 520, background: "#24326A", zoom: 0.9 });
    Object.assign(window, { innerWidth: 2000 });
    fireEvent(window, new Event("resize"));
    expect(viewer().sizes.at(-1)?.[0]).toBeCloseTo(1.3 * (0.202 * 2000 + 30));
    fireEvent.click(screen.getByRole("button", { name: "#40B4D2" }));
    expect(viewer().background).toBe("#40B4D2");
    expect(viewers).toHaveLength(1);
  });

  it("explodes, poses and hides layers only through the allowed switches", () => {
    openProject([skin("A")]);
    render(<SkinPackPage />);
    const view = viewer();
    const toggle = (name: string) => fireEvent.click(screen.getByRole("switch", { name }));

    toggle("Exploded");
    expect([view.parts.head.y, view.parts.leftArm.x, view.parts.rightArm.x, view.parts.leftLeg.y]).toEqual([
      3, 3, -3, -2,
    ]);
    expect(view.zoom).toBe(0.7);
    expect(screen.getByRole("switch", { name: "T-Pose" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("switch", { name: "Body Layer" })).toHaveProperty("disabled", true);
    toggle("Exploded");
    expect([view.parts.head.y, view.parts.leftArm.x, view.parts.rightLeg.x]).toEqual([0, 0, 0]);
    expect(view.zoom).toBe(0.7);

    toggle("T-Pose");
    expect([view.parts.leftArm.rotation.z, view.parts.rightArm.rotation.z]).toEqual([
      Math.PI / 2,
      -Math.PI / 2,
    ]);
    expect(view.resets).toBe(1);
    toggle("Body Layer");
    expect(view.parts.body.innerLayer.visible).toBe(false);
    expect(view.zoom).toBe(0.7);
    expect(screen.getByRole("switch", { name: "Exploded" })).toHaveProperty("disabled", true);
    toggle("Body Layer");
    expect(view.zoom).toBe(0.9);
    toggle("Armor Layer");
    expect(Object.values(view.parts).every((part) => !part.outerLayer.visible)).toBe(true);
  });
});
