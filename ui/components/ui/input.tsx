import type { ComponentProps, ReactNode } from "react";
import { useId } from "react";
import { cn } from "./cn";

/** A plain one-line field. */
export function Input({ className, type, ...props }: ComponentProps<"input">) {
  return (
    <input
      type={type ?? "text"}
      className={cn(
        "flex h-9 w-full border border-border bg-nearly-black/40 px-3 py-1 text-sm text-foreground outline-none transition-colors placeholder:text-muted focus:border-primary disabled:cursor-not-allowed disabled:opacity-50",
        className,
      )}
      {...props}
    />
  );
}

export type InputFieldProps = ComponentProps<"input"> & {
  label?: ReactNode;
  error?: string;
  success?: string;
};

/** A field with an optional label above and an error or success band below. */
export function InputField({ label, error, success, className, id, ...props }: InputFieldProps) {
  const ownId = useId();
  const fieldId = id ?? ownId;
  // The message is the field's description, so focusing the field later reads it again.
  const messageId = `${fieldId}-message`;
  return (
    <div className="relative flex w-full flex-col gap-1">
      {label !== undefined && (
        <label htmlFor={fieldId} className="text-sm font-semibold">
          {label}
        </label>
      )}
      <Input
        id={fieldId}
        aria-invalid={error ? true : undefined}
        aria-describedby={error || success ? messageId : undefined}
        className={cn(
          error && "border-[rgb(176_36_65)] focus:border-[rgb(176_36_65)]",
          !error && success && "border-green-600 focus:border-green-600",
          className,
        )}
        {...props}
      />
      {error ? (
        <p
          id={messageId}
          role="alert"
          className="absolute top-full right-0 left-0 z-10 bg-[rgb(176_36_65)] px-2 py-0.5 text-xs text-white"
        >
          {error}
        </p>
      ) : success ? (
        <p
          id={messageId}
          className="absolute top-full right-0 left-0 z-10 bg-green-700 px-2 py-0.5 text-xs text-white"
        >
          {success}
        </p>
      ) : null}
    </div>
  );
}
