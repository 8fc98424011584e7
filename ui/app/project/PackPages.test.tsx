// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { ModalProvider } from "@/components/modals/ModalProvider";
import en from "@/dictionaries/en.json";
import { useAppStore } from "@/store";
import { ImportType, PackType } from "@/model/enums";
import { buildNewProject } from "@/model/composition";
import type { AddonPack, PackPart, Project } from "@/model/types";
import { must } from "@/test/must";
import type { Messages } from "@/lib/translate";
import { AddonPage } from "./AddonPage";
import { checkTextureFilesAndForms } from "@/packaging/checks/checks";
import { TexturePackPage } from "./TexturePackPage";

const UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const initial = useAppStore.getState();
const saveAllData = vi.fn(async () => true);
const state = () => useAppStore.getState();

const file = () => new File(["zip"], "pack.mcpack");

function addonProject(withResourcePack = true): Project {
  const project = buildNewProject({ type: PackType.ADD_ON, uuid: UUID, now: 0, partnerArt: null });
  const addon = must(project.addonPack);
  const loaded = (part: PackPart): PackPart => ({ ...part, importType: ImportType.FILE, file: file() });
  const next: Partial<AddonPack> = { behaviorPack: loaded(addon.behaviorPack) };
  if (withResourcePack) {
    const resourcePack = loaded(addon.resourcePack);
    resourcePack.manifest = { ...resourcePack.manifest, capabilities: ["raytraced"] };
    next.resourcePack = resourcePack;
  }
  project.addonPack = next as AddonPack;
  return project;
}

function texturePackProject(importType: ImportType = ImportType.FILE): Project {
  const project = buildNewProject({ type: PackType.TEXTURE_PACK, uuid: UUID, now: 0, partnerArt: null });
  const pack = must(project.texturePack);
  pack.importType = importType;
  pack.manifest.header.version = [1, 0, 3];
  pack.texts = [
    { packTextLanguage: "de_DE.lang", packName: "Blöcke", packDescription: "", translations: [] },
    { packTextLanguage: "en_US.lang", packName: "Blocks", packDescription: "Sharp", translations: [] },
  ];
  return project;
}

function renderWithModals(page: React.ReactNode) {
  const opened: string[] = [];
  const ImportDialog = ({ importType }: { importType: string }) => {
    opened.push(importType);
    return null;
  };
  render(<ModalProvider importDialog={ImportDialog}>{page}</ModalProvider>);
  return { opened };
}

const type = (testId: string, value: string) =>
  fireEvent.change(screen.getByTestId(testId), { target: { value } });
const value = (testId: string) => (screen.getByTestId(testId) as HTMLInputElement).value;

beforeEach(() => {
  saveAllData.mockClear();
  useAppStore.setState(
    {
      ...initial,
      messages: en as Messages,
      isLanguageLoaded: true,
      minecraftVersions: [{ value: "1.21.50", label: "1.21.50" }],
      saveAllData,
    },
    true,
  );
});

describe("AddonPage", () => {
  it("shows the two add-on cards; an empty engine version warns", () => {
    useAppStore.setState({ project: addonProject() });
    renderWithModals(<AddonPage />);
    const cards = [...screen.getByTestId("page-addon").children].map((card) =>
      card.getAttribute("data-testid"),
    );
    expect(cards).toEqual(["bp-card-ADDON", "rp-card-ADDON"]);
    const bp = within(screen.getByTestId("bp-card-ADDON"));
    expect(bp.getByTestId("bp-card-engine-danger")).toBeTruthy();
    expect(bp.getByRole("alert").textContent).toBe("Invalid version number");
  });

  it("saves a behaviour-pack edit and leaves a missing resource pack missing, still offering Load", async () => {
    useAppStore.setState({ project: addonProject(false) });
    const { opened } = renderWithModals(<AddonPage />);
    type("bp-card-name", "Mobs");
    type("bp-card-version", "2.0.1");
    await waitFor(() => expect(saveAllData).toHaveBeenCalled());
    const addon = must(state().project?.addonPack);
    expect(addon.behaviorPack.texts[0].packName).toBe("Mobs");
    expect(addon.behaviorPack.manifest.header.version).toEqual([2, 0, 1]);
    expect("resourcePack" in addon).toBe(false);
    fireEvent.click(screen.getByTestId("rp-card-load"));
    expect(screen.getByTestId("rp-card-load").textContent).toBe("Load Resource Pack");
    expect(opened).toEqual(["ADDON"]);
  });

  it("the VV? box replaces other capabilities with pbr and unticking removes the key", async () => {
    useAppStore.setState({ project: addonProject() });
    renderWithModals(<AddonPage />);
    const box = screen.getByTestId("rp-card-pbr");
    expect(box.getAttribute("aria-checked")).toBe("false");
    fireEvent.click(box);
    const manifest = () => must(state().project?.addonPack).resourcePack.manifest;
    expect(manifest().capabilities).toEqual(["pbr"]);
    fireEvent.click(box);
    expect("capabilities" in manifest()).toBe(false);
    expect(JSON.stringify(manifest())).not.toContain("capabilities");
    await waitFor(() => expect(saveAllData).toHaveBeenCalled());
  });

  it("Delete Behavior Pack resets the add-on's behaviour pack", async () => {
    useAppStore.setState({ project: addonProject() });
    renderWithModals(<AddonPage />);
    const button = screen.getByTestId("bp-card-load");
    expect(button.textContent).toBe("Delete Behavior Pack");
    await act(async () => void fireEvent.click(button));
    await waitFor(() => expect(button.textContent).toBe("Load Behavior Pack"));
  });
});

describe("TexturePackPage", () => {
  it("shows nothing without a texture pack", () => {
    useAppStore.setState({ project: addonProject() });
    const { container } = render(<TexturePackPage />);
    expect(container.innerHTML).toBe("");
  });

  it("counts a file import without its file as loaded and fills the form from the default text", () => {
    useAppStore.setState({ project: texturePackProject() });
    renderWithModals(<TexturePackPage />);
    expect(screen.getByTestId("page-texture-pack").getAttribute("data-loaded")).toBe("true");
    expect(screen.getByTestId("texture-load").textContent).toBe("Delete Texture Pack");
    expect([value("texture-name"), value("texture-version"), value("texture-description")]).toEqual([
      "Blocks",
      "1.0.3",
      "Sharp",
    ]);
  });

  it("names every language text, sets the version and saves nothing itself", () => {
    useAppStore.setState({ project: texturePackProject() });
    renderWithModals(<TexturePackPage />);
    type("texture-name", "Crisp");
    type("texture-version", "1.2.");
    type("texture-description", "Clean");
    const pack = must(state().project?.texturePack);
    expect(pack.texts.map((text) => text.packName)).toEqual(["Crisp", "Crisp"]);
    expect(pack.texts.map((text) => text.packDescription)).toEqual(["Clean", "Clean"]);
    // "1.2." is no version: the check says so before any writer could write it.
    expect(checkTextureFilesAndForms(pack)).toMatchObject({
      message: "pack.errors.resourcePackNeedsVersion",
    });
    // The form keeps what was typed rather than the stored list.
    expect(value("texture-version")).toBe("1.2.");
    expect(saveAllData).not.toHaveBeenCalled();
  });

  it("offers to load a texture pack made here, and refills the form after a reset", async () => {
    useAppStore.setState({ project: texturePackProject() });
    renderWithModals(<TexturePackPage />);
    await act(async () => void fireEvent.click(screen.getByTestId("texture-load")));
    await waitFor(() => expect(screen.getByTestId("texture-load").textContent).toBe("Load Texture Pack"));
    expect([value("texture-name"), value("texture-version")]).toEqual(["", ""]);
    expect((screen.getByTestId("texture-name") as HTMLInputElement).disabled).toBe(true);
    expect(state().project?.texturePack?.importType).toBe(ImportType.UNKNOWN);
  });

  it("opens the texture import when the pack is not loaded", () => {
    useAppStore.setState({ project: texturePackProject(ImportType.UNKNOWN) });
    const { opened } = renderWithModals(<TexturePackPage />);
    fireEvent.click(screen.getByTestId("texture-load"));
    expect(opened).toEqual(["TEXTURE"]);
  });
});
