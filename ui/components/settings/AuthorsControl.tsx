import { TagsInput } from "@/components/ui/tags-input";
import { useAppStore } from "@/store";
import { ProjectAuthorsSelectedType } from "@/model/enums";
import { useT } from "@/store/useT";
import { SlidingSwitch } from "./SlidingSwitch";

const RULES = [
  {
    value: ProjectAuthorsSelectedType.OVERRIDE,
    label: "settings.override",
    info: "settings.overrideAuthorInfo",
  },
  { value: ProjectAuthorsSelectedType.MERGE, label: "settings.merge", info: "settings.mergeAuthorInfo" },
  { value: ProjectAuthorsSelectedType.KEEP, label: "settings.keep", info: "settings.keepAuthorInfo" },
] as const;

/** The authors that go into manifests, and how they combine with those of an import. */
export function AuthorsControl() {
  const t = useT();
  const authors = useAppStore((state) => state.projectMetadataAuthors);
  const rule = useAppStore((state) => state.projectMetadataAuthorsSelectedType);
  const changeAuthors = useAppStore((state) => state.changeProjectAuthors);
  const changeRule = useAppStore((state) => state.setProjectAuthorsSelectedType);
  const info = RULES.find((entry) => entry.value === rule)?.info;

  return (
    <div className="flex flex-col gap-2" data-testid="project-authors">
      <h3 className="font-bold">{t("settings.projectAuthors")}</h3>
      <TagsInput value={authors ?? []} onChange={changeAuthors} data-testid="project-authors-input" />
      <SlidingSwitch
        options={RULES.map((entry) => ({ value: entry.value, label: t(entry.label) }))}
        value={rule}
        onChange={changeRule}
      />
      {info && <p className="text-sm text-foreground/80">{t(info)}</p>}
    </div>
  );
}
