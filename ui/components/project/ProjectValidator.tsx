import { useEffect, type ReactNode } from "react";
import { useLocation, useNavigate } from "react-router";
import { toast } from "@/components/ui/toaster";
import { useAppStore } from "@/store";
import { AppRoutes } from "@/store/routes";

/** Sends the user home, with a toast, whenever a project page is open without a project. */
export function ProjectValidator({ children }: { children?: ReactNode }) {
  const project = useAppStore((state) => state.project);
  const navigate = useNavigate();
  const { pathname } = useLocation();

  useEffect(() => {
    const { t, isEditing, addError } = useAppStore.getState();
    if (project && isEditing()) return;
    toast.error(t("pack.errors.noPack"), { id: "not-editing-pack", closeButton: true });
    const step = pathname.split("/").filter(Boolean).pop() ?? "home";
    addError(`[ProjectValidator] [${step}] → No project found to edit`);
    void navigate(AppRoutes.HOME, { replace: true });
    // The path is only read for the log line; the check follows the project.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [project, navigate]);

  return project ? children : null;
}
