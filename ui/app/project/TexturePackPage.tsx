import { useState } from "react";
import { useModals } from "@/components/modals/modalContext";
import { CardDescription, CardInput } from "@/components/packs/fields";
import { PackIconField } from "@/components/packs/PackIconField";
import { CARD_BUTTON, cardClass, fieldClass, labelClass } from "@/components/packs/styles";
import { Button } from "@/components/ui/button";
import { InputField } from "@/components/ui/input";
import { useAppStore } from "@/store";
import { createDefaultText } from "@/model/defaults";
import { ImportType } from "@/model/enums";
import { getDefaultTextLanguage } from "@/model/naming";
import type { PackPart } from "@/model/types";
import { newestGameVersion, parseVersionText } from "@/model/versions";
import { useT } from "@/store/useT";

interface TextureForm {
  rpName: string;
  rpDescription: string;
  rpVersion: string;
  /** The newest game version; no field shows it. */
  rpMinEngineVersion: number[] | undefined;
}

function formOf(pack: PackPart): TextureForm {
  const text = pack.texts?.length ? getDefaultTextLanguage(pack) : undefined;
  const version = pack.manifest?.header?.version;
  return {
    rpName: text?.packName ?? "",
    rpDescription: text?.packDescription ?? "",
    rpVersion: Array.isArray(version) ? version.join(".") : "",
    rpMinEngineVersion: newestGameVersion(useAppStore.getState().minecraftVersions),
  };
}

/** The texture page: the texture pack's name, version, description and icon. */
export function TexturePackPage() {
  const pack = useAppStore((state) => state.project?.texturePack ?? null);
  return pack ? <TextureEditor pack={pack} /> : null;
}

function TextureEditor({ pack }: { pack: PackPart }) {
  const t = useT();
  const { openImportModal } = useModals();
  const icon = useAppStore((state) => state.project?.arts.textureIcon ?? null);
  const [form, setForm] = useState(() => formOf(pack));
  const [shownPack, setShownPack] = useState(pack);
  // The pack this page last published: its own edits do not refill the form.
  const [ownPack, setOwnPack] = useState<PackPart | null>(null);
  const loaded = pack.importType !== ImportType.UNKNOWN;

  // An import or a reset replaces the pack: the form takes its values again.
  if (pack !== shownPack) {
    setShownPack(pack);
    if (pack !== ownPack) setForm(formOf(pack));
  }

  const edit = (fields: Partial<TextureForm>, change: (current: PackPart) => PackPart) => {
    setForm((current) => ({ ...current, ...fields }));
    const { project, setProject } = useAppStore.getState();
    if (!project?.texturePack) return;
    const next = change(project.texturePack);
    setOwnPack(next);
    setProject({ ...project, texturePack: next });
  };

  // A pack that came without texts gets its English one here, so the typed name is kept.
  const setTexts = (field: "packName" | "packDescription", value: string) => (current: PackPart) => ({
    ...current,
    texts: (current.texts.length > 0 ? current.texts : [createDefaultText()]).map((text) => ({
      ...text,
      [field]: value,
    })),
  });

  return (
    <section
      data-testid="page-texture-pack"
      data-loaded={loaded}
      className={`${cardClass(loaded)} mx-auto w-[90%] max-w-5xl`}
    >
      <Button
        variant="night-skye"
        data-testid="texture-load"
        className={CARD_BUTTON}
        onClick={() => (loaded ? void useAppStore.getState().resetTexture() : openImportModal("TEXTURE"))}
      >
        {`${t(loaded ? "common.delete" : "common.load")} ${t("home.texturePack")}`}
      </Button>
      <div className="flex flex-row gap-6">
        <form className="flex flex-1 flex-col gap-4" onSubmit={(event) => event.preventDefault()}>
          <InputField
            data-testid="texture-name"
            label={<span className={labelClass(loaded)}>{t("pack.world.rpMeta")}</span>}
            disabled={!loaded}
            className={fieldClass(loaded)}
            value={form.rpName}
            onChange={(event) => {
              const rpName = event.target.value;
              edit({ rpName }, setTexts("packName", rpName));
            }}
          />
          <CardInput
            data-testid="texture-version"
            label={t("common.version")}
            loaded={loaded}
            value={form.rpVersion}
            onChange={(rpVersion) =>
              edit({ rpVersion }, (current) => ({
                ...current,
                manifest: {
                  ...current.manifest,
                  header: { ...current.manifest.header, version: parseVersionText(rpVersion) },
                },
              }))
            }
          />
          <CardDescription
            data-testid="texture-description"
            label={t("pack.world.packDescription")}
            loaded={loaded}
            value={form.rpDescription}
            onChange={(rpDescription) => edit({ rpDescription }, setTexts("packDescription", rpDescription))}
          />
        </form>
        <div className="w-56 shrink-0">
          <PackIconField type="textureIcon" art={icon} />
        </div>
      </div>
    </section>
  );
}
