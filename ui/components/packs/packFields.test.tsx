// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { InputField } from "@/components/ui/input";
import { toast } from "@/components/ui/toaster";
import en from "@/dictionaries/en.json";
import { useAppStore } from "@/store";
import { ImportType, PackType } from "@/model/enums";
import { buildNewProject } from "@/model/composition";
import { createDefaultAddonPack } from "@/model/defaults";
import type { Project } from "@/model/types";
import { imageFile } from "@/lib/testing/fakeImages";
import { must } from "@/test/must";
import type { Messages } from "@/lib/translate";
import { PackIconField } from "./PackIconField";
import { isVersionInDanger, SelectInput } from "./SelectInput";

const UUID = "0f8fad5b-d9cb-469f-a165-70867728950e";
const OPTIONS = ["1.21.50", "1.21.40", "1.20.80"];

const initial = useAppStore.getState();

/** The texts of the elements that describe `element`, or null when none does. */
function describedBy(element: HTMLElement): string | null {
  const ids = element.getAttribute("aria-describedby");
  if (!ids) return null;
  return ids
    .split(" ")
    .map((id) => document.getElementById(id)?.textContent ?? "")
    .join(" ");
}

beforeEach(() => {
  useAppStore.setState({ ...initial, messages: en as Messages, isLanguageLoaded: true }, true);
});

afterEach(() => vi.restoreAllMocks());

/** A version field whose value follows what it reports, as the cards wire it. */
function VersionField({
  initialValue,
  onChange,
  options = OPTIONS,
}: {
  initialValue: string;
  onChange?: (v: string) => void;
  options?: readonly string[];
}) {
  const [value, setValue] = useState(initialValue);
  return (
    <SelectInput
      data-testid="field"
      options={options}
      value={value}
      isVersionInput
      danger={isVersionInDanger(value, options)}
      onChange={(next) => {
        setValue(next);
        onChange?.(next);
      }}
    />
  );
}

describe("SelectInput", () => {
  it("ignores a typed letter in a version field and suggests matching versions", () => {
    const onChange = vi.fn();
    render(<VersionField initialValue="1.21.50" onChange={onChange} />);
    const field = screen.getByTestId("field") as HTMLInputElement;
    fireEvent.change(field, { target: { value: "1.21.5a" } });
    expect(onChange).not.toHaveBeenCalled();
    expect(field.value).toBe("1.21.50");

    fireEvent.change(field, { target: { value: "1.21" } });
    expect(onChange).toHaveBeenLastCalledWith("1.21");
    expect(screen.getAllByRole("option").map((option) => option.textContent)).toEqual(["1.21.50", "1.21.40"]);
    fireEvent.click(screen.getByText("1.21.40"));
    expect(onChange).toHaveBeenLastCalledWith("1.21.40");
    expect(field.value).toBe("1.21.40");
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it.each([
    ["1.21", OPTIONS, "Invalid version number"],
    ["1.21.", OPTIONS, "Invalid version number"],
    ["", OPTIONS, "Invalid version number"],
    ["1.21.0", OPTIONS, "Not a valid Minecraft version in the list"],
    ["1.21.50", OPTIONS, null],
    // With no list of game versions, only the form can be judged.
    ["1.21.0", [], null],
    ["1.21", [], "Invalid version number"],
  ])("warns about %j against %j with %j", (value, options, warning) => {
    render(<VersionField initialValue={value} options={options} />);
    expect(screen.queryByRole("alert")?.textContent ?? null).toBe(warning);
    expect(screen.queryByTestId("field-danger") !== null).toBe(warning !== null);
    // The warning is the field's description, read again whenever the field takes the focus.
    expect(describedBy(screen.getByTestId("field"))).toBe(warning);
  });

  it("ties an input field's error to the field", () => {
    render(<InputField label="Pack Name" error="You need to set a name" />);
    const field = screen.getByLabelText("Pack Name");
    expect(field.getAttribute("aria-invalid")).toBe("true");
    expect(describedBy(field)).toBe("You need to set a name");
  });

  it("closes its list a moment after losing focus", () => {
    vi.useFakeTimers();
    try {
      render(<VersionField initialValue="1.21.50" />);
      fireEvent.focus(screen.getByTestId("field"));
      expect(screen.getAllByRole("option")).toHaveLength(3);
      fireEvent.blur(screen.getByTestId("field"));
      expect(screen.queryByRole("listbox")).not.toBeNull();
      act(() => void vi.advanceTimersByTime(200));
      expect(screen.queryByRole("listbox")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

function worldProject(withBehaviorPack: boolean): Project {
  const project = buildNewProject({ type: PackType.WORLD, uuid: UUID, now: 0, partnerArt: null });
  const pack = must(project.worldPack);
  pack.world = { ...pack.world, importType: ImportType.FOLDER };
  pack.world.manifest.header.uuid = "5d7c1e2a-9b3f-4c6d-8e1a-2b3c4d5e6f70";
  if (withBehaviorPack)
    pack.behaviorPack = { ...createDefaultAddonPack().behaviorPack, importType: ImportType.FOLDER };
  return project;
}

async function drop(zone: HTMLElement, files: File[]) {
  await act(async () => {
    fireEvent.drop(zone, { dataTransfer: { files } });
  });
}

describe("PackIconField", () => {
  it("shows a refused icon as a toast with the size and keeps the slot empty", async () => {
    const errors = vi.spyOn(toast, "error");
    const onKeyArtFileChange = vi.fn(async () => ({
      success: false,
      message: "project.views.art.errors.imageDifferentSize",
      correctSize: "256x256",
      fileName: "icon.png",
    }));
    useAppStore.setState({ project: worldProject(true), onKeyArtFileChange });
    render(<PackIconField type="behaviorPackIcon" art={null} typePack="WORLD" />);
    const file = imageFile("icon.png", 100, 100);
    await drop(screen.getByTestId("dropzone-pack-icon-behaviorPackIcon"), [file]);
    await waitFor(() => expect(errors).toHaveBeenCalled());
    expect(onKeyArtFileChange).toHaveBeenCalledWith([file], "behaviorPackIcon", "fileList");
    expect(errors).toHaveBeenCalledWith("Image must be 256x256", {
      closeButton: true,
      id: "project.views.art.errors.imageDifferentSize",
    });
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("hands every dropped file to the slot, which takes the first", async () => {
    const errors = vi.spyOn(toast, "error");
    const onKeyArtFileChange = vi.fn(async () => ({ success: true }));
    useAppStore.setState({ project: worldProject(true), onKeyArtFileChange });
    render(<PackIconField type="behaviorPackIcon" art={null} typePack="WORLD" />);
    const files = [imageFile("icon.png", 256, 256), imageFile("other.png", 64, 64)];
    await drop(screen.getByTestId("dropzone-pack-icon-behaviorPackIcon"), files);
    await waitFor(() =>
      expect(onKeyArtFileChange).toHaveBeenCalledWith(files, "behaviorPackIcon", "fileList"),
    );
    expect(errors).not.toHaveBeenCalled();
  });

  it("is disabled for a world pack without a behaviour pack and ignores drops", async () => {
    const onKeyArtFileChange = vi.fn();
    useAppStore.setState({ project: worldProject(false), onKeyArtFileChange });
    render(<PackIconField type="behaviorPackIcon" art={null} typePack="WORLD" />);
    const zone = screen.getByTestId("dropzone-pack-icon-behaviorPackIcon");
    expect(zone.getAttribute("aria-disabled")).toBe("true");
    expect((screen.getByTestId("pack-icon-behaviorPackIcon-button") as HTMLButtonElement).disabled).toBe(
      true,
    );
    await drop(zone, [imageFile("icon.png", 256, 256)]);
    expect(onKeyArtFileChange).not.toHaveBeenCalled();
  });

  it("opens its own picker from Load Pack Icon, also with no world icon, and offers no duplicate then", () => {
    useAppStore.setState({ project: worldProject(true) });
    render(
      <>
        <PackIconField type="worldIcon" art={null} isDefault typePack="WORLD" />
        <PackIconField type="behaviorPackIcon" art={null} typePack="WORLD" />
      </>,
    );
    const inputs = screen.getAllByTestId("dropzone-input");
    const clicks = inputs.map((input) => vi.spyOn(input, "click"));
    fireEvent.click(screen.getByTestId("pack-icon-behaviorPackIcon-button"));
    expect(clicks.map((click) => click.mock.calls.length)).toEqual([0, 1]);
    expect(screen.queryByTestId("pack-icon-behaviorPackIcon-duplicate")).toBeNull();
  });

  it("offers Duplicate Default beside a world icon and deletes a set icon", () => {
    const project = worldProject(true);
    const art = { url_blob_path: "blob:icon", file: null, path: "", virtual_path: "" };
    project.arts.worldIcon = art;
    const deleteArt = vi.fn(async () => undefined);
    const duplicateDefaultIcon = vi.fn(async () => ({ success: true }));
    useAppStore.setState({ project, deleteArt, duplicateDefaultIcon });
    render(<PackIconField type="behaviorPackIcon" art={art} typePack="WORLD" />);
    fireEvent.click(screen.getByTestId("pack-icon-behaviorPackIcon-duplicate"));
    expect(duplicateDefaultIcon).toHaveBeenCalledWith("behaviorPackIcon");
    expect(screen.getByTestId("pack-icon-behaviorPackIcon-button").textContent).toBe("Delete Pack Icon");
    fireEvent.click(screen.getByTestId("pack-icon-behaviorPackIcon-button"));
    expect(deleteArt).toHaveBeenCalledWith("behaviorPackIcon");
  });
});
