import type { RouteObject } from "react-router";
import { AppRoutes } from "@/store/routes";
import { HomePage } from "./HomePage";
import { NotFoundPage } from "./NotFoundPage";
import { PackagePage } from "./project/PackagePage";
import { ProjectLayout } from "./project/ProjectLayout";
import { StepPage } from "./project/StepPage";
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
          { path: project(AppRoutes.PROJECT.ART), element: <StepPage name="art" /> },
          { path: project(AppRoutes.PROJECT.SKIN_PACK), element: <StepPage name="skin-pack" /> },
          { path: project(AppRoutes.PROJECT.WORLD), element: <StepPage name="world" /> },
          { path: project(AppRoutes.PROJECT.DYNAMIC), element: <StepPage name="dynamic" /> },
          { path: project(AppRoutes.PROJECT.TEXTURE_PACK), element: <StepPage name="texture-pack" /> },
          { path: project(AppRoutes.PROJECT.ADDON), element: <StepPage name="addon" /> },
          { path: project(AppRoutes.PROJECT.PACKAGE), element: <PackagePage /> },
        ],
      },
      { path: "*", element: <NotFoundPage /> },
    ],
  },
];
