import { CircleAlert, CircleCheck, OctagonX } from "lucide-react";
import { Toaster as Sonner, toast } from "sonner";
import { LogManager } from "@/lib/log/LogManager";
import { Spinner } from "./spinner";

/** Clears the step bar (its buttons and padding are under 5 rem high). */
export const TOAST_BOTTOM_OFFSET = "6rem";

/** How long a toast stays on screen. */
export const TOAST_DURATION = 3000;

/**
 * The one toast container. A toast shown with a text id that is already on
 * screen replaces it, so one situation never stacks up.
 */
export function Toaster({ theme = "dark" }: { theme?: "dark" | "light" }) {
  return (
    <Sonner
      theme={theme}
      position="bottom-right"
      // Above the wizard's step bar, which is fixed along the window's bottom edge.
      offset={{ bottom: TOAST_BOTTOM_OFFSET, right: "1.5rem" }}
      visibleToasts={3}
      duration={TOAST_DURATION}
      icons={{
        error: <OctagonX className="size-5 text-destructive" />,
        success: <CircleCheck className="size-5 text-green-500" />,
        warning: <CircleAlert className="size-5 text-warning" />,
        info: <CircleAlert className="size-5 text-ocean-blue" />,
        // The program's own stepped spinner: the built-in one animates twelve bars on every frame.
        loading: <Spinner className="size-5" />,
      }}
      toastOptions={{ classNames: { toast: "font-sans !rounded-none" } }}
    />
  );
}

/** Dismisses every toast that carries a text id (a situation), leaving anonymous ones. */
export function dismissSituationToasts(): void {
  for (const shown of toast.getToasts()) {
    if (typeof shown.id !== "string") continue;
    void LogManager.info("Dismissing toast", shown.id);
    toast.dismiss(shown.id);
  }
}

export { toast };
