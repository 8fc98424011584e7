import { motion } from "motion/react";
import { cn } from "@/components/ui/cn";

const SPRING = { type: "spring", stiffness: 300, damping: 30 } as const;

export interface SlidingSwitchOption<T extends string | number> {
  value: T;
  /** Already translated. */
  label: string;
}

export interface SlidingSwitchProps<T extends string | number> {
  options: readonly SlidingSwitchOption<T>[];
  value: T;
  onChange: (value: T) => void;
  className?: string;
  "data-testid"?: string;
}

/** Equal buttons in a row; the chosen one sits on a raspberry background that springs to it. */
export function SlidingSwitch<T extends string | number>({
  options,
  value,
  onChange,
  className,
  "data-testid": testId,
}: SlidingSwitchProps<T>) {
  const index = Math.max(
    0,
    options.findIndex((option) => option.value === value),
  );
  return (
    <div
      role="tablist"
      className={cn("relative flex w-full bg-nearly-black/40", className)}
      data-testid={testId}
    >
      {/* One background moved by its own width per step, so it never has to measure the buttons. */}
      <motion.span
        aria-hidden
        className="absolute inset-y-0 left-0 bg-raspberry"
        style={{ width: `${100 / Math.max(1, options.length)}%` }}
        initial={false}
        animate={{ x: `${index * 100}%` }}
        transition={SPRING}
      />
      {options.map((option) => {
        const selected = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            role="tab"
            aria-selected={selected}
            onClick={() => onChange(option.value)}
            className="relative flex-1 cursor-pointer px-4 py-2 font-bold text-white"
          >
            <span className="relative">{option.label}</span>
          </button>
        );
      })}
    </div>
  );
}
