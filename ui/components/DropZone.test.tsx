// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { writePsd } from "ag-psd";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import en from "@/dictionaries/en.json";
import { installFakeBridge } from "@/ipc/fakeBridge";
import { useAppStore } from "@/store";
import { connectImages } from "@/lib/ports";
import { describe as describeImage, fakeImages, imageFile } from "@/lib/testing/fakeImages";
import type { Messages } from "@/lib/translate";
import { DropZone, IMAGE_FORMATS, type DropZoneProps } from "./DropZone";
import { toast } from "./ui/toaster";

function psdFile(name: string, withComposite = true): File {
  const data = new Uint8ClampedArray(4 * 3 * 4).fill(200);
  let bytes = new Uint8Array(
    writePsd({ width: 4, height: 3, imageData: { width: 4, height: 3, data } as ImageData }),
  );
  if (!withComposite) {
    // End the file where the composite image would begin.
    const view = new DataView(bytes.buffer);
    let offset = 26;
    for (let i = 0; i < 3; i++) offset += 4 + view.getUint32(offset);
    bytes = bytes.slice(0, offset);
  }
  return new File([bytes as BlobPart], name, { type: "image/vnd.adobe.photoshop" });
}

const jpeg = (name: string) => imageFile(name, 1920, 1080, "image/jpeg");
const png = (name: string) => imageFile(name, 1920, 1080, "image/png");

let errors: MockInstance<typeof toast.error>;

beforeAll(() => {
  useAppStore.setState({ messages: en as Messages, isLanguageLoaded: true });
  connectImages(fakeImages().images);
});

beforeEach(() => {
  errors = vi.spyOn(toast, "error");
});

afterEach(() => {
  vi.restoreAllMocks();
});

function renderZone(props: Partial<DropZoneProps> = {}) {
  const onUploadAction = vi.fn();
  const view = render(
    <DropZone id="zone" formats={IMAGE_FORMATS} onUploadAction={onUploadAction} {...props}>
      <span>drop here</span>
    </DropZone>,
  );
  return { onUploadAction, zone: screen.getByTestId("dropzone-zone"), ...view };
}

async function drop(zone: HTMLElement, files: File[]) {
  await act(async () => {
    fireEvent.drop(zone, { dataTransfer: { files } });
  });
}

const toastTexts = () => errors.mock.calls.map((call) => call[0]);

describe("DropZone", () => {
  it.each([
    ["a GIF", [new File(["x"], "cover.gif", { type: "image/gif" })], []],
    ["an upper-case JPG", [jpeg("Key.JPG")], ["Key.JPG"]],
    ["a PNG named .jpg", [new File(["x"], "fake.jpg", { type: "image/png" })], []],
    ["a mix, in order", [png("b.png"), new File(["x"], "c.txt"), jpeg("a.jpeg")], ["b.png", "a.jpeg"]],
  ])("sorts a drop of %s by extension and type", async (_, files, accepted) => {
    const { zone, onUploadAction } = renderZone();
    await drop(zone, files);
    if (accepted.length === 0) {
      expect(onUploadAction).not.toHaveBeenCalled();
      expect(toastTexts()).toEqual(["Only following file formats are acceptable: png, jpg, jpeg, psd"]);
    } else {
      expect(onUploadAction.mock.calls[0][0].map((file: File) => file.name)).toEqual(accepted);
      expect(errors).not.toHaveBeenCalled();
    }
  });

  it("accepts any file without formats, and refuses more than count files", async () => {
    const { zone, onUploadAction, unmount } = renderZone({ formats: undefined });
    await drop(zone, [new File(["x"], "notes.txt")]);
    expect(onUploadAction).toHaveBeenCalledTimes(1);
    unmount();

    const limited = renderZone({ count: 1 });
    await drop(limited.zone, [jpeg("a.jpg"), jpeg("b.jpg")]);
    expect(limited.onUploadAction).not.toHaveBeenCalled();
    expect(toastTexts()).toEqual(["Only one file is acceptable1"]);
  });

  it("converts a PSD document to a JPEG named like it", async () => {
    const { zone, onUploadAction } = renderZone();
    await drop(zone, [psdFile("Key.PSD")]);
    await waitFor(() => expect(onUploadAction).toHaveBeenCalled());
    const [file] = onUploadAction.mock.calls[0][0] as File[];
    expect(await describeImage(file)).toMatchObject({
      name: "Key.jpg",
      type: "image/jpeg",
      format: "jpeg",
      width: 4,
      height: 3,
    });
  });

  it("refuses a PSD without a composite image, and any PSD when not allowed", async () => {
    const { zone, onUploadAction, unmount } = renderZone();
    await drop(zone, [psdFile("flat.psd", false), jpeg("ok.jpg")]);
    await waitFor(() => expect(onUploadAction).toHaveBeenCalled());
    expect(toastTexts()).toEqual(["Error while importing PSD file"]);
    expect(onUploadAction.mock.calls[0][0].map((file: File) => file.name)).toEqual(["ok.jpg"]);
    unmount();
    errors.mockClear();

    const strict = renderZone({ allowPsd: false });
    await drop(strict.zone, [psdFile("Key.psd")]);
    await waitFor(() => expect(errors).toHaveBeenCalledTimes(2));
    expect(strict.onUploadAction).not.toHaveBeenCalled();
    expect(toastTexts()).toEqual([
      "Only following file formats are acceptable: ",
      "Only following file formats are acceptable: png, jpg, jpeg, psd",
    ]);
  });

  it("shows the overlay while files are dragged over it and tells the drop", async () => {
    const onDrop = vi.fn();
    const { zone } = renderZone({ onDrop });
    fireEvent.dragEnter(zone, { dataTransfer: { files: [] } });
    const overlay = screen.getByTestId("dropzone-overlay");
    fireEvent.dragLeave(overlay);
    expect(screen.queryByTestId("dropzone-overlay")).toBeNull();
    fireEvent.dragEnter(zone, { dataTransfer: { files: [] } });
    const file = jpeg("a.jpg");
    await drop(screen.getByTestId("dropzone-overlay"), [file]);
    expect(screen.queryByTestId("dropzone-overlay")).toBeNull();
    expect(onDrop).toHaveBeenCalledWith([file]);
  });

  it("keeps the window from taking a missed drop only while it exists", () => {
    const missed = () => {
      const event = new Event("drop", { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    const { unmount } = renderZone();
    expect(missed()).toBe(true);
    unmount();
    expect(missed()).toBe(false);
  });

  it("picks files with the file input outside the desktop shell", async () => {
    const { zone, onUploadAction } = renderZone({ count: 1 });
    const input = screen.getByTestId<HTMLInputElement>("dropzone-input");
    const click = vi.spyOn(input, "click");
    fireEvent.click(zone);
    expect(click).toHaveBeenCalled();
    expect(input.accept).toBe(".png,.jpg,.jpeg,.psd");
    expect(input.multiple).toBe(false);
    await act(async () => {
      fireEvent.change(input, { target: { files: [jpeg("pick.jpg")] } });
    });
    expect(onUploadAction.mock.calls[0][0][0].name).toBe("pick.jpg");
  });

  it("picks files with the open dialog in the desktop shell and reads their bytes", async () => {
    const bytes = jpeg("x").arrayBuffer();
    const disk: Record<string, Uint8Array> = {
      "/home/u/Art/Key Art.jpg": new Uint8Array(await bytes),
      "/home/u/Art/Cover.psd": new Uint8Array(await psdFile("Cover.psd").arrayBuffer()),
    };
    const { calls, uninstall } = installFakeBridge((command, args) => {
      if (command === "plugin:dialog|open") return Object.keys(disk);
      const file = disk[args.path as string];
      if (command === "plugin:fs|stat") return { isFile: true, size: file.length };
      return file;
    });
    try {
      const { zone, onUploadAction } = renderZone();
      fireEvent.click(zone);
      await waitFor(() => expect(onUploadAction).toHaveBeenCalled());
      expect(calls[0].args).toEqual({
        options: { multiple: true, filters: [{ name: "Images", extensions: ["png", "jpg", "jpeg", "psd"] }] },
      });
      const files = onUploadAction.mock.calls[0][0] as File[];
      expect(await Promise.all(files.map(describeImage))).toMatchObject([
        { name: "Key Art.jpg", type: "image/jpeg", width: 1920, height: 1080 },
        { name: "Cover.jpg", type: "image/jpeg", width: 4, height: 3 },
      ]);
    } finally {
      uninstall();
    }
  });
});
