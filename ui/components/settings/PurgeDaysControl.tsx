import { useEffect, useRef, useState } from "react";
import { Input } from "@/components/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@/components/ui/select";
import { useAppStore } from "@/store";
import { useT } from "@/store/useT";

export const PURGE_DAY_PRESETS = [1, 3, 7, 14, 30] as const;
const CUSTOM = "custom";
// Typing "30" passes through "3"; the purge runs on every change, so a typed
// age is taken once the typing pauses (or the field is left).
const TYPING_PAUSE_MS = 700;

const isPreset = (days: number) => (PURGE_DAY_PRESETS as readonly number[]).includes(days);

/** A typed text as a purge age: a number of at least one day, else null. */
export function customDays(text: string): number | null {
  if (text.trim() === "") return null;
  const days = Number(text);
  return Number.isFinite(days) && days >= 1 ? days : null;
}

/** The age in days above which saved projects are purged: the presets, or a custom number. */
export function PurgeDaysControl() {
  const t = useT();
  const days = useAppStore((state) => state.deleteProjectEveryTime);
  const change = useAppStore((state) => state.changeDeleteProjectEveryTime);
  const [customChosen, setCustomChosen] = useState(() => !isPreset(days));
  const [text, setText] = useState(() => (isPreset(days) ? "" : String(days)));
  const timer = useRef<number | undefined>(undefined);
  const custom = customChosen || !isPreset(days);

  useEffect(() => () => window.clearTimeout(timer.current), []);

  const commit = (value: string): void => {
    window.clearTimeout(timer.current);
    timer.current = undefined;
    const typed = customDays(value);
    if (typed !== null && typed !== useAppStore.getState().deleteProjectEveryTime) change(typed);
  };

  const onSelect = (value: string): void => {
    window.clearTimeout(timer.current);
    if (value === CUSTOM) {
      // The age in force stays until a real one is typed: 0 would purge every saved project.
      setCustomChosen(true);
      setText("");
      return;
    }
    setCustomChosen(false);
    change(Number(value));
  };

  return (
    <div className="flex items-center gap-2">
      <Select value={custom ? CUSTOM : String(days)} onValueChange={onSelect}>
        <SelectTrigger
          className="w-40"
          data-testid="purge-days-select"
          aria-label={t("settings.deleteOldProjectsEvery")}
        >
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {PURGE_DAY_PRESETS.map((preset) => (
            <SelectItem key={preset} value={String(preset)}>
              {`${preset} ${t(preset === 1 ? "settings.day" : "settings.days")}`}
            </SelectItem>
          ))}
          <SelectItem value={CUSTOM}>{t("settings.customDay")}</SelectItem>
        </SelectContent>
      </Select>
      {custom && (
        <Input
          type="number"
          min={1}
          className="w-28"
          data-testid="purge-days-custom"
          aria-label={`${t("settings.deleteOldProjectsEvery")} (${t("settings.customDay")})`}
          placeholder={t("settings.customDay")}
          value={text}
          onChange={(event) => {
            const value = event.target.value;
            setText(value);
            window.clearTimeout(timer.current);
            timer.current = window.setTimeout(() => commit(value), TYPING_PAUSE_MS);
          }}
          onBlur={() => commit(text)}
          onKeyDown={(event) => {
            if (event.key === "Enter") commit(text);
          }}
        />
      )}
    </div>
  );
}
