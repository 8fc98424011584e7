import { createContext, useContext, useMemo, type ReactNode } from "react";
import { useTipsStore } from "@/store/tipsStore";

interface TipsContextValue {
  /** True while the tip has not been dismissed. */
  showTip: (id: string) => boolean;
  markTipAsSeen: (id: string) => void;
}

const TipsContext = createContext<TipsContextValue | null>(null);

export function TipsProvider({ children }: { children?: ReactNode }) {
  const tips = useTipsStore((state) => state.tips);
  const setTip = useTipsStore((state) => state.setTip);
  const value = useMemo<TipsContextValue>(
    () => ({ showTip: (id) => tips[id] !== true, markTipAsSeen: (id) => setTip(id, true) }),
    [tips, setTip],
  );
  return <TipsContext.Provider value={value}>{children}</TipsContext.Provider>;
}

export function useTips(): TipsContextValue {
  const value = useContext(TipsContext);
  if (!value) throw new Error("useTips must be used within a TipsProvider");
  return value;
}
