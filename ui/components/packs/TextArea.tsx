import type { ComponentProps } from "react";
import { cn } from "@/components/ui/cn";

/** A multi-line text field in the style of the one-line fields. */
export function TextArea({ className, ...props }: ComponentProps<"textarea">) {
  return (
    <textarea
      className={cn(
        "w-full resize-none border border-black bg-nearly-black/50 px-3 py-2 text-sm text-foreground outline-none transition-colors placeholder:text-muted focus:border-primary disabled:cursor-not-allowed disabled:opacity-50",
        className,
      )}
      {...props}
    />
  );
}
