// @vitest-environment jsdom
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useModals } from "@/components/modals/modalContext";
import { ModalProvider } from "@/components/modals/ModalProvider";
import en from "@/dictionaries/en.json";
import { useAppStore } from "@/store";
import { PackType } from "@/model/enums";
import type { Project } from "@/model/types";
import { useStepsStore } from "@/store/stepsStore";
import type { Messages } from "@/lib/translate";
import { HomePage } from "./HomePage";

// What the background was last told: whether its shapes float.
const background = vi.hoisted(() => ({ animated: [] as boolean[] }));
vi.mock("@/components/home/HomeBackground", () => ({
  HomeBackground: ({ animated }: { animated: boolean }) => {
    background.animated.push(animated);
    return null;
  },
}));

const initial = useAppStore.getState();

function skinProject(): Project {
  return {
    packType: PackType.SKIN,
    skinPack: {},
    worldPack: null,
    dynamicWorldPack: null,
    texturePack: null,
    addonPack: null,
  } as unknown as Project;
}

/** A stand-in for the import dialog: a close button only. */
function StubImportDialog() {
  const { closeImportModal } = useModals();
  return (
    <button data-testid="stub-import-close" onClick={closeImportModal}>
      close
    </button>
  );
}

function renderHome() {
  render(
    <MemoryRouter initialEntries={["/"]}>
      <ModalProvider importDialog={StubImportDialog}>
        <Routes>
          <Route path="/" element={<HomePage />} />
          <Route path="/project/art/" element={<p>art page</p>} />
        </Routes>
      </ModalProvider>
    </MemoryRouter>,
  );
}

describe("HomePage", () => {
  const createProject = vi.fn(async (type: PackType | null) => {
    const project = type ? skinProject() : null;
    useAppStore.setState({ project });
    useStepsStore.getState().installSteps(type, "/");
    return project;
  });

  beforeEach(() => {
    createProject.mockClear();
    useStepsStore.getState().setDefaultState();
    useAppStore.setState(
      {
        ...initial,
        messages: en as Messages,
        isLanguageLoaded: true,
        animatedLayout: false,
        project: null,
        importedOrEditedProject: false,
        createProject,
      },
      true,
    );
  });

  it("asks for a pack type before it can start", () => {
    renderHome();
    expect(screen.getByTestId("home-title").textContent).toBe("Tessivar");
    const start = screen.getByTestId("home-start") as HTMLButtonElement;
    expect(start.disabled).toBe(true);
    expect(start.textContent).toBe("Select Pack Type to Begin");
  });

  it("creates a skin project from its tile and starts on the art step", async () => {
    renderHome();
    fireEvent.click(screen.getByTestId("tile-skin"));
    expect(createProject).toHaveBeenCalledWith("skin");
    await waitFor(() => expect(screen.getByTestId("home-start").textContent).toBe("Start"));
    expect(screen.getByTestId("tile-skin").getAttribute("data-active")).toBe("true");
    expect(screen.getByTestId("tile-add_on").getAttribute("data-choosable")).toBe("false");

    fireEvent.click(screen.getByTestId("home-start"));
    expect(await screen.findByText("art page")).toBeTruthy();
    expect(useStepsStore.getState().currentStep).toBe(1);
    expect(useAppStore.getState().importedOrEditedProject).toBe(true);
  });

  it("asks before removing a part of a project taken past the home page", async () => {
    useAppStore.setState({ project: skinProject(), importedOrEditedProject: true });
    renderHome();
    fireEvent.click(screen.getByTestId("tile-skin"));
    expect(createProject).not.toHaveBeenCalled();
    fireEvent.click(await screen.findByTestId("delete-project-continue"));
    expect(createProject).toHaveBeenCalledWith("skin");
  });

  it("ignores a click on a disabled tile", () => {
    useAppStore.setState({ project: skinProject() });
    renderHome();
    fireEvent.click(screen.getByTestId("tile-add_on"));
    expect(createProject).not.toHaveBeenCalled();
  });

  it("rests the floating shapes while the import dialog is open, and floats them again after", async () => {
    useAppStore.setState({ animatedLayout: true });
    renderHome();
    expect(background.animated.at(-1)).toBe(true);
    fireEvent.click(screen.getByTestId("home-import"));
    await screen.findByTestId("stub-import-close");
    expect(background.animated.at(-1)).toBe(false);
    fireEvent.click(screen.getByTestId("stub-import-close"));
    await waitFor(() => expect(screen.queryByTestId("stub-import-close")).toBeNull());
    expect(background.animated.at(-1)).toBe(true);
  });
});
