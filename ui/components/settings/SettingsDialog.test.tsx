// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import en from "@/dictionaries/en.json";
import { ModalProvider } from "@/components/modals/ModalProvider";
import { useModals, type ModalsContextValue } from "@/components/modals/modalContext";
import { useAppStore } from "@/store";
import { PackType } from "@/model/enums";
import { buildNewProject } from "@/model/composition";
import { createDefaultSettings, createDefaultWorldPack } from "@/model/defaults";
import type { Art } from "@/model/types";
import { connectStoreShell, connectUpdates } from "@/lib/ports";
import { APP_DATA, fakeShell, type FakeShell } from "@/lib/testing/fakeShell";
import type { Messages } from "@/lib/translate";
import { SettingsDialog } from "./SettingsDialog";
// Loaded up front, so that the dialog's lazily loaded changelog tab answers at once.
import "./ChangelogView";

const SETTINGS = `${APP_DATA}/settings.json`;
const PROJECT_ID = "0b6f4a8e-2c1d-4e5f-9a7b-3c2d1e0f9a8b";

let shell: FakeShell;

beforeAll(() => {
  // Radix Select measures and captures the pointer; jsdom has neither.
  Element.prototype.scrollIntoView ??= () => undefined;
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => undefined;
});

beforeEach(() => {
  shell = fakeShell({ get_bedrock_windows_versions: () => ({ stable: "1.21.0", versions: ["1.21.0"] }) });
  connectStoreShell(shell);
  // The manual update check follows the game-version search; no update here.
  connectUpdates({ check: async () => null });
  useAppStore.setState({
    ...createDefaultSettings(),
    messages: en as Messages,
    isLanguageLoaded: true,
    project: null,
    sessionUUID: "5e55a0aa-1111-4222-8333-944445555666",
  });
});
afterEach(() => vi.restoreAllMocks());

function openDialog() {
  const handle: { current: ModalsContextValue | null } = { current: null };
  function Capture() {
    handle.current = useModals();
    return null;
  }
  render(
    <MemoryRouter>
      <ModalProvider settingsDialog={SettingsDialog}>
        <Capture />
      </ModalProvider>
    </MemoryRouter>,
  );
  act(() => handle.current?.openSettingsModal());
  return handle;
}

const tab = (name: string) => screen.getByRole("tab", { name });

function choose(trigger: HTMLElement, option: string) {
  fireEvent.keyDown(trigger, { key: "Enter" });
  fireEvent.click(screen.getByRole("option", { name: option }));
}

describe("SettingsDialog", () => {
  it("opens on General, switches tabs and closes by its cross", async () => {
    const modals = openDialog();
    expect(tab("General").getAttribute("aria-selected")).toBe("true");
    expect(screen.getByTestId("settings-general")).toBeTruthy();

    fireEvent.click(tab("Project"));
    expect(screen.getByTestId("settings-project")).toBeTruthy();
    expect(screen.queryByTestId("settings-general")).toBeNull();
    fireEvent.click(tab("Changelog"));
    expect(
      await within(screen.getByTestId("settings-dialog")).findByRole("heading", { name: "Changelog" }),
    ).toBeTruthy();

    // The footer shows the session id up to its first hyphen.
    expect(screen.getByText("5e55a0aa").tagName).toBe("B");
    fireEvent.click(screen.getAllByRole("button", { name: "Close" })[0]);
    expect(modals.current?.isSettingsModalOpen).toBe(false);
    expect(screen.queryByTestId("settings-dialog")).toBeNull();
  });

  it("saves a changed switch at once, with no Save button", async () => {
    openDialog();
    fireEvent.click(screen.getByTestId("debug-mode"));
    expect(useAppStore.getState().debug).toBe(true);
    await waitFor(() => expect(shell.files.text(SETTINGS)).toContain('"debug":true'));
    expect(screen.queryByRole("button", { name: /^save$/i })).toBeNull();
  });

  it("shows a purge age that is no preset as Custom with its number", () => {
    openDialog();
    const select = screen.getByTestId("purge-days-select");
    expect(select.textContent).toBe("Custom");
    expect((screen.getByTestId("purge-days-custom") as HTMLInputElement).value).toBe("5");
  });

  it("takes a preset at once and hides the number field", async () => {
    openDialog();
    choose(screen.getByTestId("purge-days-select"), "7 Days");
    expect(useAppStore.getState().deleteProjectEveryTime).toBe(7);
    expect(screen.getByTestId("purge-days-select").textContent).toBe("7 Days");
    expect(screen.queryByTestId("purge-days-custom")).toBeNull();
    await waitFor(() => expect(shell.files.text(SETTINGS)).toContain('"deleteProjectEveryTime":7'));
  });

  it("keeps the age in force on Custom until a real number of days is typed", () => {
    useAppStore.setState({ deleteProjectEveryTime: 1 });
    openDialog();
    expect(screen.getByTestId("purge-days-select").textContent).toBe("1 Day");
    choose(screen.getByTestId("purge-days-select"), "Custom");
    const field = screen.getByTestId("purge-days-custom") as HTMLInputElement;
    expect(field.value).toBe("");
    expect(useAppStore.getState().deleteProjectEveryTime).toBe(1);

    for (const text of ["", "0", "-3"]) {
      fireEvent.change(field, { target: { value: text } });
      fireEvent.blur(field);
      expect(useAppStore.getState().deleteProjectEveryTime).toBe(1);
    }
    // A preset typed by hand keeps the field open.
    fireEvent.change(field, { target: { value: "3" } });
    fireEvent.blur(field);
    expect(useAppStore.getState().deleteProjectEveryTime).toBe(3);
    expect(screen.getByTestId("purge-days-custom")).toBeTruthy();
  });

  it("takes a typed age once the typing pauses", () => {
    vi.useFakeTimers();
    try {
      openDialog();
      const field = screen.getByTestId("purge-days-custom");
      fireEvent.change(field, { target: { value: "3" } });
      fireEvent.change(field, { target: { value: "30" } });
      expect(useAppStore.getState().deleteProjectEveryTime).toBe(5);
      act(() => vi.advanceTimersByTime(1000));
      expect(useAppStore.getState().deleteProjectEveryTime).toBe(30);
    } finally {
      vi.useRealTimers();
    }
  });

  it("searches for new game versions, the button disabled while it works", async () => {
    openDialog();
    const button = screen.getByTestId("search-updates") as HTMLButtonElement;
    fireEvent.click(button);
    expect(button.disabled).toBe(true);
    await waitFor(() => expect(button.disabled).toBe(false));
    expect(shell.invoked).toContain("get_bedrock_windows_versions");
    expect(useAppStore.getState().minecraftVersions.map((entry) => entry.value)).toEqual(["1.21.0"]);
  });
});

describe("project tab", () => {
  const partnerArt = (): Art => ({
    url_blob_path: "blob:partner",
    file: null,
    path: `${APP_DATA}/assets/default_partner_art.jpg`,
    virtual_path: "",
  });

  it("shows only the default partner art and the authors without a project", () => {
    openDialog();
    fireEvent.click(tab("Project"));
    const content = screen.getByTestId("settings-project");
    expect(within(content).queryByText("Project Info")).toBeNull();
    expect(within(content).getByTestId("default-partner-art")).toBeTruthy();
    expect(within(content).getByTestId("project-authors")).toBeTruthy();
    expect(within(content).getByRole("button", { name: "Select Image" })).toBeTruthy();
  });

  it("shows the project facts of a skin pack, and no pack rows for a combined type", () => {
    const skin = buildNewProject({ type: PackType.SKIN, uuid: PROJECT_ID, now: 0, partnerArt: null });
    if (!skin.skinPack) throw new Error("no skin pack");
    skin.skinPack.texts[0].packName = "Knights";
    useAppStore.setState({ project: skin });
    openDialog();
    fireEvent.click(tab("Project"));
    expect(screen.getByText("Project Info")).toBeTruthy();
    expect(screen.getAllByText("Knights")).toHaveLength(2);
    expect(screen.getByText("Skin Pack")).toBeTruthy();
    expect(screen.getByText("1.0.0")).toBeTruthy();
    // A new pack's empty description counts as missing.
    const description = screen.getByText("Pack Description").nextElementSibling;
    expect(description?.textContent).toBe("Not Available");
    expect(screen.getByText("0b6f4a8e").tagName).toBe("B");

    act(() =>
      useAppStore.setState({
        project: { ...skin, worldPack: createDefaultWorldPack(), packType: PackType.WORLD_SKIN },
      }),
    );
    expect(screen.getByText("Project Info")).toBeTruthy();
    expect(screen.queryByText("Pack Type")).toBeNull();
    expect(screen.queryByText("Number of Skins")).toBeNull();
  });

  it("edits the authors and their combine rule, saving each change", async () => {
    openDialog();
    fireEvent.click(tab("Project"));
    const field = within(screen.getByTestId("project-authors-input")).getByRole("textbox");
    fireEvent.paste(field, { clipboardData: { getData: () => "Alice, Bob" } });
    expect(useAppStore.getState().projectMetadataAuthors).toEqual(["Alice", "Bob"]);
    fireEvent.click(screen.getByRole("tab", { name: "Merge" }));
    expect(useAppStore.getState().projectMetadataAuthorsSelectedType).toBe("MERGE");
    expect(screen.getByText(en.settings.mergeAuthorInfo)).toBeTruthy();
    await waitFor(() =>
      expect(shell.files.text(SETTINGS)).toContain('"projectMetadataAuthorsSelectedType":"MERGE"'),
    );
    expect(shell.files.text(SETTINGS)).toContain('"projectMetadataAuthors":["Alice","Bob"]');
  });

  it("shows a set default partner art with a button that deletes it", async () => {
    const deleteDefaultPartnerArt = vi.fn(async () => useAppStore.setState({ defaultPartnerArt: null }));
    useAppStore.setState({ defaultPartnerArt: partnerArt(), deleteDefaultPartnerArt });
    openDialog();
    fireEvent.click(tab("Project"));
    expect(screen.getByRole("img", { name: "Default Partner Art" }).getAttribute("src")).toBe("blob:partner");
    fireEvent.click(screen.getByRole("button", { name: "Delete Image" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Select Image" })).toBeTruthy());
    expect(deleteDefaultPartnerArt).toHaveBeenCalledTimes(1);
  });

  it("hands a chosen PNG to the upload", async () => {
    const uploadDefaultPartnerArt = vi.fn(async () => ({ success: true }));
    useAppStore.setState({ uploadDefaultPartnerArt });
    openDialog();
    fireEvent.click(tab("Project"));
    const png = new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0])], "art.png", {
      type: "image/png",
    });
    const input = screen.getByTestId("default-partner-art-input") as HTMLInputElement;
    expect(input.accept).toBe("image/png, image/jpeg, image/jpg");
    fireEvent.change(input, { target: { files: [png] } });
    await waitFor(() => expect(uploadDefaultPartnerArt).toHaveBeenCalledWith(png));
  });
});
