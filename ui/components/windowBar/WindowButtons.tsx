import { useSystemTheme } from "@/components/layout/ThemeRoot";
import { cn } from "@/components/ui/cn";
import { useT } from "@/store/useT";
import { useWindowControls } from "./WindowControls";

/** The button glyphs, drawn in a 10 × 10 box with a 1-pixel stroke. */
function Glyph({ shape }: { shape: "minimize" | "maximize" | "restore" | "close" }) {
  return (
    <svg
      viewBox="0 0 10 10"
      className="size-2.5"
      fill="none"
      stroke="currentColor"
      strokeWidth="1"
      aria-hidden
    >
      {shape === "minimize" && <path d="M0 5.5h10" />}
      {shape === "maximize" && <rect x="0.5" y="0.5" width="9" height="9" />}
      {shape === "restore" && (
        <>
          <rect x="0.5" y="2.5" width="7" height="7" />
          <path d="M2.5 2.5v-2h7v7h-2" />
        </>
      )}
      {shape === "close" && <path d="M0.5 0.5l9 9M9.5 0.5l-9 9" />}
    </svg>
  );
}

function WindowButtonRow({
  className,
  buttonClass,
}: {
  className: string;
  buttonClass: (id: string) => string;
}) {
  const t = useT();
  const controls = useWindowControls();
  const maximized = controls.isWindowMaximized;
  const buttons = [
    {
      id: "minimize",
      shape: "minimize",
      label: t("windowBar.window.minimize"),
      onClick: controls.minimizeWindow,
    },
    {
      id: "maximize",
      shape: maximized ? "restore" : "maximize",
      label: t(maximized ? "windowBar.window.restore" : "windowBar.window.maximize"),
      onClick: controls.maximizeWindow,
    },
    { id: "close", shape: "close", label: t("windowBar.window.close"), onClick: controls.closeWindow },
  ] as const;
  return (
    <div className={className} data-no-drag>
      {buttons.map((button) => (
        <button
          key={button.id}
          type="button"
          aria-label={button.label}
          data-testid={`window-${button.id}`}
          className={buttonClass(button.id)}
          onClick={button.onClick}
        >
          <Glyph shape={button.shape} />
        </button>
      ))}
    </div>
  );
}

/** Three flat buttons at the right edge, the close one red under the pointer. */
export function WindowsButtons() {
  return (
    <WindowButtonRow
      className="flex h-full max-h-10 items-stretch"
      buttonClass={(id) =>
        cn(
          "flex w-[46px] cursor-default items-center justify-center text-foreground hover:bg-white/10",
          id === "close" && "hover:bg-[#c42b1c] hover:text-white",
        )
      }
    />
  );
}

/** Three round grey buttons in the desktop's style, following the system's colour scheme. */
export function GnomeButtons() {
  const dark = useSystemTheme() === "dark";
  return (
    <WindowButtonRow
      className="mr-[10px] flex items-center gap-[13px]"
      buttonClass={() =>
        cn(
          "flex size-6 cursor-default items-center justify-center rounded-full hover:brightness-110",
          dark ? "bg-[#373737] text-white" : "bg-[#dadada] text-black",
        )
      }
    />
  );
}
