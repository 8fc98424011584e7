// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import type { ArtImage } from "@/lib/image";
import { buildNewProject } from "@/model/composition";
import type { Art, Project } from "@/model/types";
import { APP_DATA, fakeShell } from "@/lib/testing/fakeShell";
import { must } from "@/test/must";
import { renameArts, saveAllArts, type ArtFilesRun, type SaveArtsOptions } from "./artFiles";

const UUID = "0f8e4c1a-3b2d-4e5f-8a9b-1c2d3e4f5a6b";
const OUT = `${APP_DATA}/Projects/${UUID}/out`;
const MARKETING = `${OUT}/Marketing Art`;
const STORE = `${OUT}/Store Art`;
const THUMBNAIL_DATA = `data:image/jpeg;base64,${btoa("thumb")}`;

/** An art whose bytes are its label, so a file on disk tells which art it holds. */
function art(label: string, fields: Partial<Art> = {}): Art {
  return {
    url_blob_path: `blob:${label}`,
    file: new File([label], `${label}.jpg`, { type: "image/jpeg" }),
    path: "",
    virtual_path: "",
    ...fields,
  };
}

/** Eight screenshots; the 2nd, 5th and 7th are not favourites. */
const screenshots = (): Art[] =>
  Array.from({ length: 8 }, (_, i) => art(`m${i + 1}`, { favorite: ![1, 4, 6].includes(i) }));

function castleQuest(): Project {
  const project = buildNewProject({ type: "world", uuid: UUID, now: 0, partnerArt: null });
  must(project.worldPack).world.texts[0].packName = "Castle Quest";
  Object.assign(project.arts, {
    keyArt: art("key"),
    partnerArt: art("partner"),
    packIcon: art("icon"),
    panorama: art("panorama"),
    marketingArts: screenshots(),
    storeArts: [art("s1"), art("s2"), art("s3")],
  });
  return project;
}

const PNG_BYTES = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13];
const JPEG_BYTES = [0xff, 0xd8, 0xff, 0xe0, 0, 16];

/** Stands in for the canvas encoder: any image becomes these JPEG bytes. */
const fakeJpeg = async (file: File) =>
  new File([new Uint8Array(JPEG_BYTES)], file.name, { type: "image/jpeg" });

function setUp(project: Project | null, makeThumbnail?: (keyArt: Art) => Promise<ArtImage>) {
  const shell = fakeShell();
  const logs: { level: "ERROR" | "WARN"; message: string }[] = [];
  let flagged = false;
  const run: ArtFilesRun = {
    project,
    shell,
    log: {
      error: (message) => void logs.push({ level: "ERROR", message }),
      warn: (message) => void logs.push({ level: "WARN", message }),
    },
    setPackagingError: (value) => void (flagged = value),
  };
  const thumbnails: Art[] = [];
  const options: SaveArtsOptions = {
    toJpeg: fakeJpeg,
    makeThumbnail:
      makeThumbnail ??
      (async (keyArt) => {
        thumbnails.push(keyArt);
        return {
          url_blob_path: THUMBNAIL_DATA,
          file: new File([], "x"),
          path: keyArt.path,
          virtual_path: "",
        };
      }),
  };
  const actions = {
    saveAllArts: (given: SaveArtsOptions = {}) => saveAllArts(run, { ...options, ...given }),
    renameArts: (name?: string) => renameArts(run, name),
  };
  const files = shell.files;
  const content = (path: string) => {
    const bytes = files.bytes(path);
    return bytes && new TextDecoder().decode(bytes);
  };
  const filesIn = (folder: string) =>
    files
      .paths()
      .filter((path) => path.startsWith(`${folder}/`) && !path.slice(folder.length + 1).includes("/"))
      .filter((path) => files.bytes(path) !== undefined)
      .map((path) => path.slice(folder.length + 1));
  const errors = () => logs.filter((line) => line.level === "ERROR").map((l) => l.message);
  return {
    run,
    shell,
    files,
    actions,
    thumbnails,
    content,
    filesIn,
    errors,
    flagged: () => flagged,
    project: () => must(run.project),
  };
}

describe("saveAllArts and renameArts", () => {
  it("writes JPEG data under every .jpg name, re-encoding PNG bytes and keeping JPEG ones", async () => {
    const project = castleQuest();
    const png = (name: string) => ({
      ...art("x"),
      file: new File([new Uint8Array(PNG_BYTES)], name, { type: "image/png" }),
    });
    project.arts.keyArt = png("KEY.PNG");
    project.arts.partnerArt = png("Partner.jpg");
    project.arts.packIcon = { ...art("x"), file: new File([new Uint8Array(JPEG_BYTES)], "icon.JPG") };
    const test = setUp(project);
    expect(await test.actions.saveAllArts()).toEqual({ success: true });
    await test.actions.renameArts("CastleQuest");
    for (const path of [
      `${MARKETING}/CastleQuest_MarketingKeyArt.jpg`,
      `${MARKETING}/CastleQuest_PartnerArt.jpg`,
      `${STORE}/CastleQuest_packicon_0.jpg`,
    ]) {
      expect([...must(test.files.bytes(path))]).toEqual(JPEG_BYTES);
    }
  });

  it("lays out a world package's art under the final names, favourites numbered first", async () => {
    const test = setUp(castleQuest());
    expect(await test.actions.saveAllArts()).toEqual({ success: true });
    await test.actions.renameArts("CastleQuest");

    const order = ["m1", "m3", "m4", "m6", "m8", "m2", "m5", "m7"];
    expect(test.filesIn(MARKETING).sort()).toEqual(
      [
        "CastleQuest_MarketingKeyArt.jpg",
        "CastleQuest_PartnerArt.jpg",
        ...order.map((_, i) => `CastleQuest_MarketingScreenshot_${i}.jpg`),
      ].sort(),
    );
    expect(test.filesIn(STORE).sort()).toEqual(
      [
        "CastleQuest_Thumbnail_0.jpg",
        "CastleQuest_packicon_0.jpg",
        "CastleQuest_panorama.jpg",
        "CastleQuest_screenshot_0.jpg",
        "CastleQuest_screenshot_1.jpg",
        "CastleQuest_screenshot_2.jpg",
      ].sort(),
    );
    expect(test.filesIn(OUT)).toEqual([]);
    order.forEach((label, i) =>
      expect(test.content(`${MARKETING}/CastleQuest_MarketingScreenshot_${i}.jpg`)).toBe(label),
    );
    expect(test.content(`${STORE}/CastleQuest_screenshot_2.jpg`)).toBe("s3");
    expect(test.content(`${STORE}/CastleQuest_panorama.jpg`)).toBe("panorama");
    expect(test.content(`${STORE}/CastleQuest_Thumbnail_0.jpg`)).toBe("thumb");

    // The project follows the files: new order, final paths, and a thumbnail made from the key art.
    const { arts } = test.project();
    expect(arts.marketingArts.map((a) => a.url_blob_path)).toEqual(order.map((label) => `blob:${label}`));
    expect(arts.marketingArts[5].path).toBe(`${MARKETING}/CastleQuest_MarketingScreenshot_5.jpg`);
    expect(must(arts.keyArt).path).toBe(`${MARKETING}/CastleQuest_MarketingKeyArt.jpg`);
    expect(must(arts.panorama).path).toBe(`${STORE}/CastleQuest_panorama.jpg`);
    expect(test.thumbnails.map((a) => a.url_blob_path)).toEqual(["blob:key"]);
    const thumbnail = must(arts.thumbnail);
    expect(thumbnail).toMatchObject({
      url_blob_path: THUMBNAIL_DATA,
      path: `${STORE}/CastleQuest_Thumbnail_0.jpg`,
      virtual_path: "",
    });
    expect([thumbnail.file?.name, thumbnail.file?.type]).toEqual([
      "CastleQuest_Thumbnail_0.jpg",
      "image/jpeg",
    ]);
  });

  it("writes provisional files between the two actions", async () => {
    const test = setUp(castleQuest());
    await test.actions.saveAllArts();
    expect(test.filesIn(STORE).sort()).toEqual([
      "CastleQuest_MarketingKeyArt.jpg",
      "CastleQuest_Thumbnail_0.jpg",
    ]);
    expect(test.filesIn(OUT)).toContain("CastleQuest_panorama_0.jpg");
    expect(test.filesIn(OUT)).toContain("CastleQuest_MarketingScreenshot_7.jpg");
    expect(must(test.project().arts.partnerArt).path).toBe(`${OUT}/CastleQuest_PartnerArt.jpg`);
  });

  it.each([
    {
      case: "no open project",
      project: () => null,
      message: "pack.errors.noPack",
      logged: true,
    },
    {
      case: "four favourite screenshots",
      project: () => {
        const project = castleQuest();
        project.arts.marketingArts = project.arts.marketingArts.map((a, i) => ({
          ...a,
          favorite: a.favorite && i !== 0,
        }));
        return project;
      },
      message: "pack.errors.notEnoughFavoriteMarketing",
      logged: true,
    },
    {
      case: "a pack without a name",
      project: () => {
        const project = castleQuest();
        must(project.worldPack).world.texts[0].packName = " ";
        return project;
      },
      message: "pack.errors.packNeedName",
      logged: true,
      folders: true,
    },
  ])("fails on $case without writing any art", async ({ project, message, logged, folders }) => {
    const test = setUp(project());
    const before = test.run.project;
    expect(await test.actions.saveAllArts()).toEqual({ success: false, message });
    expect(test.files.paths().filter((path) => test.files.bytes(path))).toEqual([]);
    expect(test.files.nodes.has(MARKETING)).toBe(Boolean(folders));
    expect(test.files.nodes.has(STORE)).toBe(Boolean(folders));
    expect(test.run.project).toBe(before);
    expect(test.errors().length > 0).toBe(logged);
  });

  it("fails outside the desktop shell and writes nothing", async () => {
    const test = setUp(castleQuest());
    test.shell.isDesktopShell = () => false;
    expect(await test.actions.saveAllArts()).toEqual({ success: false, message: "common.unknownError" });
    expect(test.files.operations).toEqual([]);
    await test.actions.renameArts("CastleQuest");
    expect(test.files.operations).toEqual([]);
  });

  it("packages a skin pack without marketing screenshots", async () => {
    const project = buildNewProject({ type: "skin", uuid: UUID, now: 0, partnerArt: null });
    must(project.skinPack).texts[0].packName = "My cool pack";
    project.arts.keyArt = art("key");
    // A record read back from project.json may lack the list altogether.
    delete (project.arts as Partial<Project["arts"]>).marketingArts;
    const test = setUp(project);
    expect(await test.actions.saveAllArts()).toEqual({ success: true });
    await test.actions.renameArts("MyCoolPack");
    expect(test.filesIn(MARKETING)).toEqual(["MyCoolPack_MarketingKeyArt.jpg"]);
    expect(test.filesIn(STORE)).toEqual(["MyCoolPack_Thumbnail_0.jpg"]);
  });

  it("skips what cannot be written and still succeeds, logging and flagging each art it loses", async () => {
    const project = castleQuest();
    const stale = art("stale");
    Object.assign(project.arts, {
      keyArt: null,
      thumbnail: stale,
      // Without bytes, and with the empty record a reloaded project holds instead of a file.
      packIcon: art("icon", { file: null, path: "old/icon.jpg" }),
      panorama: art("panorama", { file: {} as File }),
    });
    const test = setUp(project);
    test.files.file(`${OUT}/CastleQuest_PartnerArt.jpg`, "already there");
    test.files.failing.add(`${OUT}/CastleQuest_screenshot_1.jpg`);

    expect(await test.actions.saveAllArts()).toEqual({ success: true });
    const { arts } = test.project();
    expect(test.thumbnails).toEqual([]);
    expect(test.files.nodes.has(`${STORE}/CastleQuest_Thumbnail_0.jpg`)).toBe(false);
    expect(arts.thumbnail).toBe(stale);
    expect(test.content(`${OUT}/CastleQuest_PartnerArt.jpg`)).toBe("already there");
    expect(must(arts.partnerArt).path).toBe("");
    expect(must(arts.packIcon).path).toBe("old/icon.jpg");
    expect(must(arts.panorama).path).toBe("");
    expect(arts.storeArts.map((a) => a.path)).toEqual([
      `${OUT}/CastleQuest_screenshot_0.jpg`,
      "",
      `${OUT}/CastleQuest_screenshot_2.jpg`,
    ]);
    expect(test.errors().sort()).toEqual([
      `[saveArts] [saveAllArts] → Failed to save art at ${OUT}/CastleQuest_screenshot_1.jpg`,
      `[saveArts] [saveAllArts] → The image of the art for ${OUT}/CastleQuest_packicon_0.jpg was never loaded`,
      `[saveArts] [saveAllArts] → The image of the art for ${OUT}/CastleQuest_panorama_0.jpg was never loaded`,
    ]);
    expect(test.flagged()).toBe(true);
  });

  it("keeps the slot as it was when the thumbnail fails", async () => {
    const test = setUp(castleQuest(), async () => {
      throw new Error("no canvas");
    });
    expect(await test.actions.saveAllArts()).toEqual({ success: true });
    expect(test.project().arts.thumbnail).toBeNull();
    expect(must(test.project().arts.keyArt).path).toBe(`${STORE}/CastleQuest_MarketingKeyArt.jpg`);
    expect(test.flagged()).toBe(true);
  });

  it("writes every art of an unfinished package, whatever its favourites and name", async () => {
    const project = castleQuest();
    must(project.worldPack).world.texts[0].packName = "";
    project.arts.marketingArts = project.arts.marketingArts.map((a) => ({ ...a, favorite: false }));
    const test = setUp(project);
    expect(await test.actions.saveAllArts({ unfinished: true, fallbackName: "unfinishedWorldPack" })).toEqual(
      {
        success: true,
      },
    );
    await test.actions.renameArts("unfinishedWorldPack");
    expect(test.filesIn(MARKETING)).toHaveLength(10);
    expect(test.filesIn(STORE)).toHaveLength(6);
    expect(test.content(`${MARKETING}/unfinishedWorldPack_MarketingScreenshot_7.jpg`)).toBe("m8");
  });

  it("keeps each store screenshot with its marketing screenshot through the favourites sort", async () => {
    const project = castleQuest();
    project.arts.marketingArts = project.arts.marketingArts
      .slice(0, 3)
      .map((a, i) => ({ ...a, favorite: i > 0 }));
    project.arts.marketingArts.push(
      ...screenshots()
        .slice(3)
        .map((a) => ({ ...a, favorite: true })),
    );
    project.arts.storeArts = project.arts.marketingArts.map((a) => art(`store of ${a.url_blob_path}`));
    const test = setUp(project);
    await test.actions.saveAllArts();
    const { marketingArts, storeArts } = test.project().arts;
    expect(marketingArts[0].url_blob_path).toBe("blob:m2");
    const storeOf = (shot: Art) => storeArts.find((a) => a.pair_id === shot.pair_id)?.url_blob_path;
    expect(marketingArts.map(storeOf)).toEqual(marketingArts.map((a) => `blob:store of ${a.url_blob_path}`));
  });
});

describe("renameArts", () => {
  it('names every file "DEFAULT" when given no name', async () => {
    const test = setUp(castleQuest());
    await test.actions.saveAllArts();
    await test.actions.renameArts();
    expect(
      [...test.filesIn(MARKETING), ...test.filesIn(STORE)].every((name) => name.startsWith("DEFAULT_")),
    ).toBe(true);
    expect(test.filesIn(STORE)).toContain("DEFAULT_Thumbnail_0.jpg");
    expect(test.filesIn(MARKETING)).toHaveLength(10);
  });

  it("stops at a failed move, keeping the moves before it on record", async () => {
    const test = setUp(castleQuest());
    await test.actions.saveAllArts();
    test.files.failing.add(`${MARKETING}/N_PartnerArt.jpg`);
    await expect(test.actions.renameArts("N")).rejects.toThrow("rename failed");
    const { arts } = test.project();
    expect(must(arts.keyArt).path).toBe(`${MARKETING}/N_MarketingKeyArt.jpg`);
    expect(must(arts.thumbnail).path).toBe(`${STORE}/N_Thumbnail_0.jpg`);
    expect(must(arts.partnerArt).path).toBe(`${OUT}/CastleQuest_PartnerArt.jpg`);
    expect(test.files.nodes.has(`${OUT}/CastleQuest_packicon_0.jpg`)).toBe(true);
  });

  it("moves imported staging files, also without art folders, but never a file the project does not own", async () => {
    const project = castleQuest();
    const defaultPartnerArt = `${APP_DATA}/Assets/defaultPartnerArt.jpg`;
    Object.assign(project.arts, {
      keyArt: art("key", { file: null, path: "Store Art/imported_MarketingKeyArt.jpg" }),
      partnerArt: art("partner", { file: null, path: defaultPartnerArt }),
      packIcon: art("icon", { file: null, path: "../../elsewhere.jpg" }),
      marketingArts: [],
      storeArts: [],
      panorama: null,
    });
    const test = setUp(project);
    test.files.file(`${STORE}/imported_MarketingKeyArt.jpg`, "imported").file(defaultPartnerArt, "default");
    test.files.file(`${APP_DATA}/Projects/elsewhere.jpg`, "x");

    await test.actions.renameArts("N");
    expect(test.content(`${MARKETING}/N_MarketingKeyArt.jpg`)).toBe("imported");
    expect(must(test.project().arts.keyArt).path).toBe(`${MARKETING}/N_MarketingKeyArt.jpg`);
    expect(test.content(defaultPartnerArt)).toBe("default");
    expect(must(test.project().arts.partnerArt).path).toBe(defaultPartnerArt);
    expect(test.content(`${APP_DATA}/Projects/elsewhere.jpg`)).toBe("x");
  });

  it("logs when no project is open", async () => {
    const test = setUp(null);
    await test.actions.renameArts("N");
    expect(test.errors()).toEqual(["[rename] [renameArts] → No project found to rename arts"]);
  });
});
