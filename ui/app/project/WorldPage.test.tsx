// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ModalProvider } from "@/components/modals/ModalProvider";
import en from "@/dictionaries/en.json";
import { useAppStore } from "@/store";
import { ImportType, PackType } from "@/model/enums";
import { applyPartChange, buildNewProject, planComposition } from "@/model/composition";
import { createPackAnalysis, emptyInitialAnalyzeResult } from "@/model/analysis";
import { migrateProjects } from "@/import/merge/migrateProjects";
import { createDefaultAddonPack } from "@/model/defaults";
import type { Project, WorldPack } from "@/model/types";
import { must } from "@/test/must";
import type { Messages } from "@/lib/translate";
import { checkMapFilesAndForms } from "@/packaging/checks/checks";
import { DynamicWorldPage, WorldPage } from "./WorldPage";

const UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const VERSIONS = [
  { value: "1.21.50", label: "1.21.50" },
  { value: "1.21.40", label: "1.21.40" },
];
const initial = useAppStore.getState();

function worldProject(type: PackType = PackType.WORLD, engine = [1, 21, 40], loaded = true): Project {
  const project = buildNewProject({ type, uuid: UUID, now: 0, partnerArt: null });
  const key = type === PackType.DYNAMIC_WORLD ? "dynamicWorldPack" : "worldPack";
  const pack = must(project[key]);
  pack.world.importType = loaded ? ImportType.FOLDER : ImportType.UNKNOWN;
  pack.world.manifest.header.uuid = "5d7c1e2a-9b3f-4c6d-8e1a-2b3c4d5e6f70";
  pack.world.manifest.header.base_game_version = engine;
  pack.world.texts[0] = { ...pack.world.texts[0], packName: "Castle", packDescription: "Stone" };
  const { behaviorPack } = createDefaultAddonPack();
  if (loaded) pack.behaviorPack = { ...behaviorPack, importType: ImportType.FOLDER };
  return project;
}

const saveAllData = vi.fn(async () => true);
const state = () => useAppStore.getState();
const world = () => must(state().project?.worldPack).world;

function renderPage(page: "world" | "dynamic" = "world") {
  const opened: string[] = [];
  const ImportDialog = ({ importType }: { importType: string }) => {
    opened.push(importType);
    return null;
  };
  render(
    <ModalProvider importDialog={ImportDialog}>
      {page === "world" ? <WorldPage /> : <DynamicWorldPage />}
    </ModalProvider>,
  );
  return { opened };
}

const type = (testId: string, value: string) =>
  fireEvent.change(screen.getByTestId(testId), { target: { value } });

beforeEach(() => {
  saveAllData.mockClear();
  useAppStore.setState(
    {
      ...initial,
      messages: en as Messages,
      isLanguageLoaded: true,
      minecraftVersions: VERSIONS,
      saveAllData,
    },
    true,
  );
});

describe("WorldPage", () => {
  it("shows nothing without a project or a world pack", () => {
    const { container } = render(<WorldPage />);
    expect(container.innerHTML).toBe("");
    useAppStore.setState({ project: worldProject(PackType.DYNAMIC_WORLD) });
    render(<WorldPage />);
    expect(screen.queryByTestId("page-world")).toBeNull();
  });

  it.each([
    ["world", PackType.WORLD, "WORLD"],
    ["dynamic", PackType.DYNAMIC_WORLD, "DYNAMIC_WORLD"],
  ] as const)(
    "the %s page shows the world, behaviour-pack and resource-pack cards",
    (page, packType, kind) => {
      useAppStore.setState({ project: worldProject(packType) });
      renderPage(page);
      const cards = [...must(screen.getByTestId(`page-${page}`)).children].map((card) =>
        card.getAttribute("data-testid"),
      );
      expect(cards).toEqual([`world-card-${kind}`, `bp-card-${kind}`, `rp-card-${kind}`]);
    },
  );

  it("brings a world on 1.16.0 up to date when it opens and saves it with the next edit", async () => {
    useAppStore.setState({ project: worldProject(PackType.WORLD, [1, 16, 0]) });
    renderPage();
    expect(world().manifest.header.base_game_version).toEqual([1, 21, 50]);
    expect(saveAllData).not.toHaveBeenCalled();
    expect((screen.getByTestId("world-card-engine") as HTMLInputElement).value).toBe("1.21.50");

    type("world-card-name", "Keep");
    await waitFor(() => expect(saveAllData).toHaveBeenCalledTimes(1));
    expect(world().texts[0].packName).toBe("Keep");
    // A world's name also names its packs.
    expect(getTexts(state().project?.worldPack?.behaviorPack)).toBe("Keep Behavior Pack");
  });

  it("with no game versions brings nothing up to date and still saves an edit", async () => {
    useAppStore.setState({ project: worldProject(PackType.WORLD, [1, 16, 0]), minecraftVersions: [] });
    renderPage();
    type("world-card-description", "Made by me");
    await waitFor(() => expect(saveAllData).toHaveBeenCalledTimes(1));
    expect(world().manifest.header.base_game_version).toEqual([1, 16, 0]);
    expect(world().texts[0].packDescription).toBe("Made by me");
  });

  it("stores the typed version as numbers and warns about an engine version not in the list", async () => {
    useAppStore.setState({ project: worldProject() });
    renderPage();
    type("world-card-version", "1.2.");
    expect(checkMapFilesAndForms(state().project?.worldPack)).toMatchObject({
      message: "pack.errors.partNeedsValidVersion",
      type: "common.worldPack",
    });
    expect((screen.getByTestId("world-card-version") as HTMLInputElement).value).toBe("1.2.");

    const card = within(screen.getByTestId("world-card-WORLD"));
    expect(card.queryByRole("alert")).toBeNull();
    type("world-card-engine", "1.21");
    expect(world().manifest.header.base_game_version).toEqual([1, 21]);
    expect(card.getByRole("alert").textContent).toBe("Invalid version number");
    type("world-card-engine", "1.21.0");
    expect(card.getByRole("alert").textContent).toBe("Not a valid Minecraft version in the list");
    // The behaviour pack's empty engine version is no version either.
    expect(within(screen.getByTestId("bp-card-WORLD")).getByRole("alert").textContent).toBe(
      "Invalid version number",
    );
    await waitFor(() => expect(saveAllData).toHaveBeenCalled());
  });

  it("shows a world that is not loaded empty and disabled, and offers to load it", () => {
    useAppStore.setState({ project: worldProject(PackType.WORLD, [1, 21, 40], false) });
    const { opened } = renderPage();
    const card = screen.getByTestId("world-card-WORLD");
    expect(card.getAttribute("data-loaded")).toBe("false");
    expect(card.className).toContain("bg-cold-gray");
    const name = screen.getByTestId("world-card-name") as HTMLInputElement;
    expect([name.disabled, name.value]).toEqual([true, ""]);
    expect((screen.getByTestId("world-card-engine") as HTMLInputElement).disabled).toBe(true);
    fireEvent.click(screen.getByTestId("world-card-load"));
    expect(opened).toEqual(["WORLD"]);
  });

  it("Delete World Pack empties the world, its packs and icons, and the button then offers Load", async () => {
    const project = worldProject();
    project.arts.worldIcon = { url_blob_path: "", file: null, path: "", virtual_path: "asset://w" };
    useAppStore.setState({ project });
    renderPage();
    const button = screen.getByTestId("world-card-load");
    expect(button.textContent).toBe("Delete World Pack");
    await act(async () => void fireEvent.click(button));
    await waitFor(() => expect(button.textContent).toBe("Load World Pack"));
    const pack = must(state().project?.worldPack) as Partial<WorldPack>;
    expect([pack.world, pack.behaviorPack, pack.resourcePack]).toEqual([undefined, undefined, undefined]);
    expect(state().project?.arts.worldIcon).toBeNull();
  });

  it("keeps a dynamic world its own when a world pack lies beside it", async () => {
    const project = worldProject(PackType.DYNAMIC_WORLD, [1, 16, 0]);
    project.worldPack = must(worldProject(PackType.WORLD, [1, 20, 0]).worldPack);
    useAppStore.setState({ project });
    renderPage("dynamic");
    const dynamic = () => must(state().project?.dynamicWorldPack);
    expect(dynamic().world.manifest.header.base_game_version).toEqual([1, 21, 50]);
    type("world-card-description", "Locked");
    await waitFor(() => expect(saveAllData).toHaveBeenCalledTimes(1));
    expect(dynamic().world.manifest.header.allow_random_seed).toBe(true);
    expect(dynamic().world.texts[0].packDescription).toBe("Locked");
    expect(world().manifest.header.base_game_version).toEqual([1, 20, 0]);
  });

  it("the behaviour-pack card of a dynamic world loads through the world import", () => {
    const project = worldProject(PackType.DYNAMIC_WORLD);
    delete must(project.dynamicWorldPack).behaviorPack;
    useAppStore.setState({ project });
    const { opened } = renderPage("dynamic");
    const button = screen.getByTestId("bp-card-load");
    expect(button.textContent).toBe("Load Behavior Pack");
    fireEvent.click(button);
    expect(opened).toEqual(["WORLD"]);
  });
});

/** The home page's tiles Dynamic World, then Mashup: a dynamic world, a skin pack and a texture pack, no world. */
function dynamicMashup(): Project {
  const project = buildNewProject({ type: PackType.DYNAMIC_WORLD, uuid: UUID, now: 0, partnerArt: null });
  const plan = planComposition(project, PackType.MASHUP);
  if (plan.kind !== "add") throw new Error(`composed as ${plan.kind}`);
  return applyPartChange(project, plan);
}

/** A dynamic world as the home page's Import reads it, with its own behaviour pack. */
function importedDynamicWorld(): Project {
  const imported = worldProject(PackType.DYNAMIC_WORLD);
  const world = must(imported.dynamicWorldPack).world;
  world.texts[0] = { ...world.texts[0], packName: "Drift Isles", packDescription: "Isles" };
  imported.packAnalysis = {
    ...createPackAnalysis(emptyInitialAnalyzeResult(), {
      fileOrFolderPath: "/d/Drift Isles",
      isFolder: true,
      defaultPackName: "Drift Isles",
    }),
    isDynamicWorldPack: true,
    hasBehaviorPack: true,
  };
  return imported;
}

describe("WorldPage of a mash-up on a dynamic world", () => {
  it("edits the dynamic world the home page's Import merged in, and Delete leaves it loadable", async () => {
    const open = dynamicMashup();
    expect([open.packType, open.worldPack]).toEqual([PackType.MASHUP, null]);
    useAppStore.setState({ project: open });
    const { opened } = renderPage();
    const cards = () =>
      [...screen.getByTestId("page-world").children].map((card) => [
        card.getAttribute("data-testid"),
        card.getAttribute("data-loaded"),
      ]);
    expect(cards()).toEqual([
      ["world-card-DYNAMIC_WORLD", "false"],
      ["bp-card-DYNAMIC_WORLD", "false"],
      ["rp-card-DYNAMIC_WORLD", "false"],
    ]);
    fireEvent.click(screen.getByTestId("world-card-load"));
    expect(opened).toEqual(["WORLD"]);

    const migration = migrateProjects(open, importedDynamicWorld(), "NORMAL");
    expect(migration.refused).toBeNull();
    expect([migration.project.packType, migration.project.worldPack]).toEqual([PackType.MASHUP, null]);
    act(() => useAppStore.setState({ project: migration.project }));
    expect(cards()).toEqual([
      ["world-card-DYNAMIC_WORLD", "true"],
      ["bp-card-DYNAMIC_WORLD", "true"],
      ["rp-card-DYNAMIC_WORLD", "false"],
    ]);
    expect((screen.getByTestId("world-card-name") as HTMLInputElement).value).toBe("Drift Isles");

    type("world-card-name", "Drift Keep");
    await waitFor(() => expect(saveAllData).toHaveBeenCalledTimes(1));
    const dynamic = () => must(state().project?.dynamicWorldPack);
    expect(dynamic().world.texts[0].packName).toBe("Drift Keep");
    expect(getTexts(dynamic().behaviorPack)).toBe("Drift Keep Behavior Pack");
    expect(dynamic().world.manifest.header.allow_random_seed).toBe(true);
    expect(state().project?.worldPack).toBeNull();

    const button = screen.getByTestId("world-card-load");
    await act(async () => void fireEvent.click(button));
    await waitFor(() => expect(button.textContent).toBe("Load World Pack"));
    expect(state().project).toMatchObject({ packType: PackType.MASHUP, worldPack: null });
    expect((dynamic() as Partial<WorldPack>).world).toBeUndefined();
    expect(screen.getByTestId("world-card-DYNAMIC_WORLD")).toBeTruthy();
  });
});

function getTexts(part: { texts: { packName: string }[] } | undefined): string | undefined {
  return part?.texts[0]?.packName;
}
