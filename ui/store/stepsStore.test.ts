import { beforeEach, describe, expect, it } from "vitest";
import { createDefaultSkinPack } from "@/model/defaults";
import { PACK_TYPES, PackType } from "@/model/enums";
import {
  findStepIndex,
  getSidebarSteps,
  stepBackward,
  stepForward,
  useStepsStore,
  wizardOf,
} from "./stepsStore";

const ART = ["project.art", "/project/art/"];
const SKIN = ["project.skinPack", "/project/skin-pack/"];
const WORLD = ["project.world", "/project/world/"];
const DYNAMIC = ["project.dynamicWorld", "/project/dynamic/"];
const TEXTURE = ["project.texturePack", "/project/texture-pack/"];
const ADDON = ["project.addOn", "/project/addon/"];

const WIZARDS: Record<string, string[][] | null> = {
  skin: [ART, SKIN],
  world: [ART, WORLD],
  dynamic_world: [ART, DYNAMIC],
  texture: [ART, TEXTURE],
  add_on: [ART, ADDON],
  world_skin: [ART, SKIN, WORLD],
  dynamic_world_skin: [ART, SKIN, DYNAMIC],
  texture_skin: [ART, SKIN, TEXTURE],
  world_texture: [ART, WORLD, TEXTURE],
  dynamic_world_texture: [ART, DYNAMIC, TEXTURE],
  // A mash-up lists the world page even when its world is dynamic.
  mashup: [ART, SKIN, WORLD, TEXTURE],
  none: null,
};

describe("getSidebarSteps", () => {
  it("covers every pack type", () => {
    expect(Object.keys(WIZARDS).sort()).toEqual([...PACK_TYPES].sort());
  });

  it.each(Object.entries(WIZARDS))("gives the wizard of %s", (type, middle) => {
    const steps = middle
      ? [["packType", "/"], ...middle, ["project.package", "/project/package/"]]
      : [["packType", "/"]];
    expect(getSidebarSteps(type)).toEqual({
      title: steps.map(([t]) => t),
      stepsPath: steps.map(([, p]) => p),
    });
  });

  it.each([null, undefined, "", "skins", "constructor"])("gives the home step alone for %j", (type) => {
    expect(getSidebarSteps(type)).toEqual({ title: ["packType"], stepsPath: ["/"] });
  });
});

describe("wizardOf", () => {
  it.each([
    ["an add-on", { packType: PackType.ADD_ON, skinPack: null }, [ART, ADDON]],
    [
      "an add-on imported with a skin pack beside it",
      { packType: PackType.ADD_ON, skinPack: createDefaultSkinPack() },
      [ART, SKIN, ADDON],
    ],
    ["a skin pack", { packType: PackType.SKIN, skinPack: createDefaultSkinPack() }, [ART, SKIN]],
  ])("gives %s its pages", (_case, project, middle) => {
    expect(getSidebarSteps(wizardOf(project)).stepsPath.slice(1, -1)).toEqual(middle.map(([, path]) => path));
  });
});

describe("findStepIndex", () => {
  const table = getSidebarSteps("world");
  it.each([
    ["/project/world/", 2],
    ["/project/world", 2],
    ["/", 0],
    ["/project/skin-pack/", -1],
  ])("finds %s at %i", (path, index) => {
    expect(findStepIndex(table, path)).toBe(index);
  });
});

describe("wizard moves", () => {
  beforeEach(() => {
    useStepsStore.getState().setDefaultState();
    useStepsStore.getState().setSidebarSteps("skin");
  });

  it("walks a skin project forward and back, and stops at both ends", () => {
    const { setCurrentStep } = useStepsStore.getState();
    setCurrentStep(1);
    expect(stepForward(true)).toBe("/project/skin-pack/");
    expect(useStepsStore.getState().currentStep).toBe(2);
    expect(stepForward(true)).toBe("/project/package/");
    // On the last step, next leads home and the step stays.
    expect(stepForward(true)).toBe("/");
    expect(useStepsStore.getState().currentStep).toBe(3);

    setCurrentStep(1);
    expect(stepBackward(true)).toBe("/");
    expect(useStepsStore.getState().currentStep).toBe(0);
    expect(stepBackward(true)).toBe("/");
    expect(useStepsStore.getState().currentStep).toBe(0);
  });

  it("leads home without a project and leaves the step alone", () => {
    useStepsStore.getState().setCurrentStep(1);
    expect(stepForward(false)).toBe("/");
    expect(stepBackward(false)).toBe("/");
    expect(useStepsStore.getState().currentStep).toBe(1);
  });

  it("installs a table on the page shown, or at the home step when the page is not in it", () => {
    const { installSteps } = useStepsStore.getState();
    installSteps("world_skin", "/project/world");
    expect(useStepsStore.getState()).toMatchObject({ currentStep: 3, steps: 5 });
    installSteps("skin", "/project/world/");
    expect(useStepsStore.getState()).toMatchObject({ currentStep: 0, steps: 4 });
  });
});
