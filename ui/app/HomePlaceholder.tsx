import { useEffect, useState } from "react";
import { invoke, isDesktopShell } from "@/ipc/core";

/** Stand-in home page until the real one lands: proves the page, the bridge and a command. */
export function HomePlaceholder() {
  const [session, setSession] = useState<string>("");

  useEffect(() => {
    if (!isDesktopShell()) return;
    invoke<string>("get_session_uuid")
      .then((uuid) => setSession(uuid))
      .catch((error: unknown) => setSession(`error: ${String(error)}`));
  }, []);

  return (
    <main className="flex h-full flex-col items-center justify-center gap-4">
      <h1 className="text-3xl font-semibold">Tessivar By Orlenmoor</h1>
      <p data-testid="session-uuid" className="text-sm text-neutral-400">
        {session ? `Session ${session}` : "Starting…"}
      </p>
    </main>
  );
}
