import { useRef } from "react";
import { Button } from "@/components/ui/button";
import { toast } from "@/components/ui/toaster";
import { convertPsdToJpeg } from "@/lib/image";
import { sniffImageFormat } from "@/lib/image/imageSize";
import { useAppStore } from "@/store";
import type { CheckResult } from "@/model/types";
import { useT } from "@/store/useT";

export const INVALID_FORMAT = "project.views.art.errors.imageInvalidFormat";
const ACCEPTED_TYPES = "image/png, image/jpeg, image/jpg";

/** What became of a chosen file: stored, or the message key and values to show. */
export type PartnerArtChoice =
  { ok: true } | { ok: false; message: string; values?: Record<string, string | undefined> };

export interface PartnerArtDeps {
  convertPsd: (file: File) => Promise<File>;
  upload: (file: File) => Promise<CheckResult>;
}

/** A PSD becomes its composite as JPEG; then only PNG and JPEG content goes to the upload. */
export async function choosePartnerArt(file: File, deps: PartnerArtDeps): Promise<PartnerArtChoice> {
  let chosen = file;
  if (/\.psd$/i.test(file.name)) {
    try {
      chosen = await deps.convertPsd(file);
    } catch {
      return { ok: false, message: INVALID_FORMAT };
    }
  }
  // The content decides, not the name or the type the picker reported.
  const format = sniffImageFormat(new Uint8Array(await chosen.slice(0, 16).arrayBuffer()));
  if (format !== "png" && format !== "jpeg") return { ok: false, message: INVALID_FORMAT };
  const result = await deps.upload(chosen);
  if (result.success) return { ok: true };
  return {
    ok: false,
    message: result.message ?? "common.unknownError",
    values: { correctSize: result.correctSize, fileName: result.fileName },
  };
}

/** The partner art that new projects start with: its picture and delete button, or a file picker. */
export function PartnerArtControl() {
  const t = useT();
  const art = useAppStore((state) => state.defaultPartnerArt);
  const upload = useAppStore((state) => state.uploadDefaultPartnerArt);
  const remove = useAppStore((state) => state.deleteDefaultPartnerArt);
  const picker = useRef<HTMLInputElement>(null);

  const onFile = async (file: File | undefined): Promise<void> => {
    if (!file) return;
    const choice = await choosePartnerArt(file, { convertPsd: (psd) => convertPsdToJpeg(psd), upload });
    if (!choice.ok) toast.error(t(choice.message, choice.values), { id: choice.message });
  };

  return (
    <div className="flex flex-col gap-2" data-testid="default-partner-art">
      <h3 className="font-bold">
        {t("settings.defaultPartnerArt")}{" "}
        <span className="font-normal text-foreground/70">(1920 x 1080)</span>
      </h3>
      {art ? (
        <div className="flex items-end gap-4">
          <img
            src={art.url_blob_path || art.virtual_path}
            alt={t("settings.defaultPartnerArt")}
            className="aspect-video max-h-[150px] max-w-[270px] border border-black object-cover"
          />
          <Button variant="destructive" onClick={() => void remove()}>
            {t("settings.deleteImage")}
          </Button>
        </div>
      ) : (
        <div>
          <Button variant="raspberry" onClick={() => picker.current?.click()}>
            {t("settings.selectImage")}
          </Button>
          <input
            ref={picker}
            type="file"
            accept={ACCEPTED_TYPES}
            className="hidden"
            data-testid="default-partner-art-input"
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = "";
              void onFile(file);
            }}
          />
        </div>
      )}
    </div>
  );
}
