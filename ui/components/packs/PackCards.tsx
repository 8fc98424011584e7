import { useModals } from "@/components/modals/modalContext";
import { Button } from "@/components/ui/button";
import { Checkbox } from "@/components/ui/checkbox";
import { useAppStore } from "@/store";
import { modalTypeMapBehavior, modalTypeMapResource, type PackCardKind } from "@/model/enums";
import { getDefaultTextLanguage } from "@/model/naming";
import { isPackLoaded, packOf, withHeader, withPack } from "@/model/packForms";
import type { Manifest, PackPart } from "@/model/types";
import { formatVersionText, parseVersionText } from "@/model/versions";
import { useT } from "@/store/useT";
import { CardDescription, CardEngineVersion, CardInput, editText } from "./fields";
import { PackIconField } from "./PackIconField";
import { CARD_BUTTON, cardClass, labelClass, VERSION_ROW } from "./styles";
import type { PackCardProps } from "./WorldPackCard";

type PackSlot = "behaviorPack" | "resourcePack";

const CARDS = {
  behaviorPack: {
    title: "common.bp",
    name: "pack.world.bpName",
    reset: "BEHAVIOR_PACK",
    icon: "behaviorPackIcon",
    textType: modalTypeMapBehavior,
    testId: "bp-card",
  },
  resourcePack: {
    title: "common.rp",
    name: "pack.world.rpName",
    reset: "RESOURCE_PACK",
    icon: "resourcePackIcon",
    textType: modalTypeMapResource,
    testId: "rp-card",
  },
} as const;

const PBR = "pbr";

/** The manifest with physically based rendering switched on (exactly ["pbr"]) or off (no list). */
export function withPbr(manifest: Manifest, on: boolean): Manifest {
  const next: Manifest = { ...manifest, capabilities: [PBR] };
  if (!on) delete next.capabilities;
  return next;
}

function PackCard({ slot, type, setChanged }: PackCardProps & { slot: PackSlot; type: PackCardKind }) {
  const t = useT();
  const { openImportModal } = useModals();
  const card = CARDS[slot];
  const pack = useAppStore((state) => packOf(state.project, type, slot));
  const icon = useAppStore((state) => state.project?.arts[card.icon] ?? null);
  const hasAddon = useAppStore((state) => Boolean(state.project?.addonPack));
  const loaded = isPackLoaded(pack);
  const header = pack?.manifest?.header;
  const text = getDefaultTextLanguage(pack);
  const textType = card.textType[type];
  const pbr = loaded && (pack?.manifest?.capabilities?.includes(PBR) ?? false);
  const changed = () => setChanged?.(true);
  // The resource pack's placeholder follows the pack; the behaviour pack's follows its icon.
  const placeholder = (slot === "resourcePack" ? loaded : Boolean(icon)) ? "Made by..." : undefined;

  const edit = (change: (part: PackPart) => PackPart) => {
    const { project, setProject } = useAppStore.getState();
    if (project) setProject(withPack(project, type, slot, change));
  };

  const load = () => {
    if (loaded) void useAppStore.getState().resetWorld(card.reset);
    else openImportModal(hasAddon ? "ADDON" : "WORLD");
  };

  return (
    <section data-testid={`${card.testId}-${type}`} data-loaded={loaded} className={cardClass(loaded)}>
      <Button variant="night-skye" data-testid={`${card.testId}-load`} className={CARD_BUTTON} onClick={load}>
        {`${t(loaded ? "common.delete" : "common.load")} ${t(card.title)}`}
      </Button>

      <CardInput
        data-testid={`${card.testId}-name`}
        label={t(card.name)}
        loaded={loaded}
        value={text.packName}
        onChange={(name) => {
          editText(() => useAppStore.getState().updateTextName(textType, name));
          changed();
        }}
      />

      <div className={VERSION_ROW}>
        <CardInput
          data-testid={`${card.testId}-version`}
          label={t("common.version")}
          loaded={loaded}
          value={header?.version ? formatVersionText(header.version) : ""}
          onChange={(value) => {
            const version = parseVersionText(value);
            if (slot === "behaviorPack") {
              if (!header) return;
              edit((part) => withHeader(part, { version }));
            } else if (header?.version) {
              edit((part) => withHeader(part, { version }));
            }
            changed();
          }}
        />
        <CardEngineVersion
          data-testid={`${card.testId}-engine`}
          label={t("pack.world.minEngineVersion")}
          loaded={loaded}
          value={header?.min_engine_version ? formatVersionText(header.min_engine_version) : ""}
          checked={header?.min_engine_version !== undefined}
          onChange={(value) => {
            if (!value) return;
            if (header?.min_engine_version)
              edit((part) => withHeader(part, { min_engine_version: parseVersionText(value) }));
            changed();
          }}
        />
      </div>

      {slot === "resourcePack" && (
        <div className="flex items-center gap-2">
          <Checkbox
            id={`${card.testId}-${type}-pbr`}
            data-testid={`${card.testId}-pbr`}
            disabled={!loaded}
            isSelected={pbr}
            onChange={(on) => {
              edit((part) => ({ ...part, manifest: withPbr(part.manifest, on) }));
              changed();
            }}
          />
          <label htmlFor={`${card.testId}-${type}-pbr`} className={labelClass(loaded)}>
            {t("pack.world.rpVV")}
          </label>
        </div>
      )}

      <CardDescription
        data-testid={`${card.testId}-description`}
        label={t("pack.world.packDescription")}
        loaded={loaded}
        placeholder={placeholder}
        value={text.packDescription}
        onChange={(description) => {
          editText(() => useAppStore.getState().updateTextDescription(textType, description));
          changed();
        }}
      />

      <PackIconField type={card.icon} art={icon} typePack={type} />
    </section>
  );
}

export interface PackCardKindProps extends PackCardProps {
  type: PackCardKind;
}

/** The behaviour pack of a world, dynamic world or add-on. */
export function BehaviorPackCard(props: PackCardKindProps) {
  return <PackCard slot="behaviorPack" {...props} />;
}

/** The resource pack of a world, dynamic world or add-on, with its physically-based-rendering switch. */
export function ResourcePackCard(props: PackCardKindProps) {
  return <PackCard slot="resourcePack" {...props} />;
}
