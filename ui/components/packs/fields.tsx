import { useId, useMemo, type ReactNode } from "react";
import { Input } from "@/components/ui/input";
import { useAppStore } from "@/store";
import { TextActionError } from "@/model/texts";
import { isVersionInDanger, SelectInput } from "./SelectInput";
import { fieldClass, labelClass } from "./styles";
import { TextArea } from "./TextArea";

/** A label above one field of a card; the field gets the id passed to `children`. */
export function CardField({
  label,
  loaded,
  children,
}: {
  label: string;
  loaded: boolean;
  children: (id: string) => ReactNode;
}) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className={labelClass(loaded)}>
        {label}
      </label>
      {children(id)}
    </div>
  );
}

/** Runs a text action; a part without its default language index keeps its texts, logged. */
export function editText(edit: () => void): void {
  try {
    edit();
  } catch (error) {
    if (!(error instanceof TextActionError)) throw error;
    useAppStore.getState().addWarn("[packs] → Text not changed | ", error.message);
  }
}

/** The options of the game-version fields: the dotted values of the stored list. */
export function useVersionOptions(): string[] {
  const versions = useAppStore((state) => state.minecraftVersions);
  return useMemo(() => versions.map((option) => option.value), [versions]);
}

interface CardTextProps {
  label: string;
  loaded: boolean;
  value: string;
  onChange: (value: string) => void;
  "data-testid": string;
}

/** A one-line field of a card, empty and disabled while the part is not loaded. */
export function CardInput({ label, loaded, value, onChange, "data-testid": testId }: CardTextProps) {
  return (
    <CardField label={label} loaded={loaded}>
      {(id) => (
        <Input
          id={id}
          data-testid={testId}
          disabled={!loaded}
          className={fieldClass(loaded)}
          value={loaded ? value : ""}
          onChange={(event) => onChange(event.target.value)}
        />
      )}
    </CardField>
  );
}

/** The description box of a card: four rows, so that the whole card fits the window; it scrolls when longer. */
export function CardDescription({
  label,
  loaded,
  value,
  onChange,
  placeholder,
  "data-testid": testId,
}: CardTextProps & { placeholder?: string }) {
  return (
    <CardField label={label} loaded={loaded}>
      {(id) => (
        <TextArea
          id={id}
          data-testid={testId}
          rows={4}
          disabled={!loaded}
          className={fieldClass(loaded)}
          placeholder={placeholder}
          value={loaded ? value : ""}
          onChange={(event) => onChange(event.target.value)}
        />
      )}
    </CardField>
  );
}

interface CardEngineProps {
  label: string;
  loaded: boolean;
  value: string;
  /** The value is warned about when it is not among the stored versions. */
  checked: boolean;
  onChange: (value: string) => void;
  "data-testid": string;
}

/** The engine-version field of a card, over the stored game versions. */
export function CardEngineVersion({
  label,
  loaded,
  value,
  checked,
  onChange,
  "data-testid": testId,
}: CardEngineProps) {
  const options = useVersionOptions();
  const danger = loaded && checked && isVersionInDanger(value, options);
  return (
    <CardField label={label} loaded={loaded}>
      {(id) => (
        <SelectInput
          id={id}
          data-testid={testId}
          options={options}
          value={loaded ? value : ""}
          disabled={!loaded}
          danger={danger}
          isVersionInput
          onChange={onChange}
        />
      )}
    </CardField>
  );
}
