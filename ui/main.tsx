import "@fontsource/catamaran/latin-400.css";
import "@fontsource/catamaran/latin-600.css";
import "@fontsource/catamaran/latin-700.css";
import "@fontsource/catamaran/latin-800.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { createBrowserRouter, RouterProvider } from "react-router";
import { GlobalErrorBoundary } from "@/components/ErrorPage";
import { beginStartup } from "@/components/layout/AppBootstrap";
import { startErrorLayer } from "@/lib/error/handleUIError";
import { traceRouteChange } from "@/lib/error/errorReport";
import { markStartup } from "@/lib/startup/firstPaint";
import { connectStore } from "./app/connectStore";
import { routes } from "./app/routes";
import "./styles.css";

markStartup("script");
void startErrorLayer();
connectStore();

// The window opens the page as "/index.html"; the home route is "/".
if (window.location.pathname === "/index.html") {
  window.history.replaceState(window.history.state, "", `/${window.location.search}${window.location.hash}`);
}

const router = createBrowserRouter(routes);
router.subscribe((state) => traceRouteChange(state.location.pathname));
// The settings and the session are read while the first render builds the page.
beginStartup();

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <GlobalErrorBoundary>
        <RouterProvider router={router} />
      </GlobalErrorBoundary>
    </StrictMode>,
  );
}
