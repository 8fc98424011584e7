import Markdown, { type Components } from "react-markdown";
import remarkEmoji from "remark-emoji";
import remarkGfm from "remark-gfm";
import { cn } from "@/components/ui/cn";
import { useAppStore } from "@/store";
import type { ChangelogEntry } from "@/model/types";
import { useT } from "@/store/useT";
import { cleanChangelogBody, isRunningVersion, isShownRelease, remarkLinksToText } from "./changelogText";

// GitHub's own Markdown, as release notes are written in it; links are flattened last, autolinks included.
const REMARK_PLUGINS = [remarkGfm, remarkEmoji, remarkLinksToText];

const COMPONENTS: Components = {
  h1: ({ children }) => <h4 className="mt-3 text-lg font-bold">{children}</h4>,
  h2: ({ children }) => <h4 className="mt-3 text-lg font-bold">{children}</h4>,
  h3: ({ children }) => <h5 className="mt-2 font-bold">{children}</h5>,
  p: ({ children }) => <p className="my-1">{children}</p>,
  ul: ({ children }) => <ul className="my-1 list-disc pl-6">{children}</ul>,
  ol: ({ children }) => <ol className="my-1 list-decimal pl-6">{children}</ol>,
  code: ({ children }) => <code className="bg-nearly-black/60 px-1 font-mono text-sm">{children}</code>,
  // Footnote marks and back references come out as in-page links; they stay text like every link.
  a: ({ children }) => <span>{children}</span>,
  table: ({ children }) => <table className="my-2 border-collapse text-left">{children}</table>,
  th: ({ children }) => <th className="border border-white/20 px-2 py-1 font-bold">{children}</th>,
  td: ({ children }) => <td className="border border-white/20 px-2 py-1">{children}</td>,
  blockquote: ({ children }) => (
    <blockquote className="border-l-2 border-ocean-blue pl-3 text-foreground/80">{children}</blockquote>
  ),
};

/** One release note's body as Markdown; raw HTML is dropped, links and images become their text. */
export function ChangelogBody({ body }: { body: string }) {
  return (
    <div className="text-sm leading-relaxed text-foreground/90" data-testid="changelog-body">
      <Markdown skipHtml remarkPlugins={REMARK_PLUGINS} components={COMPONENTS}>
        {cleanChangelogBody(body)}
      </Markdown>
    </div>
  );
}

function ChangelogBlock({ entry, current }: { entry: ChangelogEntry; current: boolean }) {
  return (
    <article className="flex flex-col gap-2 border-b border-white/10 pb-4" data-testid="changelog-entry">
      <div className="flex items-center gap-3">
        <h3 className="text-lg font-bold">{entry.name}</h3>
        <span
          className={cn(
            "px-2 py-0.5 text-xs font-bold text-white",
            current ? "bg-raspberry" : "bg-ocean-blue/70",
          )}
          data-current={current}
        >
          {entry.tag_name}
        </span>
      </div>
      <ChangelogBody body={entry.body} />
    </article>
  );
}

/** The release notes in the order the service gave them; `appVersion` marks the running one. */
export function ChangelogView({ appVersion }: { appVersion: string | null }) {
  const t = useT();
  const changelogs = useAppStore((state) => state.changelogs);
  const problem = useAppStore((state) => state.changelogProblem);
  const shown = changelogs.filter(isShownRelease);
  const empty =
    problem === "noService"
      ? "settings.changelogNoService"
      : problem === "failed"
        ? "settings.changelogFailed"
        : "settings.changelogEmpty";
  return (
    <section className="flex flex-col gap-4">
      <h2 className="text-xl font-bold">{t("settings.changelog")}</h2>
      {shown.length === 0 && (
        <p className="text-foreground/80" data-testid="changelog-empty">
          {t(empty)}
        </p>
      )}
      {shown.map((entry, index) => (
        <ChangelogBlock
          key={`${entry.tag_name}-${index}`}
          entry={entry}
          current={isRunningVersion(entry.tag_name, appVersion)}
        />
      ))}
    </section>
  );
}
