import { cn } from "./cn";

export interface ToggleButtonProps {
  on: boolean;
  onChange(on: boolean): void;
  label: string;
  disabled?: boolean;
}

/** A button that flips between on and off. */
export function ToggleButton({ on, onChange, label, disabled = false }: ToggleButtonProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      disabled={disabled}
      onClick={() => onChange(!on)}
      className={cn(
        "flex w-full cursor-pointer items-center justify-between gap-2 border-2 border-black px-3 py-1.5 text-sm font-bold transition-colors outline-none focus-visible:ring-2 focus-visible:ring-white/70 disabled:cursor-not-allowed disabled:opacity-50",
        on ? "bg-raspberry text-white" : "bg-night-skye text-white/80",
      )}
    >
      <span>{label}</span>
      <span aria-hidden className={cn("size-3 border border-black", on ? "bg-white" : "bg-transparent")} />
    </button>
  );
}
