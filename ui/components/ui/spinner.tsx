import { LoaderCircle } from "lucide-react";
import { cn } from "./cn";

/** A 24-pixel turning arc. */
export function Spinner({ className, label }: { className?: string; label?: string }) {
  return (
    <LoaderCircle
      role="status"
      aria-label={label ?? "Loading"}
      className={cn("size-6 animate-turn", className)}
    />
  );
}
