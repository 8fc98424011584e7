// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { TipsProvider } from "@/components/layout/TipsProvider";
import { ModalProvider } from "@/components/modals/ModalProvider";
import { toast } from "@/components/ui/toaster";
import en from "@/dictionaries/en.json";
import { projectOf } from "@/packaging/checks/checkFixtures";
import { useAppStore } from "@/store";
import { PackType } from "@/model/enums";
import { createEmptyArts } from "@/model/defaults";
import type { Art, Arts } from "@/model/types";
import { connectImages } from "@/lib/ports";
import { must } from "@/test/must";
import { describe as describeImage, fakeImages, imageFile } from "@/lib/testing/fakeImages";
import { useTipsStore } from "@/store/tipsStore";
import type { Messages } from "@/lib/translate";
import { ArtPage } from "./ArtPage";

const initial = useAppStore.getState();
let errors: MockInstance<typeof toast.error>;

const screenshot = (n: number, favorite = false): Art => ({
  url_blob_path: `blob:shot/${n}`,
  file: null,
  path: "",
  virtual_path: "",
  favorite,
});
const storeShot = (n: number): Art => ({ ...screenshot(n), url_blob_path: `data:store/${n}` });

function openProject(packType: PackType, arts: Partial<Arts> = {}) {
  const project = projectOf(packType, { arts: { ...createEmptyArts(), ...arts } });
  useAppStore.setState({ project });
}

function renderPage() {
  render(
    <ModalProvider>
      <TipsProvider>
        <ArtPage />
      </TipsProvider>
    </ModalProvider>,
  );
}

const arts = () => must(useAppStore.getState().project).arts;
const toastTexts = () => errors.mock.calls.map((call) => call[0]);
const tileSources = () =>
  within(screen.getByTestId("marketing-grid"))
    .queryAllByRole("img")
    .map((image) => image.getAttribute("src"));

async function drop(zone: HTMLElement, files: File[]) {
  await act(async () => {
    fireEvent.drop(zone, { dataTransfer: { files } });
  });
}

beforeEach(() => {
  useAppStore.setState({ ...initial, messages: en as Messages, isLanguageLoaded: true }, true);
  useTipsStore.setState({ tips: {} });
  connectImages(fakeImages().images);
  errors = vi.spyOn(toast, "error");
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("ArtPage", () => {
  it.each([
    [PackType.SKIN, ["keyArt", "partnerArt"]],
    [PackType.WORLD, ["keyArt", "partnerArt", "packIcon", "marketing", "panorama"]],
    [PackType.TEXTURE_SKIN, ["keyArt", "partnerArt", "packIcon", "marketing", "panorama"]],
    [PackType.ADD_ON, ["keyArt", "partnerArt", "packIcon", "marketing", "panorama"]],
  ])("of a %s project shows %j", (packType, parts) => {
    openProject(packType);
    renderPage();
    const shown = Array.from(
      screen
        .getByTestId("page-art")
        .querySelectorAll("[data-testid^=art-slot-], [data-testid$=-grid], [data-testid=panorama-field]"),
    )
      .map((element) => must(element.getAttribute("data-testid")))
      .filter((id) => !id.endsWith("-button"))
      .map((id) => id.replace("art-slot-", "").replace("-grid", "").replace("-field", ""));
    expect(shown).toEqual(parts);
  });

  it("stores a picked key art, shows it and deletes it again", async () => {
    openProject(PackType.SKIN);
    renderPage();
    const input = within(screen.getByTestId("art-slot-keyArt")).getByTestId<HTMLInputElement>(
      "dropzone-input",
    );
    const click = vi.spyOn(input, "click");
    fireEvent.click(screen.getByRole("button", { name: "Select High Res Key Art" }));
    expect(click).toHaveBeenCalled();
    await act(async () => {
      fireEvent.change(input, { target: { files: [imageFile("Key.png", 1920, 1080)] } });
    });
    await waitFor(() => expect(arts().keyArt).not.toBeNull());
    expect(await describeImage(must(arts().keyArt).file)).toMatchObject({ name: "Key.jpg", format: "jpeg" });
    const shown = within(screen.getByTestId("art-slot-keyArt")).getByRole("img");
    expect(shown.getAttribute("src")).toBe(must(arts().keyArt).url_blob_path);

    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Delete High Res Key Art" }));
    });
    expect(arts().keyArt).toBeNull();
    expect(screen.getByRole("button", { name: "Select High Res Key Art" })).toBeTruthy();
  });

  it.each([
    [
      "art-dropzone-partnerArt",
      "partnerArt",
      imageFile("Partner.png", 1920, 1081),
      "Image must be 1920 x 1080px",
    ],
    ["art-dropzone-packIcon", "packIcon", imageFile("Icon.png", 128, 128), "Image must be 256 x 256px"],
    ["panorama-dropzone", "panorama", imageFile("Pano.png", 2000, 451), "Image must be [1000-4000] x 450px"],
  ] as const)("shows the refusal of %s as a toast", async (zone, slot, file, text) => {
    openProject(PackType.WORLD);
    renderPage();
    await drop(screen.getByTestId(`dropzone-${zone}`), [file]);
    await waitFor(() => expect(toastTexts()).toEqual([text]));
    expect(arts()[slot]).toBeNull();
  });

  it("dismisses the tips for good, the partner art's also with Show me", () => {
    openProject(PackType.WORLD);
    renderPage();
    fireEvent.click(within(screen.getByTestId("tip-art.keyart")).getByRole("button", { name: "Close" }));
    fireEvent.click(screen.getByRole("button", { name: "Show me" }));
    expect(screen.queryByTestId("tip-art.keyart")).toBeNull();
    expect(screen.queryByTestId("tip-art.partnerart")).toBeNull();
    expect(screen.getByTestId("tip-art.packIcon")).toBeTruthy();
    expect(JSON.parse(must(localStorage.getItem("tips-storage"))).state.tips).toEqual({
      "art.keyart": true,
      "art.partnerart": true,
    });
  });
});

describe("MarketingArtGrid", () => {
  const addTile = () => screen.getByTestId("dropzone-marketing-dropzone");

  it("adds the accepted screenshots of a batch and shows each refusal", async () => {
    openProject(PackType.WORLD);
    renderPage();
    await drop(addTile(), [
      imageFile("one.png", 1920, 1080),
      imageFile("small.png", 1280, 720),
      imageFile("three.jpg", 1920, 1080, "image/jpeg"),
    ]);
    await waitFor(() => expect(arts().marketingArts).toHaveLength(2));
    expect(toastTexts()).toEqual(["Image must be 1920 x 1080px"]);
    expect(arts().storeArts).toHaveLength(2);
    expect(screen.getByAltText("Marketing Art N°2")).toBeTruthy();
    expect(screen.queryByAltText("Marketing Art N°3")).toBeNull();
    expect(screen.getAllByTestId("favourite-badge")).toHaveLength(2);
  });

  it("shows a spinner on the add tile while an upload runs", async () => {
    openProject(PackType.WORLD);
    let finish: (value: []) => void = () => undefined;
    useAppStore.setState({
      onUploadMultipleArtFiles: () => new Promise((resolve) => (finish = resolve)),
    });
    renderPage();
    await drop(addTile(), [imageFile("one.png", 1920, 1080)]);
    expect(within(addTile()).getByRole("status")).toBeTruthy();
    await act(async () => finish([]));
    expect(within(addTile()).queryByRole("status")).toBeNull();
  });

  it("keeps the favourites at 10 and lets one be taken back", () => {
    const shots = Array.from({ length: 11 }, (_, i) => screenshot(i + 1, i < 10));
    openProject(PackType.WORLD, { marketingArts: shots });
    renderPage();
    const tile = (n: number) => screen.getByTestId(`marketing-tile-${n}`);

    fireEvent.click(within(tile(11)).getByRole("button", { name: "Favorite" }));
    expect(toastTexts()).toEqual(["You can only mark 10 screenshots as favorite"]);
    expect(arts().marketingArts[10].favorite).toBe(false);

    fireEvent.click(within(tile(3)).getByRole("button", { name: "Unfavorite" }));
    expect(arts().marketingArts[2].favorite).toBe(false);
    fireEvent.click(within(tile(11)).getByRole("button", { name: "Favorite" }));
    expect(arts().marketingArts[10].favorite).toBe(true);
    expect(within(tile(11)).getByRole("button", { name: "Unfavorite" })).toBeTruthy();
    expect(toastTexts()).toHaveLength(1);
  });

  it("deletes a screenshot with its store screenshot", async () => {
    openProject(PackType.WORLD, {
      marketingArts: [1, 2, 3].map((n) => screenshot(n)),
      storeArts: [1, 2, 3].map(storeShot),
    });
    renderPage();
    await act(async () => {
      fireEvent.click(within(screen.getByTestId("marketing-tile-2")).getByRole("button", { name: "Delete" }));
    });
    expect(tileSources()).toEqual(["blob:shot/1", "blob:shot/3"]);
    expect(arts().storeArts.map((art) => art.url_blob_path)).toEqual(["data:store/1", "data:store/3"]);
  });

  it("opens the image viewer on a screenshot, with the whole list", () => {
    openProject(PackType.WORLD, { marketingArts: [1, 2, 3].map((n) => screenshot(n)) });
    renderPage();
    fireEvent.click(screen.getByAltText("Marketing Art N°2"));
    expect(screen.getByTestId("image-modal-image").getAttribute("src")).toBe("blob:shot/2");
    fireEvent.click(within(screen.getByTestId("image-modal")).getByRole("button", { name: "3" }));
    expect(screen.getByTestId("image-modal-image").getAttribute("src")).toBe("blob:shot/3");
  });

  describe("ordering", () => {
    // Three columns of 200 × 150 cells; every tile 180 × 120.
    const cell = (n: number) => ({ x: ((n - 1) % 3) * 200, y: Math.floor((n - 1) / 3) * 150 });
    const centre = (n: number) => ({ clientX: cell(n).x + 90, clientY: cell(n).y + 60 });

    beforeEach(() => {
      vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (
        this: HTMLElement,
      ) {
        const match = /^marketing-tile-(\d+)$/.exec(this.dataset.testid ?? "");
        if (!match) return new DOMRect(0, 0, 0, 0);
        const { x, y } = cell(Number(match[1]));
        return new DOMRect(x, y, 180, 120);
      });
      openProject(PackType.WORLD, {
        marketingArts: [1, 2, 3, 4, 5].map((n) => screenshot(n)),
        storeArts: [1, 2, 3, 4, 5].map(storeShot),
      });
      renderPage();
    });

    const press = (n: number) =>
      fireEvent.pointerDown(screen.getByTestId(`marketing-tile-${n}`), {
        isPrimary: true,
        button: 0,
        ...centre(n),
      });
    const hold = (ms: number) => act(() => new Promise((resolve) => setTimeout(resolve, ms)));
    const moveTo = (point: { clientX: number; clientY: number }) =>
      act(async () => {
        fireEvent.pointerMove(document, point);
        await Promise.resolve();
      });
    const release = () => act(async () => void fireEvent.pointerUp(document));

    it("moves tile 1 onto tile 4, leaving the store screenshots in their order", async () => {
      press(1);
      await hold(200);
      await moveTo({ clientX: 95, clientY: 120 });
      await moveTo(centre(4));
      await release();
      expect(tileSources()).toEqual([2, 3, 4, 1, 5].map((n) => `blob:shot/${n}`));
      expect(arts().marketingArts.map((art) => art.url_blob_path)).toEqual(
        [2, 3, 4, 1, 5].map((n) => `blob:shot/${n}`),
      );
      expect(arts().storeArts.map((art) => art.url_blob_path)).toEqual(
        [1, 2, 3, 4, 5].map((n) => `data:store/${n}`),
      );
    });

    it.each([
      [
        "a move before the hold ends",
        async () => {
          press(1);
          await moveTo({ clientX: 110, clientY: 60 });
          await hold(200);
          await moveTo(centre(4));
          await release();
        },
      ],
      [
        "Escape during the drag",
        async () => {
          press(1);
          await hold(200);
          await moveTo(centre(4));
          await act(async () => void fireEvent.keyDown(document, { key: "Escape", code: "Escape" }));
          await release();
        },
      ],
      [
        "a drop on itself",
        async () => {
          press(2);
          await hold(200);
          await moveTo({ clientX: centre(2).clientX + 20, clientY: centre(2).clientY });
          await release();
        },
      ],
    ])("keeps the order on %s", async (_, gesture) => {
      await gesture();
      expect(arts().marketingArts.map((art) => art.url_blob_path)).toEqual(
        [1, 2, 3, 4, 5].map((n) => `blob:shot/${n}`),
      );
      expect(tileSources()).toEqual([1, 2, 3, 4, 5].map((n) => `blob:shot/${n}`));
    });
  });
});
