import { FileStack } from "lucide-react";
import {
  useEffect,
  useRef,
  useState,
  type ChangeEvent,
  type CSSProperties,
  type DragEvent,
  type ReactNode,
} from "react";
import { cn } from "@/components/ui/cn";
import { toast } from "@/components/ui/toaster";
import { isDesktopShell } from "@/ipc/core";
import { pickFiles } from "@/lib/files/pickFiles";
import { LogManager } from "@/lib/log/LogManager";
import { ports } from "@/lib/ports";
import { useT } from "@/store/useT";

/** The formats every image field of the program takes. */
export const IMAGE_FORMATS: readonly string[] = ["png", "jpg", "jpeg", "psd"];

const REQUIRED_TYPE: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
};

export interface DropZoneProps {
  /** Element id; other buttons open the picker by clicking this element. */
  id?: string;
  /** The zone's accessible name: its content is often an icon alone. */
  label?: string;
  className?: string;
  containerStyles?: CSSProperties;
  /** Receives the accepted files, in the order given. */
  onUploadAction: (files: File[]) => void;
  /** Most files accepted at once. */
  count?: number;
  /** Accepted extensions in lower case; without them every file is accepted. */
  formats?: readonly string[];
  openDialogOnClick?: boolean;
  /** Ignores clicks, keys and drops, drawn faded. */
  disabled?: boolean;
  /** ".psd" files are accepted and converted to JPEG. */
  allowPsd?: boolean;
  onDragEnter?: (event: DragEvent<HTMLElement>) => void;
  onDragLeave?: (event: DragEvent<HTMLElement>) => void;
  onDrop?: (files: File[]) => void;
  children?: ReactNode;
}

export interface AcceptOptions {
  count?: number;
  formats?: readonly string[];
  allowPsd: boolean;
}

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot === -1 ? "" : name.slice(dot + 1).toLowerCase();
}

/**
 * Sorts out the files a user dropped or picked: PSD documents become JPEG
 * files, files of other formats are left out. Each refusal is passed to
 * `refuse` as a ready text.
 */
export async function acceptFiles(
  files: readonly File[],
  { count, formats, allowPsd }: AcceptOptions,
  t: (key: string) => string,
  refuse: (text: string) => void,
): Promise<File[]> {
  if (count !== undefined && files.length > count) {
    refuse(`${t("common.fileCountError")}${count}`);
    return [];
  }
  const accepted: File[] = [];
  for (const file of files) {
    const extension = extensionOf(file.name);
    if (extension === "psd") {
      if (!allowPsd) {
        refuse(t("common.fileCompatibleError"));
        continue;
      }
      try {
        accepted.push(await ports.images().convertPsdToJpeg(file));
      } catch (error) {
        void LogManager.error("[DropZone] → Could not convert the PSD file", file.name, error);
        refuse(t("common.psdImportError"));
      }
      continue;
    }
    if (formats) {
      const required = REQUIRED_TYPE[extension];
      if (!formats.includes(extension) || (required !== undefined && file.type !== required)) continue;
    }
    accepted.push(file);
  }
  if (accepted.length === 0 && formats) refuse(`${t("common.fileCompatibleError")}${formats.join(", ")}`);
  return accepted;
}

/** The extensions the picker offers; none means every file. */
function offeredExtensions(formats: readonly string[] | undefined, allowPsd: boolean): string[] | undefined {
  if (!formats) return undefined;
  return [...new Set([...formats, ...(allowPsd ? ["psd"] : [])])];
}

/** A field that takes image files dropped on it or picked with the open dialog. */
export function DropZone({
  id,
  label,
  className,
  containerStyles,
  onUploadAction,
  count,
  formats,
  openDialogOnClick = true,
  disabled = false,
  allowPsd = true,
  onDragEnter,
  onDragLeave,
  onDrop,
  children,
}: DropZoneProps) {
  const t = useT();
  const [dragging, setDragging] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const extensions = offeredExtensions(formats, allowPsd);

  // A drop that misses the zone must not make the window open the file in place of the page.
  useEffect(() => {
    const suppress = (event: globalThis.DragEvent) => event.preventDefault();
    window.addEventListener("dragover", suppress);
    window.addEventListener("drop", suppress);
    return () => {
      window.removeEventListener("dragover", suppress);
      window.removeEventListener("drop", suppress);
    };
  }, []);

  const process = async (files: File[]) => {
    const refuse = (text: string) => void toast.error(text, { closeButton: true });
    const accepted = await acceptFiles(files, { count, formats, allowPsd }, t, refuse);
    if (accepted.length > 0) onUploadAction(accepted);
  };

  const openPicker = async () => {
    if (!isDesktopShell()) {
      input.current?.click();
      return;
    }
    try {
      const files = await pickFiles({ extensions, multiple: count !== 1, filterName: t("common.images") });
      if (files.length > 0) await process(files);
    } catch (error) {
      void LogManager.error("[DropZone] → Could not pick files", error);
    }
  };

  const picked = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    event.target.value = "";
    if (files.length > 0) void process(files);
  };

  const dropped = (event: DragEvent<HTMLElement>) => {
    event.preventDefault();
    setDragging(false);
    if (disabled) return;
    const files = Array.from(event.dataTransfer.files);
    onDrop?.(files);
    void process(files);
  };

  return (
    <div
      id={id}
      data-testid={id ? `dropzone-${id}` : "dropzone"}
      role={openDialogOnClick ? "button" : undefined}
      aria-label={label}
      tabIndex={openDialogOnClick ? 0 : undefined}
      aria-disabled={disabled || undefined}
      className={cn(
        "relative",
        openDialogOnClick && "cursor-pointer",
        disabled && "cursor-not-allowed opacity-50",
        className,
      )}
      style={containerStyles}
      onClick={
        openDialogOnClick
          ? () => {
              if (!disabled) void openPicker();
            }
          : undefined
      }
      onKeyDown={
        openDialogOnClick
          ? (event) => {
              if (event.key === "Enter" || event.key === " ") {
                event.preventDefault();
                if (!disabled) void openPicker();
              }
            }
          : undefined
      }
      onDragEnter={(event) => {
        event.preventDefault();
        if (disabled) return;
        setDragging(true);
        onDragEnter?.(event);
      }}
      onDragOver={(event) => event.preventDefault()}
      onDrop={dropped}
    >
      {children}
      {dragging && (
        <div
          data-testid="dropzone-overlay"
          className="absolute inset-0 z-10 flex items-center justify-center border-[3px] border-black bg-nearly-black/70"
          onDragOver={(event) => event.preventDefault()}
          onDragLeave={(event) => {
            setDragging(false);
            onDragLeave?.(event);
          }}
        >
          <FileStack className="pointer-events-none size-12 text-white" />
        </div>
      )}
      <input
        ref={input}
        type="file"
        hidden
        data-testid="dropzone-input"
        accept={extensions?.map((extension) => `.${extension}`).join(",")}
        multiple={count !== 1}
        onClick={(event) => event.stopPropagation()}
        onChange={picked}
      />
    </div>
  );
}
