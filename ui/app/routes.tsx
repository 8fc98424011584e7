import type { RouteObject } from "react-router";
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

const project = (path: string) => path.slice("/project/".length);

/** Every page of the application under the root layout; the router matches with or without the trailing slash. */
export const routes: RouteObject[] = [
  {
    element: <RootLayout />,
    children: [
      { path: AppRoutes.HOME, element: <HomePage /> },
      {
        path: "/project",
        element: <ProjectLayout />,
        children: [
          { path: project(AppRoutes.PROJECT.ART), element: <ArtPage /> },
          { path: project(AppRoutes.PROJECT.SKIN_PACK), element: <SkinPackPage /> },
          { path: project(AppRoutes.PROJECT.WORLD), element: <WorldPage /> },
          { path: project(AppRoutes.PROJECT.DYNAMIC), element: <DynamicWorldPage /> },
          { path: project(AppRoutes.PROJECT.TEXTURE_PACK), element: <TexturePackPage /> },
          { path: project(AppRoutes.PROJECT.ADDON), element: <AddonPage /> },
          { path: project(AppRoutes.PROJECT.PACKAGE), element: <PackagePage /> },
        ],
      },
      { path: "*", element: <NotFoundPage /> },
    ],
  },
];
