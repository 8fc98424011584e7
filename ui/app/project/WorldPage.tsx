import { useEffect, useState } from "react";
import { BehaviorPackCard, ResourcePackCard } from "@/components/packs/PackCards";
import { WorldPackCard, type WorldCardKind } from "@/components/packs/WorldPackCard";
import { useAppStore } from "@/store";
import { applyDefaultValues, worldPageKind } from "@/model/packForms";
import type { Project, WorldPack } from "@/model/types";
import { newestGameVersion } from "@/model/versions";

const CONTAINER = { WORLD: "worldPack", DYNAMIC_WORLD: "dynamicWorldPack" } as const;

/** Lays the fields over the page's part: the world pack through its store action, the dynamic one directly. */
function layOver(kind: WorldCardKind, fields: Partial<WorldPack>): void {
  const { project, setProject, updateWorldPackProps } = useAppStore.getState();
  if (!project) return;
  if (kind === "WORLD") {
    updateWorldPackProps(fields);
    return;
  }
  const current = project.dynamicWorldPack;
  if (current) setProject({ ...project, dynamicWorldPack: { ...current, ...fields } });
}

/**
 * The fields for the page's own part. A project can hold a world pack beside
 * its dynamic world (a world imported into it); the dynamic page must not
 * take that world's fields for its own.
 */
function defaultsFor(kind: WorldCardKind, project: Project): Partial<WorldPack> {
  const own = kind === "WORLD" ? project : { ...project, worldPack: null };
  return applyDefaultValues(own, newestGameVersion(useAppStore.getState().minecraftVersions));
}

function WorldEditor({ kind, page }: { kind: WorldCardKind; page: "world" | "dynamic" }) {
  const [changed, setChanged] = useState(false);

  // Outdated engine versions are brought up to date once the page opens; the next save writes them.
  useEffect(() => {
    const project = useAppStore.getState().project;
    const part = project?.[CONTAINER[kind]];
    if (!project || !part?.world) return;
    const fields = defaultsFor(kind, project);
    if (fields.world) layOver(kind, fields);
  }, [kind]);

  useEffect(() => {
    if (!changed) return;
    const state = useAppStore.getState();
    if (state.project && state.project[CONTAINER[kind]]) {
      layOver(kind, defaultsFor(kind, state.project));
      void state.saveAllData();
    }
    // Back to waiting for the next edit once this one is stored.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setChanged(false);
  }, [changed, kind]);

  return (
    <div data-testid={`page-${page}`} className="mx-auto grid w-[90%] grid-cols-3 items-start gap-4 pb-6">
      <WorldPackCard setChanged={setChanged} type={kind} />
      <BehaviorPackCard setChanged={setChanged} type={kind} />
      <ResourcePackCard setChanged={setChanged} type={kind} />
    </div>
  );
}

/**
 * The world page: the world with its behaviour and resource packs, or the
 * dynamic world of a mash-up that holds no world.
 */
export function WorldPage() {
  const kind = useAppStore((state) => worldPageKind(state.project));
  return kind ? <WorldEditor key={kind} kind={kind} page="world" /> : null;
}

/** The dynamic-world page: the dynamic world with its behaviour and resource packs. */
export function DynamicWorldPage() {
  const present = useAppStore((state) => Boolean(state.project?.dynamicWorldPack));
  return present ? <WorldEditor kind="DYNAMIC_WORLD" page="dynamic" /> : null;
}
