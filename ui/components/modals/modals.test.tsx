// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import en from "@/dictionaries/en.json";
import { TagsInput } from "@/components/ui/tags-input";
import { useAppStore } from "@/store";
import type { Messages } from "@/lib/translate";
import { Modal } from "./Modal";
import { ModalProvider } from "./ModalProvider";
import { useModals } from "./modalContext";
import { modalsProbe } from "./modalsProbe";

beforeAll(() => {
  useAppStore.setState({ messages: en as Messages, isLanguageLoaded: true });
});

function renderWithModals() {
  const { Probe, modals } = modalsProbe();
  render(
    <ModalProvider>
      <Probe />
    </ModalProvider>,
  );
  return modals;
}

const pressEscape = () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });

describe("useModals", () => {
  it("refuses to work outside a ModalProvider", () => {
    const Lonely = () => {
      useModals();
      return null;
    };
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => render(<Lonely />)).toThrow("useModals must be used within a ModalProvider");
    vi.restoreAllMocks();
  });
});

describe("ConfirmModal", () => {
  it("asks 'Are you sure?' without a title and runs only the button's callback", () => {
    const modals = renderWithModals();
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    act(() =>
      modals().openConfirmModal({
        description: "common.saveUnfinishedProjectAlert",
        confirmText: "common.yes",
        closeText: "common.no",
        onConfirm,
        onCancel,
      }),
    );
    expect(screen.getByText("Are you sure?")).toBeTruthy();
    fireEvent.click(screen.getByText("Yes"));
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onCancel).not.toHaveBeenCalled();
    expect(modals().isConfirmModalOpen).toBe(false);
  });

  it("closes on Escape without calling either callback", () => {
    const modals = renderWithModals();
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    act(() => modals().openConfirmModal({ title: "settings.resetProject", onConfirm, onCancel }));
    expect(screen.getByText("Reset Project")).toBeTruthy();
    act(() => pressEscape());
    expect(modals().isConfirmModalOpen).toBe(false);
    expect(onConfirm).not.toHaveBeenCalled();
    expect(onCancel).not.toHaveBeenCalled();
  });
});

describe("focus", () => {
  it("goes back to what had it when a dialog closes, by Escape or by its own button", async () => {
    const { Probe, modals } = modalsProbe();
    render(
      <ModalProvider>
        <Probe />
        <button type="button">opener</button>
      </ModalProvider>,
    );
    const opener = screen.getByText("opener");
    for (const close of [pressEscape, () => fireEvent.click(screen.getByText("No"))]) {
      act(() => opener.focus());
      act(() => modals().openConfirmModal({ title: "settings.resetProject", closeText: "common.no" }));
      expect(document.activeElement).not.toBe(opener);
      act(() => close());
      await vi.waitFor(() => expect(document.activeElement).toBe(opener));
    }
  });
});

describe("Modal", () => {
  it("ignores Escape when it may not be closed from outside", () => {
    const onClose = vi.fn();
    render(
      <Modal isOpen onClose={onClose} title="Busy" closeOnClickOutside={false}>
        content
      </Modal>,
    );
    act(() => pressEscape());
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("stays open on Escape in a field that uses the key itself", () => {
    const onClose = vi.fn();
    const Tags = () => {
      const [tags, setTags] = useState(["Ann"]);
      return <TagsInput value={tags} onChange={setTags} />;
    };
    render(
      <Modal isOpen onClose={onClose} title="Settings">
        <Tags />
        <button type="button">other</button>
      </Modal>,
    );
    act(() => screen.getByRole("textbox").focus());
    act(() => pressEscape());
    expect(onClose).not.toHaveBeenCalled();
    act(() => screen.getByText("other").focus());
    act(() => pressEscape());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("hides its whole header for a title of one blank", () => {
    render(
      <Modal isOpen onClose={() => undefined} title=" ">
        content
      </Modal>,
    );
    expect(screen.queryByRole("button", { name: "Close" })).toBeNull();
  });
});

describe("ImageModal", () => {
  it("starts on an address outside the list with button 1 marked, then walks the list and stops at its end", () => {
    const modals = renderWithModals();
    act(() => modals().openImageModal("blob:outside", ["blob:a", "blob:b", "blob:c"]));
    const image = () => screen.getByTestId("image-modal-image").getAttribute("src");
    expect(image()).toBe("blob:outside");
    expect(screen.getByRole("button", { name: "1" }).getAttribute("aria-current")).toBe("true");
    act(() => fireEvent.keyDown(window, { key: "ArrowRight" }));
    expect(image()).toBe("blob:b");
    act(() => fireEvent.keyDown(window, { key: "ArrowRight" }));
    act(() => fireEvent.keyDown(window, { key: "ArrowRight" }));
    expect(image()).toBe("blob:c");
    act(() => fireEvent.keyDown(window, { key: "ArrowLeft" }));
    expect(image()).toBe("blob:b");
  });
});
