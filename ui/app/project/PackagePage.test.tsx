// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { TooltipProvider } from "@/components/ui/tooltip";
import en from "@/dictionaries/en.json";
import { useAppStore } from "@/store";
import { PackType } from "@/model/enums";
import { buildNewProject } from "@/model/composition";
import { connectUsageTracker } from "@/lib/ports";
import { must } from "@/test/must";
import type { Messages } from "@/lib/translate";
import { PackagePage } from "./PackagePage";

const initial = useAppStore.getState();
const UUID = "5f0c2b1a-9d3e-4c7b-8a6f-1e2d3c4b5a69";
const dictionary = en as Messages;
const pack = en.pack as unknown as Record<string, Record<string, string>>;
const texts = (group: string) => Object.values(pack[group]);

function namedSkinProject() {
  const project = buildNewProject({ type: PackType.SKIN, uuid: UUID, now: 1, partnerArt: null });
  must(project.skinPack).texts[0].packName = "My cool pack";
  return project;
}

function renderPage() {
  render(
    <MemoryRouter initialEntries={["/project/package/"]}>
      <TooltipProvider>
        <Routes>
          <Route path="/project/package/" element={<PackagePage />} />
          <Route path="/" element={<p>home page</p>} />
        </Routes>
      </TooltipProvider>
    </MemoryRouter>,
  );
}

const heading = () => screen.getByTestId("package-heading").textContent;

describe("PackagePage", () => {
  const packageProject = vi.fn(async () => undefined);
  const startFreshProject = vi.fn(async () => undefined);
  const events: [string, unknown][] = [];

  beforeEach(() => {
    vi.useFakeTimers();
    packageProject.mockClear();
    startFreshProject.mockClear();
    events.length = 0;
    connectUsageTracker((name, value) => void events.push([name, value]));
    useAppStore.setState(
      {
        ...initial,
        messages: dictionary,
        isLanguageLoaded: true,
        project: namedSkinProject(),
        packageProject,
        startFreshProject,
      },
      true,
    );
  });
  afterEach(() => vi.useRealTimers());

  it("offers to start while idle, and posts the usage event after the run", async () => {
    renderPage();
    expect(heading()).toBe("LET THE MAGIC BEGIN");
    expect(screen.queryByRole("status")).toBeNull();
    useAppStore.setState({ packagingError: true });

    await act(async () => fireEvent.click(screen.getByText("Start Packaging")));

    expect(packageProject).toHaveBeenCalledWith();
    expect(events).toEqual([["exportedPackagedType", "skin"]]);
    act(() => void vi.advanceTimersByTime(2000));
    expect(useAppStore.getState().packagingError).toBe(false);
  });

  it("rotates general messages while running, and the family's once the writers start", () => {
    renderPage();
    act(() => useAppStore.setState({ packaging: true }));
    expect(heading()).toBe("Packaging MyCoolPack");
    expect(screen.getByRole("status")).toBeTruthy();
    expect(screen.getByTestId("package-progress").textContent).toBe("");
    expect(screen.queryByTestId("package-start")).toBeNull();

    act(() => void vi.advanceTimersByTime(1500));
    expect(texts("progressMessages")).toContain(screen.getByTestId("package-progress").textContent);

    act(() => useAppStore.setState({ passedForPackaging: true }));
    act(() => void vi.advanceTimersByTime(1500));
    expect(texts("packagingSkinPackMessages")).toContain(screen.getByTestId("package-progress").textContent);
    act(() => void vi.advanceTimersByTime(1500));
    expect(useAppStore.getState().passedForPackaging).toBe(false);
  });

  it("hands the writers' flag back even when the result view replaces the messages", () => {
    renderPage();
    act(() => useAppStore.setState({ packaging: true, passedForPackaging: true }));
    act(() => void vi.advanceTimersByTime(1500));
    act(() => useAppStore.setState({ packaging: false, outputZipFile: "/a.zip" }));
    expect(screen.getByTestId("package-result")).toBeTruthy();

    act(() => void vi.advanceTimersByTime(1500));
    expect(useAppStore.getState().passedForPackaging).toBe(false);
  });

  it("hides spinner and button on an error, then resets after 3 s", () => {
    useAppStore.setState({ packaging: true, outputZipFile: "/a.zip" });
    renderPage();
    act(() => useAppStore.setState({ packagingError: true }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(screen.queryByTestId("package-start")).toBeNull();
    expect(useAppStore.getState().outputZipFile).toBeUndefined();

    act(() => void vi.advanceTimersByTime(3000));
    expect([useAppStore.getState().packaging, useAppStore.getState().packagingError]).toEqual([false, false]);
    expect(screen.getByTestId("package-start")).toBeTruthy();
  });

  it("shows the result and packages again from it", async () => {
    useAppStore.setState({ outputZipFile: "/a.zip" });
    renderPage();
    expect(screen.getByTestId("package-result").textContent).toContain(
      "Your MyCoolPack has been successfully packaged",
    );

    await act(async () => fireEvent.click(screen.getByText("Package Again")));

    expect(screen.queryByTestId("package-result")).toBeNull();
    expect(useAppStore.getState().outputZipFile).toBeUndefined();
    expect(packageProject).toHaveBeenCalledOnce();
  });

  it("shows a failed run with what failed instead of the result, and saves its zip only on request", async () => {
    const saveHeldPackage = vi.fn(async () => {
      const failure = useAppStore.getState().packagingFailure;
      useAppStore.setState({ packagingFailure: failure && { ...failure, savedZipPath: "/a.zip" } });
    });
    useAppStore.setState({
      outputZipFile: "/a.zip",
      saveHeldPackage,
      packagingFailure: {
        projectUuid: UUID,
        errors: ["[ERROR] [saveManifest] [packageWorldPack] → Failed to save the Map Pack Manifest"],
        problems: [
          {
            pack: "common.worldPack",
            what: "pack.failure.write",
            file: "Content/world_template/manifest.json",
            reasonKey: "pack.failure.reasons.folderInTheWay",
          },
          { pack: "pack.failure.package", what: "pack.failure.other", reason: "The zip could not be made" },
        ],
        heldZipPath: "/a.zip",
      },
    });
    renderPage();
    expect(screen.queryByTestId("package-result")).toBeNull();
    expect(
      [...screen.getByTestId("package-failure-errors").querySelectorAll("li")].map(
        (item) => item.textContent,
      ),
    ).toEqual([
      "World Pack: Content/world_template/manifest.json could not be written: a folder of that name is in the way; remove or rename it",
      "The package: The zip could not be made",
    ]);

    await act(async () => fireEvent.click(screen.getByText("Save the incomplete zip anyway")));
    expect(saveHeldPackage).toHaveBeenCalledOnce();
    expect(screen.getByTestId("package-failure-saved").textContent).toContain("/a.zip");
    expect(screen.queryByText("Save the incomplete zip anyway")).toBeNull();
  });

  it("leaves out the failure of a project that is no longer open", () => {
    useAppStore.setState({
      packagingFailure: { projectUuid: "another project", errors: ["[ERROR] old"], problems: [] },
    });
    renderPage();
    expect(screen.queryByTestId("package-failure")).toBeNull();
    expect(screen.getByTestId("package-start")).toBeTruthy();
  });

  it("says an unfinished package is unfinished", () => {
    useAppStore.setState({ outputZipFile: "/a.zip", outputUnfinished: true });
    renderPage();
    expect(screen.getByTestId("package-result").textContent).toContain("not ready for the Marketplace");
    expect(screen.getByTestId("package-result").textContent).not.toContain("successfully");
  });

  it("starts a new project from the result, at home", async () => {
    useAppStore.setState({ outputZipFile: "/a.zip", project: { ...namedSkinProject(), skinPack: null } });
    renderPage();
    expect(screen.getByTestId("package-result").textContent).toContain("Your project has");

    await act(async () => fireEvent.click(screen.getByText("Start New Project")));

    expect(screen.getByText("home page")).toBeTruthy();
    expect(startFreshProject).toHaveBeenCalledOnce();
    expect(useAppStore.getState().outputZipFile).toBeUndefined();
  });

  it("shows the build log in debug mode, numbered, and clears it", () => {
    const date = new Date();
    useAppStore.setState({
      debug: true,
      outputLogs: [
        { type: "INFO", message: "[INFO] one", date },
        { type: "ERROR", message: "[ERROR] two", date },
      ],
    });
    renderPage();
    expect(screen.getByTestId("build-log-count").textContent).toBe("2");
    expect(screen.queryByTestId("build-log-row")).toBeNull();

    fireEvent.click(screen.getByTestId("build-log-toggle"));
    const rows = screen.getAllByTestId("build-log-row");
    expect(rows.map((row) => row.textContent?.slice(0, 2))).toEqual(["00", "01"]);
    expect(rows[1].className).toContain("text-red-500");

    fireEvent.click(screen.getByTestId("build-log-clear"));
    expect(useAppStore.getState().outputLogs).toEqual([]);
    expect(screen.queryByTestId("build-log-count")).toBeNull();
  });

  it("leaves the build log out without debug mode", () => {
    renderPage();
    expect(screen.queryByTestId("build-log")).toBeNull();
  });
});
