import { toast } from "sonner";

/** An error toast with a close button; a fixed id replaces the one already shown. */
export function showPackagingError(text: string, id?: string): void {
  toast.error(text, id === undefined ? { closeButton: true } : { id, closeButton: true });
}

export function showPackagingSuccess(text: string, id: string): void {
  toast.success(text, { id, closeButton: true });
}

export function showPackagingWarning(text: string, id: string): void {
  toast.warning(text, { id, closeButton: true });
}
