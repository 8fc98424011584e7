import { X } from "lucide-react";
import { useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { cn } from "./cn";

// A paste is read as a list: these characters separate its entries.
const PASTE_SEPARATORS = /[\n#?=&\t,./-]+/;
const EDGE_NOISE = /^[^A-Za-z0-9]+|[^A-Za-z0-9]+$/g;

/** Marks a field whose Escape key is its own: a dialog around it stays open. */
export const OWN_ESCAPE_ATTRIBUTE = "data-own-escape";

/** The entries of a pasted text not yet in `current`, in order, each once. */
export function tagsFromPaste(text: string, current: readonly string[]): string[] {
  const seen = new Set(current);
  const added: string[] = [];
  for (const piece of text.split(PASTE_SEPARATORS)) {
    const tag = piece.replace(EDGE_NOISE, "").trim();
    if (tag === "" || seen.has(tag)) continue;
    seen.add(tag);
    added.push(tag);
  }
  return added;
}

export interface TagsInputProps {
  value: string[];
  onChange: (tags: string[]) => void;
  placeholder?: string;
  /** Tags are removed only while there are more than this. */
  min?: number;
  /** Tags are added only while there are fewer than this; at it the field is disabled. */
  max?: number;
  className?: string;
  "data-testid"?: string;
}

/** A list of tags as chips followed by a field; Enter or a paste adds, Backspace and the crosses remove. */
export function TagsInput({
  value,
  onChange,
  placeholder,
  min = 0,
  max = Number.POSITIVE_INFINITY,
  className,
  "data-testid": testId,
}: TagsInputProps) {
  const [text, setText] = useState("");
  const [active, setActive] = useState<number | null>(null);
  const canAdd = value.length < max;
  const canRemove = value.length > min;

  const removeAt = (index: number): void => {
    if (!canRemove) return;
    const next = value.filter((_, i) => i !== index);
    onChange(next);
    if (active === null) return;
    setActive(next.length === 0 ? null : index > 0 ? index - 1 : 0);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>): void => {
    const field = event.currentTarget;
    const atStart = field.selectionStart === 0;
    const last = value.length - 1;
    switch (event.key) {
      case "Enter": {
        event.preventDefault();
        if (canAdd && text.trim() !== "" && !value.includes(text)) onChange([...value, text]);
        setText("");
        return;
      }
      case "Backspace":
      case "Delete": {
        if (active !== null) {
          event.preventDefault();
          removeAt(active);
          return;
        }
        const wholeSelected = text !== "" && field.selectionEnd === text.length;
        if (atStart && (text === "" || wholeSelected) && last >= 0) removeAt(last);
        return;
      }
      case "ArrowLeft": {
        if (active !== null) {
          event.preventDefault();
          setActive(Math.max(0, active - 1));
        } else if (atStart && field.selectionEnd === 0 && last >= 0) {
          event.preventDefault();
          setActive(last);
        }
        return;
      }
      case "ArrowRight": {
        if (active === null) return;
        event.preventDefault();
        setActive(active < last ? active + 1 : null);
        return;
      }
      case "Escape": {
        setActive(active === null && last >= 0 ? last : null);
        return;
      }
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLInputElement>): void => {
    event.preventDefault();
    const added = tagsFromPaste(event.clipboardData.getData("text"), value);
    const room = Math.max(0, max - value.length);
    if (added.length > 0 && room > 0) onChange([...value, ...added.slice(0, room)]);
    setText("");
  };

  return (
    <div
      className={cn(
        "flex min-h-10 w-full flex-wrap items-center gap-1.5 border border-border bg-nearly-black/40 px-2 py-1.5",
        className,
      )}
      data-testid={testId}
    >
      {value.map((tag, index) => (
        <span
          key={tag}
          data-active={active === index}
          className={cn(
            "flex items-center gap-1 bg-night-skye px-2 py-0.5 text-sm text-white",
            active === index && "ring-2 ring-raspberry",
          )}
        >
          {tag}
          <button
            type="button"
            aria-label={`× ${tag}`}
            className="cursor-pointer text-white/70 hover:text-raspberry"
            onClick={() => removeAt(index)}
          >
            <X className="size-3.5" />
          </button>
        </span>
      ))}
      <input
        type="text"
        value={text}
        placeholder={placeholder}
        disabled={!canAdd}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
        onPaste={onPaste}
        onClick={() => setActive(null)}
        // Escape walks the tags here, so a surrounding dialog must not close on it.
        {...{ [OWN_ESCAPE_ATTRIBUTE]: value.length > 0 ? "" : undefined }}
        className="min-w-24 flex-1 bg-transparent px-1 text-sm text-foreground outline-none placeholder:text-muted disabled:cursor-not-allowed"
      />
    </div>
  );
}
