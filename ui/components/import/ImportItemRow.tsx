import {
  Check,
  Globe,
  GlobeLock,
  Images,
  Minus,
  Palette,
  Puzzle,
  Shirt,
  X,
  type LucideIcon,
} from "lucide-react";
import { Spinner } from "@/components/ui/spinner";
import { Switch } from "@/components/ui/switch";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { cn } from "@/components/ui/cn";
import type { ImportItem, ImportItemKey } from "@/import/importItems";
import { ImportStatus } from "@/model/enums";
import { useT } from "@/store/useT";

const ICONS: Record<ImportItemKey, LucideIcon> = {
  skinPack: Shirt,
  worldPack: Globe,
  dynamicWorldPack: GlobeLock,
  behaviorPack: Puzzle,
  resourcePack: Palette,
  texturePack: Palette,
  arts: Images,
  addonPack: Puzzle,
};

const BADGE = "flex size-7 shrink-0 items-center justify-center rounded-full";

function StatusBadge({ status }: { status: ImportStatus }) {
  const badge = (() => {
    switch (status) {
      case ImportStatus.IMPORTING:
        return <Spinner className="size-5 text-ocean-blue" />;
      case ImportStatus.NOT_ALLOWED_TO_IMPORT:
        return <Minus className="size-4 text-white" />;
      case ImportStatus.IMPORTED:
        return <Check className="size-4 text-white" />;
      default:
        return <X className="size-4 text-white" />;
    }
  })();
  const colour =
    status === ImportStatus.IMPORTED
      ? "bg-green-600"
      : status === ImportStatus.NOT_ALLOWED_TO_IMPORT
        ? "bg-slate-500"
        : status === ImportStatus.IMPORTING
          ? "bg-transparent"
          : "bg-destructive";
  return (
    <span className={cn(BADGE, colour)} data-testid="import-status" data-status={status}>
      {badge}
    </span>
  );
}

export interface ImportItemRowProps {
  item: ImportItem;
  checked: boolean;
  /** Switches are locked while an import runs or stopped. */
  importing: boolean;
  /** The part's progress, or null while there is none to show. */
  status: ImportStatus | null;
  onCheckedChange: (value: boolean) => void;
}

/** One found part: what it is, whether it is taken, and how its import went. */
export function ImportItemRow({ item, checked, importing, status, onCheckedChange }: ImportItemRowProps) {
  const t = useT();
  const Icon = ICONS[item.key];
  return (
    <li
      className="flex items-center gap-3 border-2 border-black bg-night-skye px-4 py-3"
      data-testid={`import-item-${item.key}`}
    >
      <Icon className="size-5 shrink-0 text-ocean-blue" aria-hidden />
      <span className="flex-1 font-bold">{t(item.label)}</span>
      <Tooltip>
        <TooltipTrigger asChild>
          <span className={cn(BADGE, "bg-green-600/20")} aria-label={t("common.found")}>
            <Check className="size-4 text-green-500" />
          </span>
        </TooltipTrigger>
        <TooltipContent>{t("common.found")}</TooltipContent>
      </Tooltip>
      <Switch
        checked={checked}
        disabled={item.key !== "arts" || importing}
        onCheckedChange={onCheckedChange}
        aria-label={t(item.label)}
        data-testid={`import-switch-${item.key}`}
      />
      {status !== null && <StatusBadge status={status} />}
    </li>
  );
}
