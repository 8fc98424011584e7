import { describe, expect, it } from "vitest";
import { createDefaultAddonPack, createDefaultWorldPack } from "@/model/defaults";
import type { PackPart, WorldPack } from "@/model/types";
import { FakeFileStore } from "@/lib/testing/fakeShell";
import { saveWorldPackLists, WORLD_BEHAVIOR_PACKS_FILE, WORLD_RESOURCE_PACKS_FILE } from "./worldPackLists";

const T = "/out/Content/world_template";
const BP_LIST = `${T}/${WORLD_BEHAVIOR_PACKS_FILE}`;
const RP_LIST = `${T}/${WORLD_RESOURCE_PACKS_FILE}`;

const manifest = (uuid: string) => JSON.stringify({ format_version: 2, header: { uuid } });

function recordPack(uuid: string): PackPart {
  const part = createDefaultAddonPack().behaviorPack;
  part.manifest.header = { ...part.manifest.header, uuid, version: [2, 0, 0] };
  return part;
}

interface ListCase {
  what: string;
  /** Files of the template, relative to it. */
  template: Record<string, string>;
  /** The project's behaviour pack's uuid, when it has one. */
  pack?: string;
  /** The behaviour list afterwards: parsed, or the exact text the world brought, or absent. */
  expected: unknown[] | { text: string } | null;
}

const HELD = {
  "behavior_packs/kept/manifest.json": manifest("kept-bp"),
  "behavior_packs/kept/entities/a.json": "{}",
};
const WITH_DELETED = JSON.stringify([
  { pack_id: "gone-bp", version: [1, 0, 0] },
  { pack_id: "kept-bp", version: [3, 0, 0], subpack: "low" },
]);

const CASES: ListCase[] = [
  {
    what: "the entry of a pack no longer held goes; the others stay with every member",
    template: { ...HELD, [WORLD_BEHAVIOR_PACKS_FILE]: WITH_DELETED },
    expected: [{ pack_id: "kept-bp", version: [3, 0, 0], subpack: "low" }],
  },
  {
    what: "a list whose packs are all held stays byte for byte, comments and all",
    template: { ...HELD, [WORLD_BEHAVIOR_PACKS_FILE]: '// own\n[{"pack_id":"KEPT-BP"}]' },
    expected: { text: '// own\n[{"pack_id":"KEPT-BP"}]' },
  },
  {
    what: "the project's pack takes its entry, members kept, and a deleted one goes",
    template: {
      ...HELD,
      "behavior_packs/mine/manifest.json": manifest("mine"),
      [WORLD_BEHAVIOR_PACKS_FILE]: JSON.stringify([
        { pack_id: "gone-bp" },
        { pack_id: "mine", version: [1, 0, 0], note: "x" },
      ]),
    },
    pack: "mine",
    expected: [{ pack_id: "mine", version: [2, 0, 0], note: "x" }],
  },
  {
    what: "the project's pack is added to a world without a list",
    template: { "behavior_packs/mine/manifest.json": manifest("mine") },
    pack: "mine",
    expected: [{ version: [2, 0, 0], pack_id: "mine" }],
  },
  {
    what: "a pack that sits straight in the kind folder is held",
    template: {
      "behavior_packs/manifest.json": manifest("flat"),
      [WORLD_BEHAVIOR_PACKS_FILE]: JSON.stringify([{ pack_id: "flat" }, { pack_id: "gone-bp" }]),
    },
    expected: [{ pack_id: "flat" }],
  },
  {
    what: "every entry goes once the world holds no pack of the kind; entries naming no pack stay",
    template: { [WORLD_BEHAVIOR_PACKS_FILE]: JSON.stringify([{ pack_id: "gone-bp" }, { comment: 1 }]) },
    expected: [{ comment: 1 }],
  },
  {
    what: "nothing goes while a held pack's manifest cannot be read",
    template: {
      ...HELD,
      "behavior_packs/broken/manifest.json": "{ not json",
      [WORLD_BEHAVIOR_PACKS_FILE]: WITH_DELETED,
    },
    expected: { text: WITH_DELETED },
  },
  {
    what: "a folder without a manifest is no pack and holds nothing back",
    template: { ...HELD, "behavior_packs/notes/a.txt": "", [WORLD_BEHAVIOR_PACKS_FILE]: WITH_DELETED },
    expected: [{ pack_id: "kept-bp", version: [3, 0, 0], subpack: "low" }],
  },
  {
    what: "a list the game cannot read is left as it is",
    template: { [WORLD_BEHAVIOR_PACKS_FILE]: "[{,]" },
    expected: { text: "[{,]" },
  },
  { what: "no list and no pack writes nothing", template: HELD, expected: null },
];

describe("saveWorldPackLists", () => {
  it.each(CASES)("$what", async ({ template, pack, expected }) => {
    const files = new FakeFileStore();
    files.dir(T);
    for (const [name, text] of Object.entries(template)) files.file(`${T}/${name}`, text);
    const group: WorldPack = {
      ...createDefaultWorldPack(),
      ...(pack ? { behaviorPack: recordPack(pack) } : {}),
    };

    await saveWorldPackLists(files, T, group);

    const written = files.text(BP_LIST);
    if (expected === null) expect(written).toBeUndefined();
    else if ("text" in expected) expect(written).toBe(expected.text);
    else expect(JSON.parse(written ?? "null")).toEqual(expected);
    // The resource list is no business of a behaviour pack.
    expect(files.nodes.has(RP_LIST)).toBe(false);
  });

  it("keeps each kind's list to the packs of its own folder", async () => {
    const files = new FakeFileStore();
    files.file(`${T}/resource_packs/rp/manifest.json`, manifest("rp"));
    files.file(`${T}/behavior_packs/bp/manifest.json`, manifest("bp"));
    files.file(RP_LIST, JSON.stringify([{ pack_id: "rp" }, { pack_id: "bp" }]));
    files.file(BP_LIST, JSON.stringify([{ pack_id: "rp" }, { pack_id: "bp" }]));

    await saveWorldPackLists(files, T, createDefaultWorldPack());

    expect(JSON.parse(files.text(RP_LIST) ?? "")).toEqual([{ pack_id: "rp" }]);
    expect(JSON.parse(files.text(BP_LIST) ?? "")).toEqual([{ pack_id: "bp" }]);
  });
});
