import * as Dialog from "@radix-ui/react-dialog";
import type { ReactNode } from "react";
import { cn } from "@/components/ui/cn";
import { OWN_ESCAPE_ATTRIBUTE } from "@/components/ui/tags-input";
import { ModalCloseButton } from "./ModalParts";

export type ModalSize = "sm" | "md" | "lg" | "xl" | "2xl" | "full";

const SIZE_CLASSES: Record<ModalSize, string> = {
  sm: "max-w-[28rem]",
  md: "max-w-[32rem]",
  lg: "max-w-[42rem]",
  xl: "max-w-[56rem]",
  "2xl": "max-w-[72rem]",
  full: "max-w-[calc(100vw-2rem)]",
};

export interface ModalProps {
  isOpen: boolean;
  onClose: () => void;
  title?: ReactNode;
  children?: ReactNode;
  size?: ModalSize;
  className?: string;
  showCloseButton?: boolean;
  /** When false, clicks outside and Escape leave the dialog open. */
  closeOnClickOutside?: boolean;
  "data-testid"?: string;
}

/** The dialog frame: centred, over a transparent overlay, with an optional header. */
export function Modal({
  isOpen,
  onClose,
  title,
  children,
  size = "md",
  className,
  showCloseButton = true,
  closeOnClickOutside = true,
  "data-testid": testId,
}: ModalProps) {
  // A title of one blank stands for "no header at all", close button included.
  const headerHidden = title === " ";
  const hasTitle = title !== undefined && title !== null && title !== "" && !headerHidden;
  const showHeader = !headerHidden && (hasTitle || showCloseButton);

  return (
    <Dialog.Root
      open={isOpen}
      onOpenChange={(open) => {
        if (!open && closeOnClickOutside) onClose();
      }}
    >
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-transparent" />
        <Dialog.Content
          aria-describedby={undefined}
          onEscapeKeyDown={(event) => {
            const target = event.target instanceof Element ? event.target : null;
            if (target?.closest(`[${OWN_ESCAPE_ATTRIBUTE}]`)) event.preventDefault();
          }}
          data-testid={testId}
          className={cn(
            "fixed top-1/2 left-1/2 z-50 flex max-h-[90vh] w-full -translate-x-1/2 -translate-y-1/2 flex-col overflow-hidden border-2 border-black bg-nearly-black text-foreground shadow-[6px_6px_0_0_rgba(0,0,0,0.6)] outline-none",
            SIZE_CLASSES[size],
            className,
          )}
        >
          {showHeader ? (
            <div className="flex items-start justify-between gap-4 px-6 pt-5 pb-2">
              <Dialog.Title className="text-xl font-bold">{hasTitle ? title : null}</Dialog.Title>
              {showCloseButton && <ModalCloseButton onClose={onClose} />}
            </div>
          ) : (
            <Dialog.Title className="sr-only">{hasTitle ? title : ""}</Dialog.Title>
          )}
          <div className="min-h-0 flex-1 overflow-y-auto">{children}</div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
