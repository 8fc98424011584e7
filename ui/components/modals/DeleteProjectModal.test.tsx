// @vitest-environment jsdom
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import en from "@/dictionaries/en.json";
import { useAppStore, type AppState } from "@/store";
import type { Project } from "@/model/types";
import type { Messages } from "@/lib/translate";
import { ModalProvider } from "./ModalProvider";
import { modalsProbe } from "./modalsProbe";

const packageProject = vi.fn(async () => undefined);

function openDialog(continueFunction = vi.fn()) {
  const { Probe, modals } = modalsProbe();
  render(
    <ModalProvider>
      <Probe />
    </ModalProvider>,
  );
  act(() => modals().openDeleteProjectModal(continueFunction));
  return {
    continueFunction,
    dialog: () => screen.getByTestId("delete-project-modal"),
    isOpen: () => modals().isDeleteProjectModalOpen,
  };
}

beforeEach(() => {
  packageProject.mockClear();
  useAppStore.setState({
    messages: en as Messages,
    isLanguageLoaded: true,
    project: { uuid: "0f8fad5b-d9cb-469f-a165-70867728950e", packType: "skin" } as Project,
    packageProject,
  } as Partial<AppState>);
});

describe("DeleteProjectModal", () => {
  it("asks, and Save packages the unfinished project while the dialog stays open", () => {
    const { dialog, continueFunction, isOpen } = openDialog();
    const frame = within(dialog());
    expect(frame.getByText("Are you sure?")).toBeTruthy();
    expect(frame.getByText(en.common.saveUnfinishedProjectAlert)).toBeTruthy();
    const [save, goOn] = frame.getAllByRole("button").filter((button) => button.textContent);
    expect([save.textContent, goOn.textContent]).toEqual(["Save", "Continue"]);

    fireEvent.click(save);
    expect(packageProject).toHaveBeenCalledWith(true);
    expect(continueFunction).not.toHaveBeenCalled();
    expect(isOpen()).toBe(true);
  });

  it("holds Continue back until the unfinished package is written", async () => {
    let finish: () => void = () => undefined;
    packageProject.mockImplementationOnce(
      () => new Promise<undefined>((done) => (finish = () => done(undefined))),
    );
    const { dialog, continueFunction } = openDialog();
    const frame = within(dialog());
    fireEvent.click(frame.getByTestId("delete-project-save"));
    fireEvent.click(frame.getByTestId("delete-project-continue"));
    expect(continueFunction).not.toHaveBeenCalled();

    await act(async () => finish());
    fireEvent.click(frame.getByTestId("delete-project-continue"));
    expect(continueFunction).toHaveBeenCalledOnce();
  });

  it("Save without an open project packages nothing", () => {
    useAppStore.setState({ project: null });
    const { dialog } = openDialog();
    fireEvent.click(within(dialog()).getByTestId("delete-project-save"));
    expect(packageProject).not.toHaveBeenCalled();
  });

  it("Continue runs the continue function once and closes", () => {
    const { dialog, continueFunction, isOpen } = openDialog();
    fireEvent.click(within(dialog()).getByTestId("delete-project-continue"));
    expect(continueFunction).toHaveBeenCalledTimes(1);
    expect(isOpen()).toBe(false);
  });

  it.each([
    ["Escape", () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" })],
    ["the close cross", () => fireEvent.click(screen.getByRole("button", { name: "Close" }))],
  ])("%s closes without continuing", (_name, close) => {
    const { continueFunction, isOpen } = openDialog();
    act(() => close());
    expect(isOpen()).toBe(false);
    expect(continueFunction).not.toHaveBeenCalled();
  });
});
