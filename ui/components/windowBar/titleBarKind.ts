import { useEffect, useState } from "react";
import { isDesktopShell } from "@/ipc/core";
import { osType } from "@/ipc/os";

export type TitleBarKind = "macos" | "windows" | "gnome";

export function titleBarKindOf(os: string | null | undefined): TitleBarKind {
  if (os === "macos") return "macos";
  if (os === "linux") return "gnome";
  return "windows";
}

/** The title bar that suits the system, asked once; windows until the answer comes. */
export function useTitleBarKind(): TitleBarKind {
  const [kind, setKind] = useState<TitleBarKind>("windows");
  useEffect(() => {
    if (!isDesktopShell()) return;
    let active = true;
    void osType()
      .then((os) => active && setKind(titleBarKindOf(os)))
      .catch(() => undefined);
    return () => {
      active = false;
    };
  }, []);
  return kind;
}
