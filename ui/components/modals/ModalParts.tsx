import { X } from "lucide-react";
import type { ReactNode } from "react";
import { useT } from "@/store/useT";

/** The cross in a dialog's top corner. */
export function ModalCloseButton({ onClose }: { onClose: () => void }) {
  const t = useT();
  return (
    <button
      type="button"
      onClick={onClose}
      aria-label={t("common.close")}
      className="cursor-pointer p-1 text-foreground/70 transition-colors hover:text-raspberry"
    >
      <X className="size-5" />
    </button>
  );
}

export interface QuestionPanelProps {
  /** Already translated. */
  title: string;
  /** Already translated. */
  text: string;
  onClose: () => void;
  /** The answer buttons, laid out in one row. */
  children: ReactNode;
}

/** The body of a question dialog shown without the frame's header: heading, cross, question, answers. */
export function QuestionPanel({ title, text, onClose, children }: QuestionPanelProps) {
  return (
    <div className="flex flex-col gap-4 p-6">
      <div className="flex items-start justify-between gap-4">
        <h2 className="text-xl font-bold">{title}</h2>
        <ModalCloseButton onClose={onClose} />
      </div>
      <p className="text-foreground/85">{text}</p>
      <div className="flex gap-3">{children}</div>
    </div>
  );
}
