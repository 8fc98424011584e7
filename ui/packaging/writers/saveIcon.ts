import type { Art } from "@/model/types";
import type { WriterContext } from "./writerResult";

export const PACK_ICON_FILE = "pack_icon.png";
export const WORLD_ICON_FILE = "world_icon.jpeg";

export interface SaveIconOptions {
  /** The writer named in the messages. */
  writer: string;
  /** Text after "Failed to save icon at <target>" (" | " for most writers). */
  failureSuffix?: string;
  /** Whether an art without bytes raises the packaging error flag (default true). */
  flagMissingFile?: boolean;
  /** Write with `createNew`, so an existing file is never replaced. */
  createNew?: boolean;
}

/** Writes the art's bytes as they are to `target`; false when it could not. */
export async function saveIcon(
  context: Pick<WriterContext, "shell" | "addError" | "addInfo" | "setPackagingError">,
  art: Art,
  target: string,
  options: SaveIconOptions,
): Promise<boolean> {
  const files = context.shell.files;
  const { writer, failureSuffix = " | ", flagMissingFile = true, createNew = false } = options;
  context.addInfo(`[packaging] [${writer}] → Saving icon at ${art.path} [START]`);
  if (!art.file) {
    context.addError(`[saveIcon] [${writer}] → Icon file is null at ${target}`);
    if (flagMissingFile) context.setPackagingError(true);
    return false;
  }
  try {
    try {
      if (await files.exists(target)) await files.remove(target);
    } catch {
      // The write below reports a file that is still in the way.
    }
    const bytes = new Uint8Array(await art.file.arrayBuffer());
    await files.writeFile(target, bytes, createNew ? { createNew: true } : undefined);
    context.addInfo(`[packaging] [${writer}] → Icon saved at ${target}`);
    return true;
  } catch (error) {
    context.addError(`[saveIcon] [${writer}] → Failed to save icon at ${target}${failureSuffix}`, error);
    context.setPackagingError(true);
    return false;
  }
}

/**
 * Whether the icon the imported pack brought is already at `target`; the
 * package then keeps it when the project holds no art for it.
 */
export async function keepsInputIcon(
  context: Pick<WriterContext, "shell" | "addInfo">,
  target: string,
  writer: string,
): Promise<boolean> {
  try {
    if (!(await context.shell.files.exists(target))) return false;
  } catch {
    return false;
  }
  context.addInfo(`[packaging] [${writer}] → Kept the pack's own icon at ${target}`);
  return true;
}
