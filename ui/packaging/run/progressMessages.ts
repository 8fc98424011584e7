import { PackType } from "@/model/enums";

const keys = (group: string, names: readonly string[]): readonly string[] =>
  names.map((name) => `pack.${group}.${name}`);

/** Shown while the checks run and between the family messages. */
export const GENERAL_MESSAGES = keys("progressMessages", [
  "packing_with_love",
  "organizing_files",
  "convincing_bits",
  "reminding_files_who_is_boss",
  "ensuring_nothing_explodes",
  "shaking_off_digital_dust",
  "applying_magic",
  "pushing_pixels",
  "giving_files_some_love",
  "making_things_look_easy",
  "merging_creativity_and_code",
  "keeping_bugs_away",
  "having_a_coffee_break",
  "asking_redstone_for_help",
  "ensuring_compatibility",
  "following_the_manual",
  "loading_fun",
  "arranging_zeros_and_ones",
  "packing_like_theres_no_tomorrow",
  "hoping_nothing_breaks",
  "preparing_the_magic",
  "turning_ideas_into_reality",
  "reassuring_the_files",
  "shaping_creativity",
  "preventing_errors_from_escaping",
  "injecting_digital_creativity",
  "cooking_files_to_perfection",
  "optimizing_for_better_experience",
  "teaching_files_to_work_together",
  "establishing_code_connections",
  "diving_into_a_sea_of_data",
]);

const WORLD = keys("packagingWorldPackMessages", [
  "explore_new_worlds",
  "create_new_horizons",
  "craft_your_own_legend",
  "unlock_hidden_secrets",
  "adventure_is_waiting",
]);
const SKIN = keys("packagingSkinPackMessages", [
  "express_your_style",
  "choose_your_look",
  "transform_your_avatar",
  "show_your_creativity",
  "personalize_your_journey",
]);
const RESOURCE_PACK = keys("packagingResourcePackMessages", [
  "enhance_your_experience",
  "bring_worlds_to_life",
  "transform_gameplay",
  "detail_in_every_pixel",
  "design_the_ultimate_world",
]);
const MASHUP = keys("packagingMashupMessages", [
  "create_the_ultimate_combo",
  "unite_creativity",
  "redefine_your_world",
  "merge_the_best_elements",
  "mashup_magic",
]);
const ADDON = keys("packagingAddonMessages", [
  "creating_new_experiences",
  "unlock_endless_possibilities",
  "expand_your_world",
  "customize_your_gameplay",
  "bring_your_ideas_to_life",
]);

const FAMILY: Partial<Record<PackType, readonly string[]>> = {
  [PackType.WORLD]: WORLD,
  [PackType.WORLD_SKIN]: WORLD,
  [PackType.WORLD_TEXTURE]: WORLD,
  [PackType.DYNAMIC_WORLD]: WORLD,
  [PackType.DYNAMIC_WORLD_SKIN]: WORLD,
  [PackType.DYNAMIC_WORLD_TEXTURE]: WORLD,
  [PackType.SKIN]: SKIN,
  [PackType.TEXTURE_PACK]: RESOURCE_PACK,
  [PackType.TEXTURE_SKIN]: RESOURCE_PACK,
  [PackType.MASHUP]: MASHUP,
  [PackType.ADD_ON]: ADDON,
};

/** The messages a tick draws from: the type's family once the writers run, else the general list. */
export function progressMessagesFor(
  type: PackType | undefined,
  passedForPackaging: boolean,
): readonly string[] {
  if (!passedForPackaging || !type) return GENERAL_MESSAGES;
  return FAMILY[type] ?? GENERAL_MESSAGES;
}

/** One message drawn uniformly; `random` is in [0, 1). */
export function pickMessage(messages: readonly string[], random: number): string {
  return messages[Math.min(messages.length - 1, Math.floor(random * messages.length))];
}

/** The rotation's tick in ms, 700 to 1500. */
export function rotationDelay(random: number): number {
  return 700 + 800 * random;
}

/** How long a family message stays before the general list takes over again. */
export const FAMILY_MESSAGE_MS = 1500;
