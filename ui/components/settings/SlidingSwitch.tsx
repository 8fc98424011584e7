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
  /** Names the sliding background; unique per switch on the page. */
  layoutId: string;
  className?: string;
  "data-testid"?: string;
}

/** Equal buttons in a row; the chosen one sits on a raspberry background that springs to it. */
export function SlidingSwitch<T extends string | number>({
  options,
  value,
  onChange,
  layoutId,
  className,
  "data-testid": testId,
}: SlidingSwitchProps<T>) {
  return (
    <div role="tablist" className={cn("flex w-full bg-nearly-black/40", className)} data-testid={testId}>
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
            {selected && (
              <motion.span
                layoutId={layoutId}
                transition={SPRING}
                className="absolute inset-0 bg-raspberry"
              />
            )}
            <span className="relative">{option.label}</span>
          </button>
        );
      })}
    </div>
  );
}
