import { toast } from "sonner";

// The toasts of the running packaging, ended when the next run starts so that
// a success of the last run never stands beside a failure of this one.
const shownThisRun = new Set<string | number>();

/** An error toast with a close button; a fixed id replaces the one already shown. */
export function showPackagingError(text: string, id?: string): void {
  shownThisRun.add(toast.error(text, id === undefined ? { closeButton: true } : { id, closeButton: true }));
}

export function showPackagingSuccess(text: string, id: string): void {
  shownThisRun.add(toast.success(text, { id, closeButton: true }));
}

export function showPackagingWarning(text: string, id: string): void {
  shownThisRun.add(toast.warning(text, { id, closeButton: true }));
}

/** Dismisses every toast the previous packaging run showed. */
export function endPackagingToasts(): void {
  for (const id of shownThisRun) toast.dismiss(id);
  shownThisRun.clear();
}
