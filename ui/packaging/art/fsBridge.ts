import { installFakeBridge } from "@/ipc/fakeBridge";
import { APP_DATA, FakeFileStore } from "@/lib/testing/fakeShell";

const text = (value: unknown): string => {
  if (typeof value !== "string") throw new TypeError(`expected a path, got ${String(value)}`);
  return value;
};

/**
 * The desktop shell's file-system and path plugins over an in-memory tree,
 * reached through the real ipc wrappers. Unknown commands reject, so a test
 * notices a call it did not expect.
 */
export function installFakeFs(files = new FakeFileStore().dir(APP_DATA)) {
  const fake = installFakeBridge(async (command, args, body) => {
    switch (command) {
      case "plugin:path|resolve_directory":
        if (args.directory !== "AppData") throw new Error(`unexpected folder ${String(args.directory)}`);
        return APP_DATA;
      case "plugin:fs|exists":
        return files.exists(text(args.path));
      case "plugin:fs|mkdir":
        return files.mkdir(text(args.path), args.options as { recursive?: boolean });
      case "plugin:fs|write_file":
        if (!body) throw new Error("write_file without a body");
        return files.writeFile(text(args.path), body);
      case "plugin:fs|rename":
        return files.rename(text(args.oldPath), text(args.newPath));
      default:
        throw new Error(`unexpected command ${command}`);
    }
  });
  return { ...fake, files };
}
