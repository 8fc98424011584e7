import { useEffect, useLayoutEffect, useRef, useState, type ChangeEvent } from "react";
import { useForm, useWatch } from "react-hook-form";
import { importSkinFiles, SKIN_FILE_TYPES } from "@/components/skins/importSkins";
import { pickFiles } from "@/lib/files/pickFiles";
import {
  SKIN_FORM_RULES,
  firstBrokenRule,
  DEFAULT_PACK_NAME,
  DEFAULT_PACK_VERSION,
  packFormValues,
  parsePackVersion,
  type SkinFormValues,
} from "@/components/skins/skinForm";
import { SkinList } from "@/components/skins/SkinList";
import { SkinPoseController } from "@/components/skins/SkinPoseController";
import { SkinPreview, skinTextureUrl } from "@/components/skins/SkinPreview";
import type { PreviewViewer } from "@/components/skins/skinViewer";
import { Button } from "@/components/ui/button";
import { InputField } from "@/components/ui/input";
import { toast } from "@/components/ui/toaster";
import { ToggleButton } from "@/components/ui/ToggleButton";
import { TwoOptionSwitch } from "@/components/ui/TwoOptionSwitch";
import { ALEX_SKIN, getWidth, STEVE_SKIN } from "@/lib/skins";
import { useAppStore } from "@/store";
import { onReorderSkins } from "@/store/skinSlice";
import { createDefaultText } from "@/model/defaults";
import type { Skin, SkinModel, SkinPrice } from "@/model/types";
import { ports } from "@/lib/ports";
import { useT } from "@/store/useT";

export const BACKGROUND_COLOURS = ["#FFFFFF", "#40B4D2", "#24326A", "#000000"] as const;
export const MAX_FREE_SKINS = 2;
const AFTER_IMPORT_DELAY_MS = 200;

/** Whether the skin stands for "no skin selected". */
export function isPlaceholder(skin: Skin): boolean {
  return (
    skin === STEVE_SKIN ||
    skin === ALEX_SKIN ||
    skin.url_blob_path === STEVE_SKIN.url_blob_path ||
    skin.url_blob_path === ALEX_SKIN.url_blob_path
  );
}

function logError(message: string, error: unknown): void {
  useAppStore.getState().addError(message, error);
}

/** Moves a skin in the open pack, then rewrites `skins.json` and saves. */
export function reorderSkins(from: number, to: number): void {
  const { project, setProject, refreshSkinsJson, saveAllData } = useAppStore.getState();
  if (!project) return;
  const moved = onReorderSkins(project, from, to);
  if (moved === project) return;
  setProject(moved);
  void refreshSkinsJson();
  void saveAllData();
}

/** The skin page: the pack's skins, their fields and a 3D preview of the selected one. */
export function SkinPackPage() {
  const pack = useAppStore((state) => state.project?.skinPack ?? null);
  return pack ? <SkinPackEditor /> : null;
}

function SkinPackEditor() {
  const t = useT();
  const skin = useAppStore((state) => state.skin);
  const skinList = useAppStore((state) => state.project?.skinPack?.skinList ?? []);
  const [widthBase, setWidthBase] = useState(getWidth);
  const [skinViewer, setSkinViewer] = useState<PreviewViewer | null>(null);
  const [loading, setLoading] = useState(false);
  const [tpose, setTpose] = useState(false);
  const [exposed, setExposed] = useState(false);
  const [bodyLayer, setBodyLayer] = useState(true);
  const [armorLayer, setArmorLayer] = useState(true);
  const [loaded, setLoaded] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const placeholder = isPlaceholder(skin);

  const { register, setValue, trigger, control, formState } = useForm<SkinFormValues>({
    mode: "all",
    defaultValues: (() => {
      const state = useAppStore.getState();
      const list = state.project?.skinPack?.skinList ?? [];
      const first = state.skin === STEVE_SKIN && list.length > 0 ? list[0] : state.skin;
      const packValues = state.project?.skinPack ? packFormValues(state.project.skinPack) : undefined;
      return { ...packValues, skinName: first.name, model: first.model, price: first.price };
    })(),
  });
  const model = useWatch({ control, name: "model" });
  const price = useWatch({ control, name: "price" });

  // Silent until the page has mounted.
  const rule = (name: keyof typeof SKIN_FORM_RULES) => (value: string) =>
    !loaded || (firstBrokenRule(SKIN_FORM_RULES[name], value) ?? true);

  const fillForm = (next: Skin) => {
    setValue("skinName", next.name);
    setValue("model", next.model);
    setValue("price", next.price);
  };
  const checkForm = () => void trigger();
  const show = (next: Skin): Promise<void> =>
    skinViewer?.loadSkin(skinTextureUrl(next), next.model) ?? Promise.resolve();

  // Before the preview's first load, so it shows the skin the page opens on.
  useLayoutEffect(() => {
    const state = useAppStore.getState();
    const list = state.project?.skinPack?.skinList ?? [];
    if (state.skin === STEVE_SKIN && list.length > 0) state.updateSkin(list[0]);
  }, []);

  useEffect(() => {
    const onResize = () => setWidthBase(getWidth());
    window.addEventListener("resize", onResize);
    // Marks the first commit: the form rules stay silent until the page has mounted.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setLoaded(true);
    return () => window.removeEventListener("resize", onResize);
  }, []);

  const handleSkinClick = (chosen: Skin) => {
    void show(chosen)
      .catch((error: unknown) =>
        logError("[SkinPackPage] [handleSkinClick] → Error loading the skin | ", error),
      )
      .then(() => {
        const state = useAppStore.getState();
        state.updateSkin(chosen);
        fillForm(chosen);
        state.setEditingSkin(chosen);
        checkForm();
      });
  };

  const rename = (name: string) => {
    const state = useAppStore.getState();
    if (isPlaceholder(state.skin)) return;
    state.updateSkin({ ...state.skin, name });
  };

  const onModel = (option: "Steve" | "Alex") => {
    const next: SkinModel = option === "Steve" ? "default" : "slim";
    setValue("model", next);
    const state = useAppStore.getState();
    if (isPlaceholder(state.skin)) state.updateSkin(next === "slim" ? ALEX_SKIN : STEVE_SKIN);
    else state.updateSkin({ ...state.skin, model: next });
  };

  const onPrice = (option: "Paid" | "Free") => {
    const next = option.toLowerCase() as SkinPrice;
    const state = useAppStore.getState();
    const list = state.project?.skinPack?.skinList ?? [];
    if (next === "free" && list.filter((entry) => entry.price === "free").length >= MAX_FREE_SKINS) {
      // The switch stays on the skin's own price, so it never shows a price the skin does not have.
      setValue("price", state.skin.price);
      toast.error(state.t("pack.errors.exceededMaxFreeSkins"), {
        id: "exceeded-max-free-skins",
        closeButton: true,
      });
      return;
    }
    setValue("price", next);
    state.updateSkin({ ...state.skin, price: next });
  };

  const onDelete = async () => {
    const state = useAppStore.getState();
    const list = state.project?.skinPack?.skinList ?? [];
    const index = list.findIndex((entry) => entry.file_path === state.skin.file_path);
    if (index < 0) return;
    await state.updateSkinFile(list[index], true);
    const after = useAppStore.getState();
    const remaining = after.project?.skinPack?.skinList ?? [];
    const next = remaining[index] ?? remaining.at(-1) ?? STEVE_SKIN;
    after.updateSkin(next);
    after.setEditingSkin(null);
    fillForm(next);
    checkForm();
    void show(next).catch((error: unknown) =>
      logError("[SkinPackPage] [onDelete] → Error loading the skin | ", error),
    );
  };

  const runImport = async (files: File[]) => {
    const added = await importSkinFiles(files, setLoading);
    if (!added) return;
    setTimeout(() => {
      const state = useAppStore.getState();
      const last = state.project?.skinPack?.skinList.at(-1);
      if (!last) return;
      void show(last).catch((error: unknown) =>
        logError("[SkinPackPage] [import] → Error loading the skin | ", error),
      );
      state.setEditingSkin(last);
      fillForm(last);
      checkForm();
    }, AFTER_IMPORT_DELAY_MS);
  };

  const onImportClick = async () => {
    if (!ports.shell().isDesktopShell()) {
      fileInput.current?.click();
      return;
    }
    try {
      const files = await pickFiles({
        extensions: ["png", "jpeg", "jpg"],
        multiple: true,
        filterName: "Skin",
      });
      if (files.length > 0) await runImport(files);
    } catch (error) {
      logError("[uploadImages] [onUploadMultipleSkinFiles] → Error processing files | ", error);
    }
  };

  const onFilesChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    // Lets the same files be chosen again.
    event.target.value = "";
    if (files.length > 0) void runImport(files);
  };

  const setPackName = (value: string) => {
    const project = useAppStore.getState().project;
    const current = project?.skinPack;
    if (!project || !current) return;
    // A pack without texts gets one, or the typed name would be lost.
    const texts = (current.texts.length > 0 ? current.texts : [createDefaultText()]).map((text) => ({
      ...text,
      packName: value,
    }));
    useAppStore.getState().setProject({ ...project, skinPack: { ...current, texts } });
  };

  const setPackVersion = (value: string) => {
    const project = useAppStore.getState().project;
    const current = project?.skinPack;
    if (!project || !current) return;
    const manifest = {
      ...current.manifest,
      header: { ...current.manifest.header, version: parsePackVersion(value) },
    };
    useAppStore.getState().setProject({ ...project, skinPack: { ...current, manifest } });
  };

  const errorOf = (name: keyof SkinFormValues) => {
    const message = formState.errors[name]?.message;
    return message ? t(message) : undefined;
  };

  return (
    <section
      data-testid="page-skin-pack"
      className="mx-auto flex w-full max-w-[110rem] flex-col gap-4 border-[3px] border-black bg-night-skye/85 p-4 shadow-[6px_6px_0_0_rgb(12_22_36)]"
    >
      <div className="flex flex-row items-stretch gap-4">
        <div className="flex w-64 shrink-0 flex-col gap-3">
          <SkinList
            skinList={skinList}
            selectedSkin={skin}
            placeholderSelected={placeholder}
            handleSkinClick={handleSkinClick}
            onReorderSkins={reorderSkins}
            onChangeSkinName={(name) => {
              rename(name);
              setValue("skinName", name, { shouldValidate: loaded });
            }}
          />
          <Button
            variant="raspberry"
            className="border-2 border-black"
            data-testid="skin-import"
            onClick={() => void onImportClick()}
          >
            {t("pack.skin.importSkins")}
          </Button>
          <input
            ref={fileInput}
            id="skin-files"
            type="file"
            multiple
            hidden
            accept={SKIN_FILE_TYPES.join(", ")}
            onChange={onFilesChosen}
            data-testid="skin-files"
          />
          <SkinPoseController
            skinViewer={skinViewer}
            skin={skin}
            tpose={tpose}
            exposed={exposed}
            bodyLayer={bodyLayer}
            armorLayer={armorLayer}
          />
        </div>

        <div className="relative flex min-w-0 flex-1 items-center justify-center border-2 border-black bg-[rgb(4,8,37)]">
          <SkinPreview width={widthBase} setSkinViewer={setSkinViewer} />
          {loading && (
            <div
              data-testid="skin-loading"
              className="absolute inset-0 flex items-center justify-center bg-[rgb(4,8,37)]/90 text-xl font-bold text-white"
            >
              {`${t("pack.skin.loadingSkin")}...`}
            </div>
          )}
        </div>

        <form className="flex w-1/4 shrink-0 flex-col gap-6" onSubmit={(event) => event.preventDefault()}>
          <InputField
            label={t("pack.skin.packName")}
            data-testid="skin-pack-name"
            placeholder={DEFAULT_PACK_NAME}
            error={errorOf("skinPackName")}
            {...register("skinPackName", {
              validate: rule("skinPackName"),
              onChange: (event: ChangeEvent<HTMLInputElement>) => setPackName(event.target.value),
            })}
          />
          <InputField
            label={t("pack.skin.packVersion")}
            data-testid="skin-pack-version"
            placeholder={DEFAULT_PACK_VERSION}
            error={errorOf("skinPackVersion")}
            {...register("skinPackVersion", {
              validate: rule("skinPackVersion"),
              onChange: (event: ChangeEvent<HTMLInputElement>) => setPackVersion(event.target.value),
            })}
          />
          <InputField
            label={t("pack.skin.characterName")}
            error={errorOf("skinName")}
            disabled={placeholder}
            {...register("skinName", {
              validate: rule("skinName"),
              onChange: (event: ChangeEvent<HTMLInputElement>) => rename(event.target.value),
            })}
          />
          <TwoOptionSwitch
            firstOption="Steve"
            secondOption="Alex"
            value={model === "default" ? "Steve" : "Alex"}
            onChange={onModel}
          />
          <TwoOptionSwitch
            firstOption="Paid"
            secondOption="Free"
            value={price === "free" ? "Free" : "Paid"}
            onChange={onPrice}
            testId="skin-price"
          />
          <Button
            variant="destructive"
            className="border-2 border-black"
            disabled={placeholder}
            onClick={() => void onDelete()}
          >
            {t("pack.skin.deleteSkin")}
          </Button>
          <div className="grid grid-cols-2 gap-2">
            <ToggleButton label="T-Pose" on={tpose} onChange={setTpose} disabled={exposed} />
            <ToggleButton label="Exploded" on={exposed} onChange={setExposed} disabled={!bodyLayer} />
            <ToggleButton label="Body Layer" on={bodyLayer} onChange={setBodyLayer} disabled={exposed} />
            <ToggleButton label="Armor Layer" on={armorLayer} onChange={setArmorLayer} />
          </div>
        </form>
      </div>

      <div className="flex flex-row justify-center gap-3">
        {BACKGROUND_COLOURS.map((colour) => (
          <button
            key={colour}
            type="button"
            title={colour}
            aria-label={colour}
            onClick={() => skinViewer?.setBackground(colour)}
            className="size-8 cursor-pointer border-2 border-black outline-none focus-visible:ring-2 focus-visible:ring-white/70"
            style={{ backgroundColor: colour }}
          />
        ))}
      </div>
    </section>
  );
}
