import { toast } from "sonner";
import type { PackagingToasts } from "./host";

// The toasts of the running packaging, ended when the next run starts so that
// a success of the last run never stands beside a failure of this one.
const shownThisRun = new Set<string | number>();

/** Packaging's toasts, each with a close button; a fixed id replaces the one already shown. */
export const packagingToasts: PackagingToasts = {
  error: (text, id) => {
    shownThisRun.add(toast.error(text, id === undefined ? { closeButton: true } : { id, closeButton: true }));
  },
  success: (text, id) => void shownThisRun.add(toast.success(text, { id, closeButton: true })),
  warning: (text, id) => void shownThisRun.add(toast.warning(text, { id, closeButton: true })),
  dismissShown: () => {
    for (const id of shownThisRun) toast.dismiss(id);
    shownThisRun.clear();
  },
};
