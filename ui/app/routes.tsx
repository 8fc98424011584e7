import type { RouteObject } from "react-router";
import { RouteErrorPage } from "@/components/ErrorPage";
import { AppRoutes } from "@/store/routes";
import { HomePage } from "./HomePage";
import { NotFoundPage } from "./NotFoundPage";
import { AddonPage } from "./project/AddonPage";
import { ArtPage } from "./project/ArtPage";
import { PackagePage } from "./project/PackagePage";
import { ProjectLayout } from "./project/ProjectLayout";
import { SkinPackPage } from "./project/SkinPackPage";
import { TexturePackPage } from "./project/TexturePackPage";
import { DynamicWorldPage, WorldPage } from "./project/WorldPage";
import { RootLayout } from "./RootLayout";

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
        element: <ProjectLayout />,
        children: [
          { path: AppRoutes.PROJECT.ART, element: <ArtPage /> },
          { path: AppRoutes.PROJECT.SKIN_PACK, element: <SkinPackPage /> },
          { path: AppRoutes.PROJECT.WORLD, element: <WorldPage /> },
          { path: AppRoutes.PROJECT.DYNAMIC, element: <DynamicWorldPage /> },
          { path: AppRoutes.PROJECT.TEXTURE_PACK, element: <TexturePackPage /> },
          { path: AppRoutes.PROJECT.ADDON, element: <AddonPage /> },
          { path: AppRoutes.PROJECT.PACKAGE, element: <PackagePage /> },
        ],
      },
      { path: "*", element: <NotFoundPage /> },
    ],
  },
];
