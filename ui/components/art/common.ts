import { toast } from "@/components/ui/toaster";
import type { Art, CheckResult } from "@/model/types";

export const PANEL =
  "flex flex-col gap-3 border-[3px] border-black bg-night-skye/85 p-4 shadow-[6px_6px_0_0_rgb(12_22_36)]";
export const HEADING =
  "text-xl font-extrabold tracking-wide text-white uppercase [text-shadow:2px_2px_0_rgb(12_22_36)]";

/** The address an art is shown from. */
export function artSource(art: Art): string {
  return art.url_blob_path || art.virtual_path;
}

/** Shows a refusal of the art slice as an error toast, its correctSize and fileName filled in. */
export function showArtRefusal(
  t: (key: string, values?: Record<string, string>) => string,
  result: CheckResult,
  options: { id?: string } = {},
): void {
  const text = t(result.message ?? "common.unknownError", {
    correctSize: result.correctSize ?? "",
    fileName: result.fileName ?? "",
  });
  toast.error(text, { closeButton: true, ...options });
}
