import { describe, expect, it, vi } from "vitest";
import { must } from "@/test/must";
import { createDefaultDynamicWorldPack, createDefaultTexturePack } from "@/model/defaults";
import { flushWrites } from "./persistence/atomicWrite";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import { createTestStore } from "./testing/testStore";

const SESSION_ID = "5d7c1e2a-9b3f-4c6d-8e1a-2b3c4d5e6f70";

async function opened() {
  const test = createTestStore(fakeShell({ get_session_uuid: () => SESSION_ID }));
  await test.store.getState().loadSession();
  return test;
}

const folderOf = (uuid: string) => `${APP_DATA}/Projects/${uuid}`;

describe("createProject", () => {
  it("removes one part with its art and staging folder and keeps the others", async () => {
    const { store, shell, steps } = await opened();
    await store.getState().createProject("world");
    await store.getState().createProject("skin");
    const { uuid } = must(store.getState().project);
    const out = `${folderOf(uuid)}/out/Content`;
    shell.files.file(`${out}/world_template/level.dat`, "w").file(`${out}/skin_pack/skins.json`, "s");

    const result = await store.getState().createProject("world");
    expect(result?.packType).toBe("skin");
    expect(result?.worldPack).toBeNull();
    expect(store.getState().deletedArtTypes).toEqual(["world"]);
    expect(shell.files.nodes.has(`${out}/world_template`)).toBe(false);
    expect(shell.files.text(`${out}/skin_pack/skins.json`)).toBe("s");
    expect(steps).toEqual(["world", "world_skin", "skin"]);
    await flushWrites();
    expect(JSON.parse(must(shell.files.text(`${folderOf(uuid)}/project.json`))).packType).toBe("skin");
  });

  it("keeps the template folder that a dynamic world still uses when the world goes", async () => {
    const { store, shell } = await opened();
    const project = must(await store.getState().createProject("world"));
    store.setState({ project: { ...project, dynamicWorldPack: createDefaultDynamicWorldPack() } });
    const out = `${folderOf(project.uuid)}/out/Content`;
    shell.files.file(`${out}/world_template/level.dat`, "w");

    const result = await store.getState().createProject("world");
    expect(result?.worldPack).toBeNull();
    expect(result?.dynamicWorldPack).not.toBeNull();
    expect(shell.files.text(`${out}/world_template/level.dat`)).toBe("w");
  });

  it("discards the project and its folder when the last part goes", async () => {
    const { store, shell, steps } = await opened();
    await store.getState().createProject("skin");
    const { uuid } = must(store.getState().project);
    store.getState().setImportedOrEditedProject(true);
    expect(await store.getState().createProject("skin")).toBeNull();
    expect(store.getState()).toMatchObject({ project: null, importedOrEditedProject: false });
    expect(shell.files.nodes.has(folderOf(uuid))).toBe(false);
    expect(steps.at(-1)).toBeNull();
  });

  it("applies quick successive choices in order", async () => {
    const { store } = await opened();
    const choices = [store.getState().createProject("world"), store.getState().createProject("skin")];
    await Promise.all(choices);
    expect(store.getState().project?.packType).toBe("world_skin");
  });

  it("deletes a texture pack's own folder, but nothing outside the staging folder", async () => {
    const { store, shell } = await opened();
    await store.getState().createProject("texture");
    await store.getState().createProject("skin");
    const { uuid } = must(store.getState().project);
    const sessions = `${APP_DATA}/Sessions/${SESSION_ID}/session.json`;
    for (const [filePath, deleted] of [
      ["../../../Sessions", null],
      ["Content/resource_packs/MyRP", `${folderOf(uuid)}/out/Content/resource_packs/MyRP`],
    ] as const) {
      if (deleted) shell.files.file(`${deleted}/manifest.json`, "{}");
      store.setState({
        project: {
          ...must(store.getState().project),
          texturePack: { ...createDefaultTexturePack(), filePath },
        },
      });
      await store.getState().createProject("texture");
      expect(shell.files.text(sessions)).toBeDefined();
      if (deleted) expect(shell.files.nodes.has(deleted)).toBe(false);
      await store.getState().createProject("texture");
    }
  });

  it("deletes no folder for a project whose uuid names none", async () => {
    const { store, shell } = await opened();
    await store.getState().createProject("skin");
    store.setState({ project: { ...must(store.getState().project), uuid: "../.." } });
    const before = shell.files.operations.filter((operation) => operation.startsWith("remove")).length;
    await store.getState().createProject("skin");
    expect(shell.files.operations.filter((operation) => operation.startsWith("remove"))).toHaveLength(before);
    expect(shell.files.nodes.has(`${APP_DATA}/Projects`)).toBe(true);
  });

  it("gives a new project its own copy of the default partner art", async () => {
    const { store } = await opened();
    const file = new File([new Uint8Array([1])], "defaultPartnerArt.jpg");
    const art = { url_blob_path: "blob:settings", file, path: "/a/defaultPartnerArt.jpg", virtual_path: "" };
    store.setState({ defaultPartnerArt: art });
    const project = await store.getState().createProject("skin");
    expect(project?.arts.partnerArt).not.toBe(art);
    expect(project?.arts.partnerArt?.path).toBe(art.path);
    must(must(project).arts.partnerArt).path = "changed by packaging";
    expect(store.getState().defaultPartnerArt?.path).toBe("/a/defaultPartnerArt.jpg");
  });

  it("logs the migration of the skin part before changing anything", async () => {
    const { store } = await opened();
    await store.getState().createProject("world");
    store.getState().logs.length = 0;
    await store.getState().createProject("skin");
    expect(store.getState().logs.map((line) => line.message)).toEqual([
      "[create] [createProject] → Creating Project [START]",
      "[create] [createProject] → Is Project Null:",
      "[migrating] [createProject] → Creating Skin Pack Directories [START]",
      "[migrating] [createProject] → Created Project Directory",
      "[migrating] [createProject] → Created Skin Pack Directory",
      "[DEBUG] [saving] [saveProject] → Saving Project | ",
    ]);
  });
});

describe("project actions", () => {
  it("publishes a new project record on a text change", async () => {
    const { store } = await opened();
    await store.getState().createProject("world");
    const before = store.getState().project;
    const listener = vi.fn();
    const unsubscribe = store.subscribe(listener);
    store.getState().updateTextName("WORLD", "Sky");
    unsubscribe();
    expect(store.getState().project).not.toBe(before);
    expect(store.getState().project?.worldPack?.world.texts[0].packName).toBe("Sky");
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("reads an image as a PNG-typed file, or gives null", async () => {
    const { store, shell } = await opened();
    shell.files.file("/pictures/photo.jpeg", "jpeg");
    const file = await store.getState().importImageFile("/pictures/photo.jpeg");
    expect([file?.name, file?.type, file?.size]).toEqual(["photo.jpeg", "image/png", 4]);
    expect(await store.getState().importImageFile("/pictures/missing.png")).toBeNull();
    expect(store.getState().logs.at(-1)?.message).toBe("[read] [importImageFile] → Error reading file");
  });

  it("starts fresh: folder gone, session emptied, settings kept", async () => {
    const { store, shell } = await opened();
    store.setState({ deleteProjectEveryTime: 9 });
    await store.getState().createProject("mashup");
    const { uuid } = must(store.getState().project);
    await store.getState().startFreshProject();
    await flushWrites();
    expect(store.getState()).toMatchObject({ project: null, outputLogs: [], deleteProjectEveryTime: 9 });
    expect(shell.files.nodes.has(folderOf(uuid))).toBe(false);
    const session = JSON.parse(must(shell.files.text(`${APP_DATA}/Sessions/${SESSION_ID}/session.json`)));
    expect(session.project).toBeNull();
  });

  it("merges pack fields only into parts that exist", async () => {
    const { store } = await opened();
    await store.getState().createProject("add_on");
    store.getState().updateResourcePackProps({ folderName: "RP" }, "ADDON");
    store.getState().updateResourcePackProps({ folderName: "TX" }, "TEXTURE_PACK");
    store.getState().updateBehaviorPackProps({ folderName: "BP" }, "ADDON");
    const project = must(store.getState().project);
    expect([project.addonPack?.resourcePack.folderName, project.addonPack?.behaviorPack.folderName]).toEqual([
      "RP",
      "BP",
    ]);
    expect(project.texturePack).toBeNull();
  });
});
