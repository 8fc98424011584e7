import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { Button } from "@/components/ui/button";

/** A titled block of setting rows. */
export function SettingsGroup({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <h3 className="border-b border-white/15 pb-1 font-bold text-ocean-blue">{title}</h3>
      <div className="flex flex-col gap-2">{children}</div>
    </section>
  );
}

/** A label on the left, its control on the right. */
export function SettingsRow({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex min-h-9 items-center justify-between gap-4">
      <span>{label}</span>
      {children}
    </div>
  );
}

/** A row whose control is one icon button; destructive ones are red. */
export function ActionRow({
  label,
  icon: Icon,
  onClick,
  destructive = false,
  testId,
}: {
  /** Already translated. */
  label: string;
  icon: LucideIcon;
  onClick: () => void;
  destructive?: boolean;
  testId?: string;
}) {
  return (
    <SettingsRow label={label}>
      <Button
        size="icon"
        variant={destructive ? "destructive" : "night-skye"}
        aria-label={label}
        data-testid={testId}
        onClick={onClick}
      >
        <Icon className="size-5" />
      </Button>
    </SettingsRow>
  );
}
