// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { ModalProvider } from "@/components/modals/ModalProvider";
import { modalsProbe } from "@/components/modals/modalsProbe";
import { toast } from "@/components/ui/toaster";
import en from "@/dictionaries/en.json";
import { installFakeBridge } from "@/ipc/fakeBridge";
import { useAppStore } from "@/store";
import type { PackType } from "@/model/enums";
import type { Project } from "@/model/types";
import { connectStoreShell, ports } from "@/lib/ports";
import { fakeShell } from "@/lib/testing/fakeShell";
import { useStepsStore } from "@/store/stepsStore";
import type { Messages } from "@/lib/translate";
import { WindowBar } from "./WindowBar";

const UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const skinProject = { uuid: UUID, packType: "skin" } as Project;

type Answer = (args: Record<string, unknown>) => unknown;

/** A bridge that answers by command and delivers "menu-action" events to the page's listeners. */
function installShell(answers: Record<string, unknown> = {}) {
  const fake = installFakeBridge((command, args) => {
    const answer = answers[command];
    return typeof answer === "function" ? (answer as Answer)(args) : (answer ?? null);
  });
  uninstall = fake.uninstall;
  return {
    calls: fake.calls,
    commands: () => fake.calls.map((call) => call.command),
    listening: fake.callbackCount,
    menu: (id: unknown) => act(() => fake.emit("menu-action", id)),
    /** The shell's request to close window "main" (the window manager's close). */
    closeRequest: () => act(() => fake.emit("window-close-requested", "main")),
  };
}

function renderBar(initialEntries = ["/"], initialIndex = initialEntries.length - 1) {
  const { Probe, modals } = modalsProbe();
  const router = createMemoryRouter(
    [
      {
        path: "*",
        element: (
          <ModalProvider>
            <WindowBar />
            <Probe />
          </ModalProvider>
        ),
      },
    ],
    { initialEntries, initialIndex },
  );
  const { unmount } = render(<RouterProvider router={router} />);
  return {
    unmount,
    router,
    path: () => router.state.location.pathname,
    modals,
  };
}

const press = (key: string, init: KeyboardEventInit = {}) =>
  act(() => void fireEvent.keyDown(window, { key, ctrlKey: true, ...init }));

async function chooseFromMenu(menu: string, item: string) {
  fireEvent.click(await screen.findByTestId(`menu-${menu}`));
  fireEvent.click(screen.getByTestId(`menu-item-${item}`));
}

let uninstall: () => void = () => undefined;
// The store's own actions, before the tests put stand-ins in their place.
const storeActions = (({ saveAllData, createProject }) => ({ saveAllData, createProject }))(
  useAppStore.getState(),
);
const storeShell = ports.shell();
// The page listens for the native menu's choices and for the shell's requests to close.
const LISTENERS = 2;
let saveAllData: Mock<() => Promise<boolean>>;
let createProject: Mock<(type: PackType | null) => Promise<Project | null>>;

beforeEach(() => {
  saveAllData = vi.fn(async () => true);
  createProject = vi.fn(async (_type: PackType | null) => null);
  useAppStore.setState({
    messages: en as Messages,
    isLanguageLoaded: true,
    project: null,
    saveAllData,
    createProject,
  });
  useStepsStore.getState().setSidebarSteps(null);
  connectStoreShell({ appDataDir: async () => "/data/TessivarByOrlenmoor" });
});

afterEach(() => {
  uninstall();
  connectStoreShell(storeShell);
  vi.restoreAllMocks();
  vi.unstubAllEnvs();
});

describe("the native menu's actions", () => {
  it("reset_project without a project shows Missing Project and opens no dialog", async () => {
    const shell = installShell({ "plugin:os|os_type": "linux" });
    const error = vi.spyOn(toast, "error");
    const bar = renderBar();
    await waitFor(() => expect(shell.listening()).toBe(LISTENERS));
    shell.menu("reset_project");
    expect(error).toHaveBeenCalledWith("Missing Project", { id: "missing-project" });
    expect(bar.modals().isDeleteProjectModalOpen).toBe(false);
  });

  it("reset_project with a project asks first, then goes home and discards the project", async () => {
    useAppStore.setState({ project: skinProject });
    const shell = installShell();
    const bar = renderBar(["/", "/project/art/"]);
    await waitFor(() => expect(shell.listening()).toBe(LISTENERS));
    shell.menu("reset_project");
    const dialog = await screen.findByTestId("delete-project-modal");
    fireEvent.click(within(dialog).getByTestId("delete-project-continue"));
    expect(bar.path()).toBe("/");
    expect(createProject).not.toHaveBeenCalled();
    await waitFor(() => expect(createProject).toHaveBeenCalledWith(null));
  });

  it("open_project_folder opens the project's staging folder with a trailing separator", async () => {
    useAppStore.setState({ project: skinProject });
    const shell = installShell({ open_something: true });
    renderBar();
    await waitFor(() => expect(shell.listening()).toBe(LISTENERS));
    shell.menu("open_project_folder");
    await waitFor(() => expect(shell.commands()).toContain("open_something"));
    expect(shell.calls.find((call) => call.command === "open_something")?.args).toEqual({
      path: `/data/TessivarByOrlenmoor/Projects/${UUID}/out/`,
    });
  });

  it("open_project_folder never opens a folder for a uuid that names no project folder", async () => {
    useAppStore.setState({ project: { ...skinProject, uuid: "../../etc" } });
    const shell = installShell();
    renderBar();
    await waitFor(() => expect(shell.listening()).toBe(LISTENERS));
    shell.menu("open_project_folder");
    await new Promise((done) => setTimeout(done, 20));
    expect(shell.commands()).not.toContain("open_something");
  });

  it("home replaces the page, so Edit > Undo does not return to it", async () => {
    const shell = installShell({ "plugin:os|os_type": "linux" });
    const bar = renderBar(["/project/skin-pack/", "/project/art/"]);
    await waitFor(() => expect(shell.listening()).toBe(LISTENERS));
    shell.menu("home");
    expect(bar.path()).toBe("/");
    await chooseFromMenu("edit", "undo");
    await waitFor(() => expect(bar.path()).toBe("/project/skin-pack/"));
  });

  it("settings opens the dialog on macOS, where the bar shows no menus and no buttons", async () => {
    const shell = installShell({ "plugin:os|os_type": "macos" });
    const bar = renderBar();
    await waitFor(() => expect(screen.getByTestId("window-bar").dataset.kind).toBe("macos"));
    expect(screen.queryByRole("menubar")).toBeNull();
    expect(screen.queryByTestId("window-close")).toBeNull();
    await waitFor(() => expect(shell.listening()).toBe(LISTENERS));
    shell.menu("settings");
    expect(bar.modals().isSettingsModalOpen).toBe(true);
  });

  it("is subscribed once at a time, also after the project changes", async () => {
    const shell = installShell();
    renderBar();
    await waitFor(() => expect(shell.listening()).toBe(LISTENERS));
    act(() => useAppStore.setState({ project: skinProject }));
    act(() => useStepsStore.getState().setSidebarSteps("skin"));
    const menuListens = () =>
      shell.calls.filter(
        (call) => call.command === "plugin:event|listen" && call.args.event === "menu-action",
      );
    await waitFor(() => expect(menuListens()).toHaveLength(3));
    await waitFor(() => expect(shell.listening()).toBe(LISTENERS));
  });
});

describe("the quit flow", () => {
  it("closes at once without a project", async () => {
    const shell = installShell();
    renderBar();
    press("q");
    await waitFor(() => expect(shell.commands()).toContain("plugin:window|close"));
    expect(shell.commands()).not.toContain("plugin:dialog|confirm");
  });

  it("with a project asks; Cancel keeps everything", async () => {
    useAppStore.setState({ project: skinProject });
    const shell = installShell({ "plugin:dialog|confirm": false });
    renderBar();
    press("q");
    await waitFor(() => expect(shell.commands()).toContain("plugin:dialog|confirm"));
    expect(shell.calls.find((call) => call.command === "plugin:dialog|confirm")?.args).toEqual({
      message: "Are you sure you would like to close the app? You will lose all the data!",
      title: "Tessivar By Orlenmoor",
      okLabel: "Close",
      cancelLabel: "Cancel",
    });
    await new Promise((done) => setTimeout(done, 20));
    expect(saveAllData).not.toHaveBeenCalled();
    expect(shell.commands()).not.toContain("plugin:window|close");
  });

  it("with a project and Close saves everything before the window closes", async () => {
    useAppStore.setState({ project: skinProject });
    let saved = false;
    saveAllData.mockImplementation(async () => {
      await new Promise((done) => setTimeout(done, 10));
      saved = true;
      return true;
    });
    let savedAtClose: boolean | null = null;
    installShell({
      "plugin:dialog|confirm": true,
      "plugin:window|close": () => void (savedAtClose = saved),
    });
    renderBar();
    press("q");
    await waitFor(() => expect(savedAtClose).toBe(true));
  });

  it("after a failed save asks before closing: Stay keeps the window, Close anyway closes it", async () => {
    for (const [answer, closes] of [
      [false, false],
      [true, true],
    ] as const) {
      useAppStore.setState({ project: skinProject });
      saveAllData.mockImplementation(async () => false);
      let asked = 0;
      const shell = installShell({ "plugin:dialog|confirm": () => (++asked === 1 ? true : answer) });
      const { unmount } = renderBar();
      press("q");
      await waitFor(() => expect(asked).toBe(2));
      expect(shell.calls.filter((call) => call.command === "plugin:dialog|confirm")[1]?.args).toEqual({
        message:
          "Your project couldn't be saved. If you close now, your latest changes are lost. Close anyway?",
        title: "Tessivar By Orlenmoor",
        okLabel: "Close anyway",
        cancelLabel: "Stay",
      });
      await new Promise((done) => setTimeout(done, 20));
      expect(shell.commands().includes("plugin:window|close")).toBe(closes);
      unmount();
    }
  });

  it("the window's own close button saves and closes without asking; a failed save keeps it open", async () => {
    for (const saves of [true, false]) {
      useAppStore.setState({ project: skinProject });
      saveAllData.mockClear();
      saveAllData.mockImplementation(async () => saves);
      const shell = installShell({ "plugin:os|os_type": "linux" });
      const { unmount } = renderBar();
      await waitFor(() => expect(screen.getByTestId("window-bar").dataset.kind).toBe("gnome"));
      fireEvent.click(screen.getByTestId("window-close"));
      await waitFor(() => expect(saveAllData).toHaveBeenCalledTimes(1));
      await new Promise((done) => setTimeout(done, 20));
      expect(shell.commands().includes("plugin:window|close")).toBe(saves);
      expect(shell.commands()).not.toContain("plugin:dialog|confirm");
      unmount();
    }
  });

  it("answers the shell's request to close at once, then saves before the window closes", async () => {
    useAppStore.setState({ project: skinProject });
    const shell = installShell();
    renderBar();
    await waitFor(() =>
      expect(shell.calls.some((call) => call.args.event === "window-close-requested")).toBe(true),
    );
    shell.closeRequest();
    expect(shell.calls.find((call) => call.command === "plugin:event|emit")?.args).toEqual({
      event: "window-close-deferred",
      payload: "main",
    });
    await waitFor(() => expect(shell.commands()).toContain("plugin:window|close"));
    expect(saveAllData).toHaveBeenCalledTimes(1);
    expect(shell.commands()).not.toContain("plugin:dialog|confirm");
  });
});

describe("a session record that could not be read", () => {
  it("fails the store's save: the message shows, quit asks before closing, the close button stays", async () => {
    const files = fakeShell({
      get_session_uuid: () => {
        throw new Error("Command get_session_uuid not found");
      },
    });
    connectStoreShell(files);
    // The store's own save, counted, so each step waits for the save to have answered.
    const answers: boolean[] = [];
    const saveAllData = async () => {
      const saved = await storeActions.saveAllData();
      answers.push(saved);
      return saved;
    };
    useAppStore.setState({ ...storeActions, saveAllData, loadedSession: false, sessionUUID: "" });
    const error = vi.spyOn(toast, "error");
    await useAppStore.getState().createProject("world");
    useAppStore.getState().updateTextName("WORLD", "Ember Glow");
    const message =
      "Your project couldn't be saved: the record of this session could not be read (Command get_session_uuid not found). Your changes are still open here; save again with File > Save File.";
    error.mockClear();
    answers.length = 0;
    expect(await useAppStore.getState().saveAllData()).toBe(false);
    expect(error).toHaveBeenCalledWith(message, { id: "project-save-failed", duration: Infinity });

    // Quit: Close, then Stay once it says the save failed.
    let asked = 0;
    const shell = installShell({
      "plugin:os|os_type": "linux",
      "plugin:dialog|confirm": () => ++asked === 1,
    });
    const { unmount } = renderBar();
    press("q");
    await waitFor(() => expect(asked).toBe(2));
    expect(shell.calls.filter((call) => call.command === "plugin:dialog|confirm")[1]?.args.message).toBe(
      "Your project couldn't be saved. If you close now, your latest changes are lost. Close anyway?",
    );

    // The close button saves, fails the same way and leaves the window open.
    error.mockClear();
    fireEvent.click(await screen.findByTestId("window-close"));
    await waitFor(() => expect(answers).toEqual([false, false, false]));
    expect(error).toHaveBeenCalledWith(message, expect.anything());
    expect(shell.commands()).not.toContain("plugin:window|close");
    expect(useAppStore.getState().project?.worldPack?.world.texts[0]?.packName).toBe("Ember Glow");
    unmount();
    useAppStore.setState({ project: null });
  });
});

describe("shortcuts and menus", () => {
  it("Ctrl+S does nothing in a release build, while File > Save File saves", async () => {
    installShell({ "plugin:os|os_type": "linux" });
    renderBar();
    press("s");
    expect(saveAllData).not.toHaveBeenCalled();
    await chooseFromMenu("file", "save");
    expect(saveAllData).toHaveBeenCalledTimes(1);
  });

  it("Ctrl+S saves in a development build", () => {
    vi.stubEnv("DEV_MODE", "true");
    installShell();
    renderBar();
    press("s");
    expect(saveAllData).toHaveBeenCalledTimes(1);
  });

  it("Ctrl+E does nothing without a project and reaches the package step with one", async () => {
    installShell({ "plugin:os|os_type": "linux" });
    const bar = renderBar(["/"]);
    press("e");
    expect(bar.path()).toBe("/");
    fireEvent.click(await screen.findByTestId("menu-file"));
    expect(screen.getByTestId("menu-item-export").getAttribute("aria-disabled")).toBe("true");

    act(() => useAppStore.setState({ project: skinProject }));
    act(() => useStepsStore.getState().setSidebarSteps("skin"));
    press("e");
    expect(bar.path()).toBe("/project/package/");
    expect(useStepsStore.getState().currentStep).toBe(useStepsStore.getState().steps - 1);
  });

  it("Ctrl+, pressed twice opens and closes the settings; Ctrl+I does the same for the import dialog", () => {
    installShell();
    const bar = renderBar();
    press(",");
    expect(bar.modals().isSettingsModalOpen).toBe(true);
    press(",");
    expect(bar.modals().isSettingsModalOpen).toBe(false);
    press("i");
    expect(bar.modals().isImportModalOpen).toBe(true);
    expect(bar.modals().importType).toBe("NORMAL");
    press("i");
    expect(bar.modals().isImportModalOpen).toBe(false);
  });

  it("the Help items open their build-time addresses through the shell, and nothing when unset", async () => {
    vi.stubEnv("HELP_PAGE_URL", "https://help.example.test/bugs");
    const shell = installShell({ "plugin:os|os_type": "linux" });
    renderBar();
    await chooseFromMenu("help", "report-bug");
    await chooseFromMenu("help", "discord");
    await waitFor(() => expect(shell.commands()).toContain("plugin:shell|open"));
    expect(
      shell.calls.filter((call) => call.command === "plugin:shell|open").map((call) => call.args),
    ).toEqual([{ path: "https://help.example.test/bugs" }]);
  });
});

describe("the edit items", () => {
  it("cut and paste work on a focused field's selection and tell its form", async () => {
    let clipboard = "";
    installShell({
      "plugin:os|os_type": "linux",
      "plugin:clipboard-manager|write_text": (args: Record<string, unknown>) =>
        void (clipboard = String(args.text)),
      "plugin:clipboard-manager|read_text": () => clipboard,
    });
    renderBar();
    const field = document.createElement("input");
    field.value = "Blue Skins Pack";
    document.body.append(field);
    const changes: string[] = [];
    field.addEventListener("input", () => changes.push(field.value));
    field.focus();
    field.setSelectionRange(5, 11);

    await chooseFromMenu("edit", "cut");
    await waitFor(() => expect(field.value).toBe("Blue Pack"));
    expect(clipboard).toBe("Skins ");
    field.setSelectionRange(0, 0);
    await chooseFromMenu("edit", "paste");
    await waitFor(() => expect(field.value).toBe("Skins Blue Pack"));
    expect(changes).toEqual(["Blue Pack", "Skins Blue Pack"]);
    field.remove();
  });

  it("a clipboard failure goes to the console as 'Failed to copy:'", async () => {
    installShell({
      "plugin:os|os_type": "linux",
      "plugin:clipboard-manager|write_text": () => Promise.reject(new Error("no clipboard")),
    });
    const consoleError = vi.spyOn(console, "error").mockImplementation(() => undefined);
    renderBar();
    await chooseFromMenu("edit", "copy");
    await waitFor(() => expect(consoleError).toHaveBeenCalledWith("Failed to copy:", expect.any(Error)));
  });
});
