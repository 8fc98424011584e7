import { Slot } from "@radix-ui/react-slot";
import { cva, type VariantProps } from "class-variance-authority";
import type { ComponentProps } from "react";
import { cn } from "./cn";

export const buttonVariants = cva(
  "inline-flex shrink-0 cursor-pointer items-center justify-center gap-2 whitespace-nowrap font-bold transition-colors outline-none select-none focus-visible:ring-2 focus-visible:ring-white/70 disabled:pointer-events-none disabled:opacity-50 [&_svg]:pointer-events-none [&_svg]:shrink-0",
  {
    variants: {
      variant: {
        default: "bg-primary text-primary-foreground hover:bg-primary/90",
        secondary: "bg-night-skye text-white hover:bg-h-night-skye",
        accent: "bg-ocean-blue text-nearly-black hover:bg-ocean-blue/85",
        outline:
          "border-2 border-primary bg-transparent text-foreground hover:bg-primary hover:text-primary-foreground",
        ghost: "bg-transparent hover:bg-white/10",
        link: "bg-transparent text-foreground underline-offset-4 hover:underline",
        pack: "border border-black bg-white text-nearly-black",
        raspberry: "bg-raspberry text-white hover:bg-raspberry/85",
        "night-skye": "bg-night-skye text-white hover:bg-h-night-skye",
        destructive: "bg-destructive text-white hover:bg-destructive/85",
        warning: "bg-warning text-nearly-black hover:bg-warning/85",
      },
      size: {
        default: "h-10 px-4 py-2",
        sm: "h-9 px-3",
        lg: "h-11 px-8",
        icon: "size-10",
      },
    },
    defaultVariants: { variant: "default", size: "default" },
  },
);

export type ButtonProps = ComponentProps<"button"> &
  VariantProps<typeof buttonVariants> & {
    /** Draws the styles onto the single child element instead of a button. */
    asChild?: boolean;
  };

export function Button({ className, variant, size, asChild = false, type, ...props }: ButtonProps) {
  if (asChild) return <Slot className={cn(buttonVariants({ variant, size }), className)} {...props} />;
  return (
    <button type={type ?? "button"} className={cn(buttonVariants({ variant, size }), className)} {...props} />
  );
}
