import { useEffect, useState } from "react";
import {
  FAMILY_MESSAGE_MS,
  pickMessage,
  progressMessagesFor,
  rotationDelay,
} from "@/packaging/run/progressMessages";
import { useAppStore } from "@/store";

/**
 * The key of the progress message shown now; empty before the first tick.
 * The rotation restarts with a new tick length whenever the writers start or
 * the pack type changes; a family message hands back to the general list.
 */
export function useProgressMessage(): string {
  const passed = useAppStore((state) => state.passedForPackaging);
  const type = useAppStore((state) => state.project?.packType);
  const [message, setMessage] = useState("");

  useEffect(() => {
    const handBack = new Set<ReturnType<typeof setTimeout>>();
    const tick = setInterval(() => {
      setMessage(pickMessage(progressMessagesFor(type, passed), Math.random()));
      if (!passed) return;
      const timer = setTimeout(() => {
        handBack.delete(timer);
        useAppStore.getState().setPassedForPackaging(false);
      }, FAMILY_MESSAGE_MS);
      handBack.add(timer);
    }, rotationDelay(Math.random()));
    return () => {
      clearInterval(tick);
      for (const timer of handBack) clearTimeout(timer);
    };
  }, [passed, type]);

  return message;
}
