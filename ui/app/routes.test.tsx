// @vitest-environment jsdom
import { act, render, screen } from "@testing-library/react";
import { toast } from "sonner";
import { createMemoryRouter, matchRoutes, RouterProvider } from "react-router";
import { ERROR_PAGE_TEXT } from "@/components/ErrorPage";
import { invoke, isDesktopShell } from "@/ipc/core";
import { cancelPendingRelaunch, RELAUNCH_DELAY_MS } from "@/lib/error/handleUIError";
import { LogManager } from "@/lib/log/LogManager";
import { AppRoutes } from "@/store/routes";
import { routes } from "./routes";

vi.mock("@/ipc/core", () => ({
  isDesktopShell: vi.fn(() => true),
  invoke: vi.fn(() => Promise.resolve(null)),
  listen: vi.fn(() => Promise.resolve(() => undefined)),
}));
vi.mock("sonner", () => ({ toast: { error: vi.fn() } }));

/** The page element a path ends at. */
const pageAt = (path: string) => matchRoutes(routes, path)?.at(-1)?.route;

describe("routes", () => {
  it.each(["/project/", "/project", "/project/nothing/", "/elsewhere"])(
    "%s is the not-found page",
    (path) => {
      expect(pageAt(path)?.path).toBe("*");
    },
  );

  it.each(Object.values(AppRoutes.PROJECT))("%s is a project page inside the project frame", (path) => {
    const matches = matchRoutes(routes, path) ?? [];
    expect(matches.at(-1)?.route.path).toBe(path);
    expect(matches).toHaveLength(3);
  });

  describe("a render failure in the root layout", () => {
    beforeEach(() => {
      vi.useFakeTimers();
      vi.spyOn(console, "error").mockImplementation(() => undefined);
      vi.spyOn(console, "warn").mockImplementation(() => undefined);
      vi.spyOn(LogManager, "error").mockResolvedValue(undefined);
      localStorage.clear();
    });
    afterEach(() => {
      cancelPendingRelaunch();
      vi.useRealTimers();
      vi.restoreAllMocks();
      vi.mocked(invoke).mockClear();
    });

    function renderBrokenLayout() {
      const Broken = (): never => {
        throw new Error("window bar failed");
      };
      const router = createMemoryRouter([
        { path: "/", element: <Broken />, errorElement: routes[0].errorElement },
      ]);
      return render(<RouterProvider router={router} />);
    }

    it("is logged and relaunches the program instead of the router's own page", async () => {
      const { container } = renderBrokenLayout();
      expect(container.textContent).not.toContain("Unexpected Application Error");
      expect(LogManager.error).toHaveBeenCalledWith("[RouteError] Render error", expect.any(Error));
      expect(toast.error).toHaveBeenCalled();
      await act(() => vi.advanceTimersByTimeAsync(RELAUNCH_DELAY_MS));
      expect(invoke).toHaveBeenCalledWith("plugin:process|restart");
    });

    it("shows the error page where no relaunch exists", () => {
      vi.mocked(isDesktopShell).mockReturnValue(false);
      renderBrokenLayout();
      expect(screen.getByRole("alert").textContent).toBe(ERROR_PAGE_TEXT);
    });
  });
});
