import { Outlet } from "react-router";
import { ProjectBackground } from "@/components/project/ProjectBackground";
import { ProjectTitle } from "@/components/project/ProjectTitle";
import { ProjectValidator } from "@/components/project/ProjectValidator";
import { StepProgressBar } from "@/components/project/StepProgressBar";

/** The frame shared by every project page: background, step title and progress. */
export function ProjectLayout() {
  return (
    <div className="relative h-full overflow-y-auto bg-berry-blue">
      <ProjectBackground />
      <div className="relative min-h-full">
        <StepProgressBar>
          <ProjectTitle />
          <ProjectValidator>
            <Outlet />
          </ProjectValidator>
        </StepProgressBar>
      </div>
    </div>
  );
}
