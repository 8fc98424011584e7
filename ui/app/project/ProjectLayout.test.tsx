// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { StepsProvider } from "@/components/layout/StepsProvider";
import en from "@/dictionaries/en.json";
import { namedSkinPack, projectOf } from "@/packaging/checks/checkFixtures";
import { useAppStore } from "@/store";
import { PackType } from "@/model/enums";
import type { Project } from "@/model/types";
import { useStepsStore } from "@/store/stepsStore";
import type { Messages } from "@/lib/translate";
import { ProjectLayout } from "./ProjectLayout";

const initial = useAppStore.getState();

function project(packType: PackType, parts: Partial<Project>): Project {
  const none = {
    skinPack: null,
    worldPack: null,
    dynamicWorldPack: null,
    texturePack: null,
    addonPack: null,
  };
  return { packType, ...none, ...parts } as Project;
}

function Where() {
  return <output data-testid="path">{useLocation().pathname}</output>;
}

function renderAt(path: string) {
  render(
    <MemoryRouter initialEntries={[path]}>
      <StepsProvider>
        <Where />
        <Routes>
          <Route path="/" element={<p>home</p>} />
          <Route path="/project" element={<ProjectLayout />}>
            {["art", "skin-pack", "world", "package"].map((name) => (
              <Route key={name} path={`${name}/`} element={<section data-testid={`page-${name}`} />} />
            ))}
          </Route>
        </Routes>
      </StepsProvider>
    </MemoryRouter>,
  );
}

const path = () => screen.getByTestId("path").textContent;

describe("project pages", () => {
  beforeEach(() => {
    useStepsStore.getState().setDefaultState();
    useAppStore.setState(
      { ...initial, messages: en as Messages, isLanguageLoaded: true, project: null },
      true,
    );
  });

  it("send the user home when no project is open", async () => {
    renderAt("/project/art/");
    expect(await screen.findByText("home")).toBeTruthy();
    expect(screen.queryByTestId("page-art")).toBeNull();
    expect(useAppStore.getState().outputLogs.at(-1)?.message).toContain(
      "[ProjectValidator] [art] → No project found to edit",
    );
  });

  it("walk a skin project step by step, with the step title and the current step marked", () => {
    useAppStore.setState({ project: project(PackType.SKIN, { skinPack: {} as Project["skinPack"] }) });
    renderAt("/project/art");
    expect(screen.getByTestId("project-title").textContent).toBe("Art");
    expect(screen.getByTestId("progress-step-1").getAttribute("aria-current")).toBe("step");

    fireEvent.click(screen.getByTestId("wizard-next"));
    expect(path()).toBe("/project/skin-pack/");
    expect(useStepsStore.getState().currentStep).toBe(2);
    expect(screen.getByTestId("progress-step-1").getAttribute("data-state")).toBe("failed");

    fireEvent.click(screen.getByTestId("progress-step-3"));
    expect(path()).toBe("/project/package/");
    expect((screen.getByTestId("wizard-next") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByTestId("project-title")).toBeNull();

    act(() => useStepsStore.getState().setCurrentStep(1));
    fireEvent.click(screen.getByTestId("wizard-prev"));
    expect(path()).toBe("/");
  });

  it("mark a passed step by its check", () => {
    useAppStore.setState({ project: { ...projectOf(PackType.SKIN), skinPack: namedSkinPack(5) } });
    renderAt("/project/package");
    expect(screen.getByTestId("progress-step-1").getAttribute("data-state")).toBe("passed");
    expect(screen.getByTestId("progress-step-2").getAttribute("data-state")).toBe("failed");
  });

  it("add a skin pack from the world page of a world project", async () => {
    const createProject = vi.fn(async () => {
      const next = project(PackType.WORLD_SKIN, {
        worldPack: {} as Project["worldPack"],
        skinPack: {} as Project["skinPack"],
      });
      useAppStore.setState({ project: next });
      useStepsStore.getState().installSteps(next.packType, "/project/world/");
      return next;
    });
    useAppStore.setState({
      project: project(PackType.WORLD, { worldPack: {} as Project["worldPack"] }),
      createProject,
    });
    renderAt("/project/world/");
    await act(async () => fireEvent.click(screen.getByTestId("add-skin-pack")));
    expect(createProject).toHaveBeenCalledWith("skin");
    expect(path()).toBe("/project/skin-pack/");
    expect(useStepsStore.getState().currentStep).toBe(2);
  });
});
