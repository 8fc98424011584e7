// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import en from "@/dictionaries/en.json";
import { ModalProvider } from "@/components/modals/ModalProvider";
import { modalsProbe } from "@/components/modals/modalsProbe";
import { toast } from "@/components/ui/toaster";
import { TooltipProvider } from "@/components/ui/tooltip";
import type { ImportModalType } from "@/import/types";
import { openArchive, zipOf } from "@/import/testArchive";
import { useAppStore } from "@/store";
import { ImportStatus, PackType } from "@/model/enums";
import { defaultImportState, type ImportState } from "@/store/importSlice";
import type { ImportResult } from "@/store/importSlice";
import { RunError } from "@/lib/error/RunError";
import { buildNewProject } from "@/model/composition";
import { createDefaultSettings } from "@/model/defaults";
import { connectStoreShell } from "@/lib/ports";
import { fakeShell } from "@/lib/testing/fakeShell";
import type { Messages } from "@/lib/translate";
import { ImportModal, PROJECT_FOUND_TOAST_ID } from "./ImportModal";

const manifest = (type: string) => JSON.stringify({ header: { name: "P" }, modules: [{ type }] });

/** Archives as entry name → content, analysed by the real analysis. */
const SKIN_AND_ART = {
  "Content/skin_pack/manifest.json": manifest("skin_pack"),
  "Content/skin_pack/skins.json": "{}",
  "Content/skin_pack/steve.png": "",
  "Content/skin_pack/texts/en_US.lang": "",
  "Marketing Art/Pack_MarketingKeyArt.jpg": "",
};
const WORLD_WITH_PACKS = {
  "Content/world_template/manifest.json": manifest("world_template"),
  "Content/world_template/levelname.txt": "World",
  "Content/world_template/level.dat": "",
  "Content/world_template/behavior_packs/bp/manifest.json": manifest("data"),
  "Content/world_template/resource_packs/rp/manifest.json": manifest("resources"),
};
/** A resource pack on its own, as one ".mcpack" holds it: a texture pack to the analysis. */
const LONE_RP = {
  "manifest.json": manifest("resources"),
  "pack_icon.png": "",
  "textures/blocks/stone.png": "",
};

const PATH = "/home/u/Pack.zip";

async function analyse(entries: Record<string, string>, type: ImportModalType) {
  const archive = await openArchive(zipOf(entries), PATH);
  return useAppStore.getState().analyzePackFile({ isFolder: false, archive, filePath: PATH }, type);
}

/** `openFileOrFolder` as the picker answers it: this archive is chosen and analysed. */
function picks(entries: Record<string, string>) {
  return vi.fn(async (type: ImportModalType) => {
    await analyse(entries, type);
    return true;
  });
}

const success: ImportResult = { packAnalysis: null, initialAnalyzeResult: null, error: null };

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function renderDialog(type: ImportModalType, route = "/") {
  const { Probe, modals } = modalsProbe();
  render(
    <MemoryRouter initialEntries={[route]}>
      <TooltipProvider>
        <ModalProvider importDialog={ImportModal}>
          <Probe />
          <Where />
        </ModalProvider>
      </TooltipProvider>
    </MemoryRouter>,
  );
  act(() => modals().openImportModal(type));
  return modals;
}

const dialog = () => screen.queryByTestId("import-dialog");
const openDialog = () => screen.getByTestId("import-dialog");
const importState = (): ImportState => useAppStore.getState().importState;
const rows = () => screen.queryAllByTestId(/^import-item-/).map((row) => row.dataset.testid);
const button = (id: string) => screen.getByTestId(id) as HTMLButtonElement;
const switchOf = (key: string) => screen.getByTestId(`import-switch-${key}`);

async function pickFile(entries: Record<string, string>) {
  useAppStore.setState({ openFileOrFolder: picks(entries) });
  fireEvent.click(button("open-file-button"));
  await screen.findByTestId("import-analysis");
}

beforeEach(() => {
  connectStoreShell(fakeShell());
  useAppStore.setState({
    ...createDefaultSettings(),
    messages: en as Messages,
    isLanguageLoaded: true,
    project: null,
    importState: defaultImportState(),
  });
});
afterEach(() => vi.restoreAllMocks());

describe("ImportModal", () => {
  it.each([
    ["NORMAL", SKIN_AND_ART, ["import-item-skinPack", "import-item-arts"], null],
    [
      "NORMAL",
      WORLD_WITH_PACKS,
      ["import-item-worldPack", "import-item-behaviorPack", "import-item-resourcePack"],
      null,
    ],
    ["WORLD", SKIN_AND_ART, [], "No compatible content found in the selected file/folder."],
    ["ADDON", WORLD_WITH_PACKS, ["import-item-behaviorPack", "import-item-resourcePack"], null],
    ["TEXTURE", WORLD_WITH_PACKS, [], "No compatible content found in the selected file/folder."],
    ["SKIN", SKIN_AND_ART, [], "No specific items applicable for this import type."],
    ["DYNAMIC_WORLD", WORLD_WITH_PACKS, [], "No specific items applicable for this import type."],
    // A lone resource pack is the world's or the add-on's resource pack to their dialogs.
    ["WORLD", LONE_RP, ["import-item-resourcePack"], null],
    ["ADDON", LONE_RP, ["import-item-resourcePack"], null],
    ["NORMAL", LONE_RP, ["import-item-texturePack"], null],
  ] as const)("type %s lists the found parts it offers", async (type, entries, expected, line) => {
    renderDialog(type);
    expect(screen.getByTestId("import-info").textContent).toBe(en.pack.import.info[infoOf(type)]);
    expect(button("import-button").disabled).toBe(true);
    await pickFile(entries);

    expect(rows()).toEqual(expected);
    // Each row offered is one the import takes.
    for (const row of expected)
      expect(switchOf(row.slice("import-item-".length)).getAttribute("aria-checked")).toBe("true");
    const panel = screen.getByTestId("import-analysis");
    if (line) expect(within(panel).getByText(line)).toBeTruthy();
    else expect(within(panel).queryByText(en.pack.import.noCompatibleContentFound)).toBeNull();
    // Every world in the table is read: none gets the line on world files read as no world.
    expect(screen.queryByTestId("import-world-not-read")).toBeNull();
    expect(screen.getByTestId("import-selected").textContent).toBe(`Selected: ${PATH}`);
    // The button follows the flags, not the rows: a world seen by the texture dialog stays importable.
    expect(button("import-button").disabled).toBe(false);
  });

  it("says why packs beside world files read as nothing when no world is read from those files", async () => {
    const unread = {
      "world_template/manifest.json": manifest("unknown_module"),
      "world_template/level.dat": "",
      "behaviors/manifest.json": manifest("data"),
      "resources/manifest.json": manifest("resources"),
    };
    renderDialog("NORMAL");
    await pickFile(unread);
    expect(rows()).toEqual([]);
    expect(screen.getByTestId("import-world-not-read").textContent).toBe(en.pack.import.worldNotRead);
  });

  it("binds the switches to the flags and lets only the art be switched off", async () => {
    renderDialog("NORMAL");
    await pickFile(SKIN_AND_ART);
    const skin = switchOf("skinPack");
    const arts = switchOf("arts");
    expect(skin.getAttribute("aria-checked")).toBe("true");
    expect(skin.hasAttribute("disabled")).toBe(true);
    expect(arts.hasAttribute("disabled")).toBe(false);

    fireEvent.click(arts);
    expect(importState().importFlags.arts).toBe(false);
    expect(arts.getAttribute("aria-checked")).toBe("false");
    // No status badges before an import.
    expect(screen.queryAllByTestId("import-status")).toHaveLength(0);

    act(() => useAppStore.getState().setImportFlags({ skinPack: false }));
    expect(button("import-button").disabled).toBe(true);
  });

  it("shows each part's progress while importing, then closes, resets and goes to the art page", async () => {
    renderDialog("NORMAL");
    await pickFile(SKIN_AND_ART);
    let finish: (result: ImportResult) => void = () => undefined;
    const importPack = vi.fn(() => {
      const { setImportValue, setImportStatus } = useAppStore.getState();
      setImportValue("importing", true);
      setImportStatus("skinPack", ImportStatus.IMPORTED);
      setImportStatus("marketingArts", ImportStatus.IMPORTING);
      setImportStatus("storeArts", ImportStatus.ERROR_WHILE_IMPORTING);
      return new Promise<ImportResult>((resolve) => (finish = resolve));
    });
    useAppStore.setState({ importPack });

    fireEvent.click(button("import-button"));
    expect(importPack).toHaveBeenCalledWith("NORMAL");
    await screen.findByText("Importing content");
    const status = (key: string) =>
      within(screen.getByTestId(`import-item-${key}`)).getByTestId("import-status").dataset.status;
    expect(status("skinPack")).toBe(String(ImportStatus.IMPORTED));
    // The art row shows the further of the marketing and store art.
    expect(status("arts")).toBe(String(ImportStatus.ERROR_WHILE_IMPORTING));
    for (const id of ["open-file-button", "open-folder-button", "reset-pack-button", "import-button"]) {
      expect(button(id).disabled).toBe(true);
    }
    expect(switchOf("arts").hasAttribute("disabled")).toBe(true);

    await act(async () => finish(success));
    expect(dialog()).toBeNull();
    expect(importState()).toEqual(defaultImportState());
    expect(screen.getByTestId("where").textContent).toBe("/project/art/");
  });

  it("stays on an editor page after an import", async () => {
    renderDialog("TEXTURE", "/project/texture-pack/");
    await pickFile({ "rp/manifest.json": manifest("resources"), "rp/textures/a.png": "" });
    useAppStore.setState({ importPack: vi.fn(async () => success) });
    fireEvent.click(button("import-button"));
    await waitFor(() => expect(dialog()).toBeNull());
    expect(screen.getByTestId("where").textContent).toBe("/project/texture-pack/");
  });

  it("shows a failed import as an error toast and stays open", async () => {
    const errors = vi.spyOn(toast, "error");
    renderDialog("NORMAL");
    await pickFile(SKIN_AND_ART);
    useAppStore.setState({
      importPack: vi.fn(async () => ({
        ...success,
        error: new RunError("failed", { userMessage: "Skin pack failed" }),
      })),
    });
    fireEvent.click(button("import-button"));
    await waitFor(() => expect(errors).toHaveBeenCalledWith("Skin pack failed"));
    expect(dialog()).not.toBeNull();
    expect(importState().packFilePath).toBe(PATH);
  });

  it("leaves the dialog as it was when the source can't be opened", async () => {
    const addError = vi.fn();
    useAppStore.setState({ addError, openFileOrFolder: vi.fn().mockRejectedValue(new Error("not a zip")) });
    renderDialog("NORMAL");
    fireEvent.click(button("open-file-button"));
    await waitFor(() => expect(addError).toHaveBeenCalled());
    expect(dialog()).not.toBeNull();
    expect(screen.queryByTestId("import-analysis")).toBeNull();
  });

  it("shows that it reads the source from the pick until the analysis ends", async () => {
    let finish = (_importable: boolean) => {};
    const openFileOrFolder = vi.fn(
      (_type: ImportModalType, _folder: boolean, onPicked?: (path: string) => void) =>
        new Promise<boolean>((resolve) => {
          onPicked?.(PATH);
          finish = resolve;
        }),
    );
    useAppStore.setState({ openFileOrFolder });
    renderDialog("NORMAL");
    expect(screen.queryByTestId("import-analysing")).toBeNull();
    fireEvent.click(button("open-folder-button"));
    await waitFor(() =>
      expect(screen.getByTestId("import-analysing").textContent).toBe(en.pack.import.analysing),
    );
    expect(button("open-file-button")).toHaveProperty("disabled", true);
    await act(async () => finish(false));
    expect(screen.queryByTestId("import-analysing")).toBeNull();
    expect(button("open-file-button")).toHaveProperty("disabled", false);
  });

  it("imports at once after the pick when automatic import is on", async () => {
    const importPack = vi.fn(async () => success);
    useAppStore.setState({
      autoImportFile: true,
      project: buildNewProject({ type: PackType.SKIN, uuid: "p", now: 0, partnerArt: null }),
      importPack,
    });
    renderDialog("NORMAL");
    await pickFile(SKIN_AND_ART);
    await waitFor(() => expect(dialog()).toBeNull());
    expect(importPack).toHaveBeenCalledTimes(1);
  });

  it("with a project open, warns on the next press and imports on the one after", async () => {
    const warnings = vi.spyOn(toast, "warning");
    const importPack = vi.fn(async () => success);
    useAppStore.setState({
      project: buildNewProject({ type: PackType.SKIN, uuid: "p", now: 0, partnerArt: null }),
      importPack,
    });
    const modals = renderDialog("NORMAL");
    await pickFile(SKIN_AND_ART);

    fireEvent.click(button("open-folder-button"));
    await waitFor(() => expect(dialog()).toBeNull());
    expect(warnings).toHaveBeenCalledWith("A project was found. Do you want to import a new one?", {
      id: PROJECT_FOUND_TOAST_ID,
    });
    expect(importState()).toMatchObject({ acceptedImport: true, packFilePath: PATH });

    act(() => modals().openImportModal("NORMAL"));
    expect(rows()).toEqual(["import-item-skinPack", "import-item-arts"]);
    fireEvent.click(button("open-file-button"));
    await waitFor(() => expect(dialog()).toBeNull());
    expect(importPack).toHaveBeenCalledTimes(1);
  });

  it("resets on its cross and on Escape but keeps the state when closed from elsewhere", async () => {
    const modals = renderDialog("NORMAL");
    await pickFile(SKIN_AND_ART);
    act(() => modals().closeImportModal());
    expect(dialog()).toBeNull();
    expect(importState().packFilePath).toBe(PATH);

    act(() => modals().openImportModal("NORMAL"));
    const dismiss = vi.spyOn(toast, "dismiss");
    act(() => void toast.warning("Situation", { id: "some-situation" }));
    fireEvent.click(within(openDialog()).getByRole("button", { name: "Close" }));
    expect(dialog()).toBeNull();
    expect(importState()).toEqual(defaultImportState());
    expect(dismiss).toHaveBeenCalledWith("some-situation");

    act(() => modals().openImportModal("NORMAL"));
    await pickFile(SKIN_AND_ART);
    fireEvent.keyDown(openDialog(), { key: "Escape" });
    expect(dialog()).toBeNull();
    expect(importState().packFilePath).toBeNull();
  });

  it("reset discards the open project and the choice and dismisses every toast", async () => {
    const createProject = vi.fn(async () => null);
    const dismiss = vi.spyOn(toast, "dismiss");
    useAppStore.setState({ createProject });
    renderDialog("NORMAL");
    expect(button("reset-pack-button").disabled).toBe(true);
    await pickFile(SKIN_AND_ART);

    fireEvent.click(button("reset-pack-button"));
    await waitFor(() => expect(importState().packFilePath).toBeNull());
    expect(createProject).toHaveBeenCalledWith(null);
    expect(dismiss).toHaveBeenCalledWith();
    expect(dialog()).not.toBeNull();
    expect(screen.queryByTestId("import-selected")).toBeNull();
  });

  it("names what the reset does and asks before it discards a project with parts", async () => {
    const createProject = vi.fn(async () => null);
    useAppStore.setState({
      createProject,
      project: buildNewProject({ type: PackType.SKIN, uuid: "p", now: 0, partnerArt: null }),
    });
    renderDialog("NORMAL");
    await pickFile(SKIN_AND_ART);
    expect(button("reset-pack-button").getAttribute("aria-label")).toBe(en.pack.import.resetTooltip);

    fireEvent.click(button("reset-pack-button"));
    const confirm = await screen.findByTestId("confirm-modal");
    expect(within(confirm).getByText(en.pack.import.resetConfirm.description)).toBeTruthy();
    fireEvent.click(within(confirm).getByTestId("confirm-modal-close"));
    await waitFor(() => expect(screen.queryByTestId("confirm-modal")).toBeNull());
    expect(createProject).not.toHaveBeenCalled();
    expect(importState().packFilePath).toBe(PATH);
    expect(dialog()).not.toBeNull();

    fireEvent.click(button("reset-pack-button"));
    fireEvent.click(within(await screen.findByTestId("confirm-modal")).getByTestId("confirm-modal-confirm"));
    await waitFor(() => expect(importState().packFilePath).toBeNull());
    expect(createProject).toHaveBeenCalledWith(null);
    expect(dialog()).not.toBeNull();
  });
});

function infoOf(type: ImportModalType): keyof typeof en.pack.import.info {
  return type === "DYNAMIC_WORLD"
    ? "dynamic_world"
    : (type.toLowerCase() as keyof typeof en.pack.import.info);
}
