import type { ComponentType } from "react";
import type { RouteObject } from "react-router";
import { RouteErrorPage } from "@/components/ErrorPage";
import { AppRoutes } from "@/store/routes";
import { HomePage } from "./HomePage";
import { NotFoundPage } from "./NotFoundPage";
import { RootLayout } from "./RootLayout";

/**
 * A project page, fetched the first time its route is opened. The project pages
 * carry the 3D preview, the sortable lists and the forms, none of which the
 * home page needs, so they stay out of the script the first paint waits for.
 */
function projectPage(route: string, load: () => Promise<ComponentType>): RouteObject {
  return { path: route, lazy: async () => ({ Component: await load() }) };
}

/**
 * Every page of the application under the root layout; the router matches with
 * or without the trailing slash. The project frame has no path of its own, so
 * "/project/" itself is no page and finds the not-found page.
 */
export const routes: RouteObject[] = [
  {
    element: <RootLayout />,
    errorElement: <RouteErrorPage />,
    children: [
      { path: AppRoutes.HOME, element: <HomePage /> },
      {
        lazy: async () => ({ Component: (await import("./project/ProjectLayout")).ProjectLayout }),
        children: [
          projectPage(AppRoutes.PROJECT.ART, async () => (await import("./project/ArtPage")).ArtPage),
          projectPage(
            AppRoutes.PROJECT.SKIN_PACK,
            async () => (await import("./project/SkinPackPage")).SkinPackPage,
          ),
          projectPage(AppRoutes.PROJECT.WORLD, async () => (await import("./project/WorldPage")).WorldPage),
          projectPage(
            AppRoutes.PROJECT.DYNAMIC,
            async () => (await import("./project/WorldPage")).DynamicWorldPage,
          ),
          projectPage(
            AppRoutes.PROJECT.TEXTURE_PACK,
            async () => (await import("./project/TexturePackPage")).TexturePackPage,
          ),
          projectPage(AppRoutes.PROJECT.ADDON, async () => (await import("./project/AddonPage")).AddonPage),
          projectPage(
            AppRoutes.PROJECT.PACKAGE,
            async () => (await import("./project/PackagePage")).PackagePage,
          ),
        ],
      },
      { path: "*", element: <NotFoundPage /> },
    ],
  },
];
