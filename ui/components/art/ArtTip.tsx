import { Lightbulb, X } from "lucide-react";
import { useTips } from "@/components/layout/TipsProvider";
import { Button } from "@/components/ui/button";
import { useT } from "@/store/useT";

/** A one-time hint under an art slot, shown until dismissed. */
export function ArtTip({ id, hint, showMe = false }: { id: string; hint: string; showMe?: boolean }) {
  const t = useT();
  const { showTip, markTipAsSeen } = useTips();
  if (!showTip(id)) return null;
  const dismiss = () => markTipAsSeen(id);
  return (
    <aside
      data-testid={`tip-${id}`}
      className="relative flex gap-3 border-[3px] border-black bg-nearly-black/80 p-3 pr-10 text-sm text-white"
    >
      <Lightbulb className="mt-0.5 size-5 shrink-0 text-warning" />
      <div className="flex flex-col gap-1">
        <p className="font-bold uppercase">{t("project.didYouKnow")}</p>
        <p className="text-white/85">{t(hint)}</p>
        {showMe && (
          <Button variant="raspberry" size="sm" className="mt-1 self-start" onClick={dismiss}>
            {t("project.showMe")}
          </Button>
        )}
      </div>
      <button
        type="button"
        aria-label={t("common.close")}
        className="absolute top-2 right-2 cursor-pointer text-white/70 hover:text-white"
        onClick={dismiss}
      >
        <X className="size-4" />
      </button>
    </aside>
  );
}
