import * as CheckboxPrimitive from "@radix-ui/react-checkbox";
import { Check, Minus } from "lucide-react";
import type { ComponentProps } from "react";
import { cn } from "./cn";

type CheckboxProps = Omit<
  ComponentProps<typeof CheckboxPrimitive.Root>,
  "checked" | "onCheckedChange" | "onChange"
> & {
  /** true, false, or "indeterminate" for the dash. */
  isSelected?: boolean | "indeterminate";
  onChange?: (selected: boolean) => void;
};

/** A box that shows a tick when selected and a dash when indeterminate. */
export function Checkbox({ isSelected = false, onChange, className, ...props }: CheckboxProps) {
  return (
    <CheckboxPrimitive.Root
      checked={isSelected}
      onCheckedChange={(state) => onChange?.(state === true)}
      className={cn(
        "peer flex size-4 shrink-0 cursor-pointer items-center justify-center border border-primary outline-none focus-visible:ring-2 focus-visible:ring-white/70 disabled:cursor-not-allowed disabled:opacity-50 data-[state=checked]:bg-primary data-[state=checked]:text-primary-foreground data-[state=indeterminate]:bg-primary data-[state=indeterminate]:text-primary-foreground",
        className,
      )}
      {...props}
    >
      <CheckboxPrimitive.Indicator className="flex items-center justify-center">
        {isSelected === "indeterminate" ? <Minus className="size-3.5" /> : <Check className="size-3.5" />}
      </CheckboxPrimitive.Indicator>
    </CheckboxPrimitive.Root>
  );
}
