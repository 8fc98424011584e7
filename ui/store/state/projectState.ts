import type { Project, PackPart, PackText, Translation, WorldPack } from "@/model/types";
import type { PackType, TextType } from "@/model/enums";

export interface ProjectSlice {
  /** The one open project, or null. */
  project: Project | null;
  /** The open project was started or imported, so discarding it asks first. */
  importedOrEditedProject: boolean;
  setImportedOrEditedProject(value: boolean): void;
  /** Creates, changes or discards the project; gives the result, null when discarded. */
  createProject(type: PackType | null): Promise<Project | null>;
  /** Replaces the open project; no save. */
  setProject(project: Project | null): void;
  updateTextName(kind: TextType, name: string): void;
  updateTextDescription(kind: TextType, text: string, index?: number): void;
  updateTextValue(kind: TextType, value: string, textIndex: number, translationIndex: number): void;
  getIndexByLanguage(kind: TextType, language: string): number;
  addLanguage(kind: TextType, text: PackText): number;
  removeLanguage(kind: TextType, index: number): void;
  addLanguageKey(kind: TextType, language: string, translation: Translation): void;
  removeLanguageKey(kind: TextType, language: string, translationIndex: number): void;
  /** Lays the fields over the world pack; no save. */
  updateWorldPackProps(fields: Partial<WorldPack>): void;
  updateResourcePackProps(fields: Partial<PackPart>, which: "ADDON" | "TEXTURE_PACK"): void;
  updateBehaviorPackProps(fields: Partial<PackPart>, which: "ADDON"): void;
  /** The image at the path as an in-memory PNG-typed file, or null. */
  importImageFile(path: string): Promise<File | null>;
  /** Discards the project and resets the session state. */
  startFreshProject(): Promise<void>;
  /** Writes the state of the project to the logs. */
  debugProject(): void;
}
