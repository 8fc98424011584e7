import type { ComponentType } from "react";
import type { RouteObject } from "react-router";
import { RouteErrorPage } from "@/components/ErrorPage";
import { AppRoutes } from "@/store/routes";
import { HomePage } from "./HomePage";
import { NotFoundPage } from "./NotFoundPage";
import { RootLayout } from "./RootLayout";

/**
 * A page fetched the first time its route is opened. The project pages carry
 * the 3D preview, the sortable lists and the forms, none of which the home page
 * needs, so they stay out of the script the first paint waits for.
 */
function page<Module>(load: () => Promise<Module>, pick: (module: Module) => ComponentType) {
  return async () => ({ Component: pick(await load()) });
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
        lazy: page(
          () => import("./project/ProjectLayout"),
          (module) => module.ProjectLayout,
        ),
        children: [
          {
            path: AppRoutes.PROJECT.ART,
            lazy: page(
              () => import("./project/ArtPage"),
              (module) => module.ArtPage,
            ),
          },
          {
            path: AppRoutes.PROJECT.SKIN_PACK,
            lazy: page(
              () => import("./project/SkinPackPage"),
              (module) => module.SkinPackPage,
            ),
          },
          {
            path: AppRoutes.PROJECT.WORLD,
            lazy: page(
              () => import("./project/WorldPage"),
              (module) => module.WorldPage,
            ),
          },
          {
            path: AppRoutes.PROJECT.DYNAMIC,
            lazy: page(
              () => import("./project/WorldPage"),
              (module) => module.DynamicWorldPage,
            ),
          },
          {
            path: AppRoutes.PROJECT.TEXTURE_PACK,
            lazy: page(
              () => import("./project/TexturePackPage"),
              (module) => module.TexturePackPage,
            ),
          },
          {
            path: AppRoutes.PROJECT.ADDON,
            lazy: page(
              () => import("./project/AddonPage"),
              (module) => module.AddonPage,
            ),
          },
          {
            path: AppRoutes.PROJECT.PACKAGE,
            lazy: page(
              () => import("./project/PackagePage"),
              (module) => module.PackagePage,
            ),
          },
        ],
      },
      { path: "*", element: <NotFoundPage /> },
    ],
  },
];
