import { toast } from "sonner";
import { describe, expect, it, vi } from "vitest";
import { ALEX_SKIN, STEVE_SKIN } from "@/lib/skins";
import type { PackText, Skin } from "@/model/types";
import { connectStoreShell } from "@/lib/ports";
import { onReorderSkins } from "./skinSlice";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import { must } from "@/test/must";
import { createTestStore } from "./testing/testStore";

vi.mock("sonner", () => ({ toast: { error: vi.fn() } }));

const SESSION_ID = "5d7c1e2a-9b3f-4c6d-8e1a-2b3c4d5e6f70";

const skin = (name: string, model: Skin["model"] = "default"): Skin => ({
  name,
  model,
  price: "paid",
  file_name: `${name}.png`,
  file_path: "",
  url_blob_path: `blob:${name}`,
  file: null,
});

const text = (language: string, names: string[]): PackText => ({
  packTextLanguage: language,
  packName: "Castle Crew",
  packDescription: "",
  translations: names.map((name) => ({ key: name, value: name })),
});

/** An open skin project with the named skins, a full text and a text one translation short. */
async function skinProject(names: string[]) {
  const test = createTestStore(fakeShell({ get_session_uuid: () => SESSION_ID }));
  const { store, shell } = test;
  await store.getState().loadSession();
  const project = must(await store.getState().createProject("skin"));
  const folder = `${APP_DATA}/Projects/${project.uuid}/out/Content/skin_pack`;
  shell.files.dir(folder);
  const skinList = names.map((name) => ({ ...skin(name), file_path: `${folder}/${name}.png` }));
  for (const entry of skinList) shell.files.file(entry.file_path, "png");
  const pack = must(project.skinPack);
  store.getState().setProject({
    ...project,
    skinPack: {
      ...pack,
      skinList,
      skinResolution: "64x64",
      texts: [text("en_US.lang", names), text("es_ES.lang", names.slice(0, -1))],
    },
  });
  const skinsJson = () => JSON.parse(must(shell.files.text(`${folder}/skins.json`)));
  const pack_ = () => must(store.getState().project?.skinPack);
  return { ...test, folder, skinList, skinsJson, pack: pack_ };
}

const keys = (texts: PackText[]) => texts.map((entry) => entry.translations.map((t) => t.key));

describe("updateSkin", () => {
  it("renaming writes the skin into the list and every text long enough", async () => {
    const { store, skinList, pack } = await skinProject(["A", "B", "C", "D"]);
    store.getState().updateSkin({ ...skinList[3], name: " Red Knight " });
    expect(store.getState().skin.name).toBe(" Red Knight ");
    expect(pack().skinList.map((entry) => entry.name)).toEqual(["A", "B", "C", " Red Knight "]);
    expect(pack().texts[0].translations[3]).toEqual({ key: "Red_Knight", value: "Red Knight" });
    expect(keys(pack().texts)[1]).toEqual(["A", "B", "C"]);
  });

  it("a placeholder or a skin of no entry only becomes the selection", async () => {
    const { store, skinList } = await skinProject(["A", "B"]);
    store.getState().updateSkin(skinList[1]);
    const before = store.getState().project;
    store.getState().updateSkin(ALEX_SKIN);
    expect(store.getState().skin).toBe(ALEX_SKIN);
    expect(store.getState().project).toBe(before);

    store.getState().setProject(null);
    store.getState().updateSkin(skinList[0]);
    expect(store.getState().skin).toBe(ALEX_SKIN);
  });
});

describe("updateSkinFile", () => {
  it("removing the selected second of four selects the first and keeps everything in step", async () => {
    const { store, shell, skinList, skinsJson, pack } = await skinProject(["A", "B", "C", "D"]);
    store.getState().updateSkin(skinList[1]);
    await store.getState().updateSkinFile(skinList[1], true);

    expect(store.getState().skin).toBe(skinList[0]);
    expect(pack().skinList).toEqual([skinList[0], skinList[2], skinList[3]]);
    expect(keys(pack().texts)).toEqual([
      ["A", "C", "D"],
      ["A", "C"],
    ]);
    expect(pack().skinResolution).toBe("64x64");
    expect(skinsJson().skins.map((entry: { texture: string }) => entry.texture)).toEqual([
      "custom_A.png",
      "custom_C.png",
      "custom_D.png",
    ]);
    expect(shell.files.text(skinList[1].file_path)).toBeUndefined();
    const saved = must(
      shell.files.text(`${APP_DATA}/Projects/${store.getState().project?.uuid}/project.json`),
    );
    expect(JSON.parse(saved).skinPack.skinList).toHaveLength(3);
  });

  it("removing another skin keeps the selection; a text too short for the index is left alone", async () => {
    const { store, skinList, pack } = await skinProject(["A", "B", "C"]);
    store.getState().updateSkin(skinList[0]);
    await store.getState().updateSkinFile(skinList[2], true);
    expect(store.getState().skin).toBe(skinList[0]);
    expect(keys(pack().texts)).toEqual([
      ["A", "B"],
      ["A", "B"],
    ]);
  });

  it("removing the only skin empties the pack and selects the classic placeholder", async () => {
    const { store, skinList, skinsJson, pack } = await skinProject(["A"]);
    store.getState().updateSkin(skinList[0]);
    await store.getState().updateSkinFile(skinList[0], true);
    expect(pack().skinList).toEqual([]);
    expect(pack().skinResolution).toBeNull();
    expect(skinsJson().skins).toEqual([]);
    expect(store.getState().skin).toBe(STEVE_SKIN);
  });

  it("goes on when skins.json cannot be written and never deletes outside the project", async () => {
    const { store, shell, folder, skinList, pack } = await skinProject(["A", "B"]);
    shell.files.failing.add(`${folder}/skins.json`);
    shell.files.file("/home/user/keep.png", "mine");
    const stray = { ...skinList[0], file_path: "/home/user/keep.png" };
    store.getState().setProject({
      ...must(store.getState().project),
      skinPack: { ...pack(), skinList: [stray, skinList[1]] },
    });
    await store.getState().updateSkinFile(stray, true);
    expect(toast.error).toHaveBeenCalledWith("Error saving skins.json", expect.anything());
    expect(pack().skinList).toEqual([skinList[1]]);
    expect(shell.files.text("/home/user/keep.png")).toBe("mine");
  });

  it("does nothing without the flag or outside the shell; an empty list resets the selected copy", async () => {
    const { store, shell, skinList, pack } = await skinProject(["A"]);
    store.getState().updateSkin(skinList[0]);
    await store.getState().updateSkinFile(skinList[0]);
    connectStoreShell({ isDesktopShell: () => false });
    await store.getState().updateSkinFile(skinList[0], true);
    expect(pack().skinList).toHaveLength(1);

    connectStoreShell({ isDesktopShell: () => true });
    store.getState().setProject({ ...must(store.getState().project), skinPack: { ...pack(), skinList: [] } });
    await store.getState().updateSkinFile(skinList[0], true);
    expect(store.getState().skin).toMatchObject({
      name: "",
      model: "default",
      price: "paid",
      url_blob_path: "blob:A",
    });
    expect(pack().skinResolution).toBeNull();
    expect(shell.files.text(skinList[0].file_path)).toBe("png");
  });
});

describe("onReorderSkins", () => {
  it("moves the skin and its translations in aligned texts, then the rewrite follows", async () => {
    const { store, skinsJson, pack } = await skinProject(["A", "B", "C"]);
    const project = must(store.getState().project);
    const moved = onReorderSkins(project, 0, 2);
    expect(moved.skinPack?.skinList.map((entry) => entry.name)).toEqual(["B", "C", "A"]);
    expect(keys(must(moved.skinPack).texts)).toEqual([
      ["B", "C", "A"],
      ["A", "B"],
    ]);
    store.getState().setProject(moved);
    await store.getState().refreshSkinsJson();
    expect(skinsJson().skins.map((entry: { localization_name: string }) => entry.localization_name)).toEqual([
      "B",
      "C",
      "A",
    ]);
    expect(pack().skinList).toBe(moved.skinPack?.skinList);
  });

  it.each([
    ["the same place", 1, 1],
    ["outside the list", 0, 3],
    ["a negative index", -1, 0],
  ])("leaves the project as it is for %s", async (_case, from, to) => {
    const { store } = await skinProject(["A", "B", "C"]);
    const project = must(store.getState().project);
    expect(onReorderSkins(project, from, to)).toBe(project);
  });
});

it("the session reset selects the classic placeholder and sets the viewer back", async () => {
  const { store, skinList } = await skinProject(["A"]);
  store.getState().updateSkin(skinList[0]);
  store.getState().setEditingSkin(skinList[0]);
  store.setState({ options: { model: "default", pixelRatio: 2, background: "#FFFFFF" } });
  store.getState().resetSession();
  expect(store.getState()).toMatchObject({
    skin: STEVE_SKIN,
    editingSkin: null,
    options: { model: "slim", pixelRatio: "match-device", background: "#17181C" },
  });
  expect(store.getState().skin).toBe(STEVE_SKIN);
});
