import { ChevronDown, ChevronUp, Copy, Terminal, Trash2 } from "lucide-react";
import { useState, type ReactNode } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { ScrollArea } from "@/components/ui/scroll-area";
import { toast } from "@/components/ui/toaster";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { writeText } from "@/ipc/clipboard";
import { isDesktopShell } from "@/ipc/core";
import { useAppStore } from "@/store";
import { formatOutputLogs, type OutputLogType } from "@/store/buildLogSlice";

const ROW_COLOUR: Partial<Record<OutputLogType, string>> = {
  ERROR: "text-red-500",
  INFO: "text-green-500",
  DEBUG: "text-sky-400",
};

function copyLogs(): void {
  const { outputLogs, addError } = useAppStore.getState();
  writeText(formatOutputLogs(outputLogs))
    .then(() => toast.success("Copied Logs to Clipboard"))
    .catch((error: unknown) => addError("[copy] [BuildLogPanel] → Couldn't copy the logs | ", error));
}

function IconAction({
  label,
  onClick,
  testId,
  children,
}: {
  label: string;
  onClick: () => void;
  testId: string;
  children: ReactNode;
}) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button variant="ghost" size="icon" aria-label={label} data-testid={testId} onClick={onClick}>
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent>{label}</TooltipContent>
    </Tooltip>
  );
}

/** The in-app build log of the package page, shown in debug mode; closed at first. */
export function BuildLogPanel() {
  const logs = useAppStore((state) => state.outputLogs);
  const [open, setOpen] = useState(false);
  const inShell = isDesktopShell();
  const hasLogs = logs.length > 0;

  return (
    <section data-testid="build-log" className="mt-6 border-[3px] border-black bg-nearly-black/90 text-white">
      <header className="flex items-center gap-2 px-3 py-2">
        <button
          type="button"
          data-testid="build-log-toggle"
          aria-expanded={open}
          className="flex flex-1 cursor-pointer items-center gap-2 font-bold"
          onClick={() => setOpen((value) => !value)}
        >
          <Terminal className="size-4" />
          <span>Build Logs</span>
          {hasLogs && (
            <span data-testid="build-log-count" className="bg-raspberry px-2 text-xs">
              {logs.length}
            </span>
          )}
          {open ? <ChevronUp className="ml-auto size-4" /> : <ChevronDown className="ml-auto size-4" />}
        </button>
        {hasLogs && inShell && (
          <IconAction label="Copy logs" testId="build-log-copy-icon" onClick={copyLogs}>
            <Copy />
          </IconAction>
        )}
        <IconAction
          label="Clear logs"
          testId="build-log-clear"
          onClick={() => useAppStore.getState().setOutputLogs([])}
        >
          <Trash2 />
        </IconAction>
      </header>
      {open && (
        <div className="border-t border-white/20 px-3 py-2">
          <ScrollArea className="h-72">
            <ol className="font-mono text-xs">
              {logs.map((log, index) => (
                <li
                  key={index}
                  data-testid="build-log-row"
                  className={cn("flex gap-3 py-0.5", ROW_COLOUR[log.type])}
                >
                  <span>{String(index).padStart(2, "0")}</span>
                  <span className="flex-1 break-all">{log.message}</span>
                  <span>{log.date.toLocaleTimeString()}</span>
                </li>
              ))}
            </ol>
          </ScrollArea>
          {hasLogs && inShell && (
            <Tooltip>
              <TooltipTrigger asChild>
                <Button variant="night-skye" className="mt-2" data-testid="build-log-copy" onClick={copyLogs}>
                  Copy Logs
                </Button>
              </TooltipTrigger>
              <TooltipContent>Copy logs to clipboard</TooltipContent>
            </Tooltip>
          )}
        </div>
      )}
    </section>
  );
}
