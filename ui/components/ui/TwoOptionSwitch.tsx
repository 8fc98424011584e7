import { cn } from "./cn";

export interface TwoOptionSwitchProps<First extends string, Second extends string> {
  firstOption: First;
  secondOption: Second;
  value: First | Second;
  /** Reports the clicked option, also when it is already chosen. */
  onChange(option: First | Second): void;
  disabled?: boolean;
  testId?: string;
}

/** A two-part switch whose sliding marker sits under the chosen option. */
export function TwoOptionSwitch<First extends string, Second extends string>({
  firstOption,
  secondOption,
  value,
  onChange,
  disabled = false,
  testId,
}: TwoOptionSwitchProps<First, Second>) {
  const second = value === secondOption;
  return (
    <div
      role="radiogroup"
      data-testid={testId}
      className="relative grid w-full grid-cols-2 border-2 border-black bg-nearly-black/40"
    >
      <span
        aria-hidden
        className={cn(
          "absolute inset-y-0 left-0 w-1/2 bg-raspberry transition-transform duration-200",
          second && "translate-x-full",
        )}
      />
      {[firstOption, secondOption].map((option) => (
        <button
          key={option}
          type="button"
          role="radio"
          aria-checked={option === value}
          disabled={disabled}
          onClick={() => onChange(option)}
          className="relative z-10 cursor-pointer py-1.5 text-sm font-bold text-white outline-none focus-visible:ring-2 focus-visible:ring-white/70 disabled:cursor-not-allowed disabled:opacity-50"
        >
          {option}
        </button>
      ))}
    </div>
  );
}
