import type { ArtListSlot, ArtSlotName, SingleArtSlot } from "@/model/artRules";
import type { CheckResult } from "@/model/types";
import type { PackType } from "@/model/enums";

/** "form": a file-input change event; "fileList": the files themselves. */
export type ArtFileSource = "form" | "fileList";

/** The part of a file-input change event that the art actions read. */
export interface FileInputEvent {
  target: { files?: ArrayLike<File> | null } | null;
  preventDefault?(): void;
}

export type ArtInput = FileInputEvent | ArrayLike<File> | null | undefined;

export interface ProjectArtSlice {
  /** Checks one image against the slot's size rule and stores it in the slot. */
  onKeyArtFileChange(input: ArtInput, slot: SingleArtSlot, source: ArtFileSource): Promise<CheckResult>;
  /** Adds marketing screenshots and their store screenshots; gives the refusals. */
  onUploadMultipleArtFiles(
    input: ArtInput,
    slot: "marketingArts",
    source: ArtFileSource,
  ): Promise<CheckResult[]>;
  toggleFavouriteMarketingArt(index: number): void;
  moveArt(list: ArtListSlot, from: number, to: number): void;
  /** Empties a slot, or one list entry, and deletes its file on disk. */
  deleteArt(slot: ArtSlotName, index?: number): Promise<void>;
  deleteArtFile(path: string): Promise<true>;
  /** Takes out the art that goes with a part being removed from the project. */
  deletePackPropsByType(type: PackType): Promise<void>;
  /** Fills an icon from the pack icon, else from the world icon. */
  duplicateDefaultIcon(slot: SingleArtSlot): Promise<CheckResult>;
  resetArtFiles(): Promise<boolean>;
  uploadDefaultPartnerArt(file: File): Promise<CheckResult>;
  changeDefaultPartnerArt(enabled: boolean): Promise<void>;
  deleteDefaultPartnerArt(): Promise<void>;
  /**
   * Resolves once no image taken in on the art pages is still being read,
   * converted or removed, so that a check sees what the user already chose.
   */
  artSettled(): Promise<void>;
}
