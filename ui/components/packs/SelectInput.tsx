import { TriangleAlert } from "lucide-react";
import { useId, useState, type ChangeEvent } from "react";
import { cn } from "@/components/ui/cn";
import { Input } from "@/components/ui/input";
import { useT } from "@/store/useT";

/** How long the list stays after the field loses focus, so a click on a suggestion still lands. */
export const CLOSE_DELAY_MS = 200;

const VERSION_CHARACTERS = /^[\d.]*$/;

const isWellFormedVersion = (value: string): boolean => {
  const parts = value.split(".");
  return parts.length === 3 && parts.every((part) => /^\d+$/.test(part));
};

/**
 * Whether a version field warns: a value missing from the list of game
 * versions, or only a malformed one while no list could be had, since a
 * version cannot be called unknown against an empty list.
 */
export function isVersionInDanger(value: string, options: readonly string[]): boolean {
  return options.length === 0 ? !isWellFormedVersion(value) : !options.includes(value);
}

/** The warning key for a version field's value: its form, else its absence from the list. */
export function versionWarning(value: string): string {
  return isWellFormedVersion(value) ? "pack.errors.doesntExistVersionInList" : "pack.errors.invalidVersion";
}

export interface SelectInputProps {
  options: readonly string[];
  value: string;
  onChange: (value: string) => void;
  disabled?: boolean;
  className?: string;
  /** Shows the warning triangle, and for versions the reason under the field. */
  danger?: boolean;
  /** Only digits and "." can be typed. */
  isVersionInput?: boolean;
  id?: string;
  "data-testid"?: string;
}

/** A one-line field with a list of suggestions that match what is typed. */
export function SelectInput({
  options,
  value,
  onChange,
  disabled,
  className,
  danger,
  isVersionInput,
  id,
  "data-testid": testId,
}: SelectInputProps) {
  const t = useT();
  const messageId = `${useId()}-message`;
  const warned = Boolean(danger && isVersionInput);
  const [text, setText] = useState(value);
  const [shownFor, setShownFor] = useState(value);
  const [suggestions, setSuggestions] = useState<readonly string[]>(options);
  const [open, setOpen] = useState(false);

  // The field follows its value whenever the value changes from outside.
  if (value !== shownFor) {
    setShownFor(value);
    setText(value);
  }

  const typed = (event: ChangeEvent<HTMLInputElement>) => {
    const next = event.target.value;
    if (isVersionInput && !VERSION_CHARACTERS.test(next)) return;
    setText(next);
    onChange(next);
    const wanted = next.toLowerCase();
    setSuggestions(options.filter((option) => option.toLowerCase().includes(wanted)));
    setOpen(true);
  };

  const choose = (option: string) => {
    setText(option);
    onChange(option);
    setOpen(false);
  };

  return (
    <div className={cn("relative w-full", className)}>
      <div className="relative">
        <Input
          id={id}
          data-testid={testId}
          value={text}
          disabled={disabled}
          autoComplete="off"
          aria-invalid={danger || undefined}
          aria-describedby={warned ? messageId : undefined}
          className={cn(
            "border-black bg-nearly-black/50",
            disabled && "bg-warm-gray text-inactive-gray",
            danger && "pr-8",
          )}
          onChange={typed}
          onFocus={() => setOpen(true)}
          onBlur={() => setTimeout(() => setOpen(false), CLOSE_DELAY_MS)}
        />
        {danger && (
          <TriangleAlert
            data-testid={testId ? `${testId}-danger` : "select-input-danger"}
            className="pointer-events-none absolute top-1/2 right-2 size-4 -translate-y-1/2 text-warning"
          />
        )}
      </div>
      {warned && (
        <p id={messageId} role="alert" className="mt-1 text-xs font-semibold text-warning">
          {t(versionWarning(value))}
        </p>
      )}
      {open && !disabled && suggestions.length > 0 && (
        <ul
          role="listbox"
          className="absolute top-10 right-0 left-0 z-20 max-h-48 overflow-y-auto border-2 border-black bg-nearly-black text-sm text-white shadow-[4px_4px_0_0_rgb(0_0_0)]"
        >
          {suggestions.map((option) => (
            <li
              key={option}
              role="option"
              aria-selected={option === text}
              className="cursor-pointer px-3 py-1 hover:bg-night-skye"
              // Keeps the focus in the field; the click itself makes the choice.
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => choose(option)}
            >
              {option}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
