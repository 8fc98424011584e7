import { useModals } from "@/components/modals/modalContext";
import { Button } from "@/components/ui/button";
import { useAppStore } from "@/store";
import { TextType } from "@/model/enums";
import { getDefaultTextLanguage } from "@/model/naming";
import { isPackLoaded, packOf, withHeader, withPack, type WorldKind } from "@/model/packForms";
import { formatVersionText, parseVersionText } from "@/model/versions";
import { useT } from "@/store/useT";
import { CardDescription, CardEngineVersion, CardInput, editText } from "./fields";
import { PackIconField } from "./PackIconField";
import { CARD_BUTTON, cardClass, VERSION_ROW } from "./styles";

export type WorldCardKind = WorldKind;

export interface PackCardProps {
  /** Marks an edit, so the page stores and saves the part. */
  setChanged?: (changed: boolean) => void;
}

/** The world of a world or dynamic-world project: load or delete it, its name, versions, description and icon. */
export function WorldPackCard({ setChanged, type }: PackCardProps & { type: WorldCardKind }) {
  const t = useT();
  const { openImportModal } = useModals();
  const world = useAppStore((state) => packOf(state.project, type, "world"));
  const worldIcon = useAppStore((state) => state.project?.arts.worldIcon ?? null);
  const loaded = isPackLoaded(world);
  const header = world?.manifest?.header;
  const text = getDefaultTextLanguage(world);
  const changed = () => setChanged?.(true);

  const setHeader = (fields: Record<string, unknown>) => {
    const { project, setProject } = useAppStore.getState();
    if (project) setProject(withPack(project, type, "world", (part) => withHeader(part, fields)));
  };

  return (
    <section data-testid={`world-card-${type}`} data-loaded={loaded} className={cardClass(loaded)}>
      <Button
        variant="night-skye"
        data-testid="world-card-load"
        className={CARD_BUTTON}
        onClick={() => (loaded ? void useAppStore.getState().resetWorld(type) : openImportModal("WORLD"))}
      >
        {`${t(loaded ? "common.delete" : "common.load")} ${t("common.worldPack")}`}
      </Button>

      <CardInput
        data-testid="world-card-name"
        label={t("common.packName")}
        loaded={loaded}
        value={text.packName}
        onChange={(name) => {
          editText(() => useAppStore.getState().updateTextName(TextType[type], name));
          changed();
        }}
      />

      <div className={VERSION_ROW}>
        <CardInput
          data-testid="world-card-version"
          label={t("common.version")}
          loaded={loaded}
          value={header?.version ? formatVersionText(header.version) : ""}
          onChange={(value) => {
            if (header?.version) setHeader({ version: parseVersionText(value) });
            changed();
          }}
        />
        <CardEngineVersion
          data-testid="world-card-engine"
          label={t("pack.world.minEngineVersion")}
          loaded={loaded}
          value={header?.base_game_version ? formatVersionText(header.base_game_version) : ""}
          checked={(header?.base_game_version?.length ?? 0) > 0}
          onChange={(value) => {
            if (header?.base_game_version) setHeader({ base_game_version: parseVersionText(value) });
            changed();
          }}
        />
      </div>

      <CardDescription
        data-testid="world-card-description"
        label={t("pack.world.packDescription")}
        loaded={loaded}
        placeholder={loaded ? "Made by..." : undefined}
        value={text.packDescription}
        onChange={(description) => {
          editText(() => useAppStore.getState().updateTextDescription(TextType[type], description));
          changed();
        }}
      />

      <PackIconField type="worldIcon" art={worldIcon} isDefault typePack={type} />
    </section>
  );
}
