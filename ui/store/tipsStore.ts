import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

/** Local-storage key of the dismissed tips. */
export const TIPS_STORAGE_KEY = "tips-storage";

export interface TipsState {
  /** Tip id → true once the tip was dismissed. */
  tips: Record<string, boolean>;
  setTip: (id: string, seen: boolean) => void;
  isTipSeen: (id: string) => boolean;
}

/** The dismissed tips, kept in the webview's local storage across restarts. */
export const useTipsStore = create<TipsState>()(
  persist(
    (set, get) => ({
      tips: {},
      setTip: (id, seen) => set((state) => ({ tips: { ...state.tips, [id]: seen } })),
      isTipSeen: (id) => get().tips[id] === true,
    }),
    {
      name: TIPS_STORAGE_KEY,
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (state) => ({ tips: state.tips }),
    },
  ),
);
