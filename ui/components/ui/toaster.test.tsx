// @vitest-environment jsdom
import { act, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { dismissSituationToasts, toast, Toaster } from "./toaster";

describe("toasts", () => {
  afterEach(() => {
    act(() => {
      toast.dismiss();
    });
  });

  it("replace a toast with the same text id instead of stacking", async () => {
    render(<Toaster />);
    act(() => {
      toast.error("Skin pack needs a name", { id: "skin-pack-error" });
      toast.error("Skin pack needs a name", { id: "skin-pack-error" });
      toast.error("Texture pack needs a name", { id: "texture-pack-error" });
    });
    expect(await screen.findAllByText("Skin pack needs a name")).toHaveLength(1);
    expect(screen.getAllByText("Texture pack needs a name")).toHaveLength(1);
  });

  it("dismisses the toasts of situations and leaves anonymous ones", async () => {
    render(<Toaster />);
    act(() => {
      toast.info("Saved");
      toast.error("Unzipping failed", { id: "unzipping-file" });
    });
    await screen.findByText("Unzipping failed");
    act(() => dismissSituationToasts());
    await waitFor(() => expect(screen.queryByText("Unzipping failed")).toBeNull());
    expect(screen.getByText("Saved")).toBeTruthy();
  });

  it("shows a loading toast with the program's own spinner", async () => {
    render(<Toaster />);
    act(() => {
      toast.loading("Unzipping", { id: "unzipping-file" });
    });
    await screen.findByText("Unzipping");
    expect(document.querySelector(".sonner-loading-bar")).toBeNull();
    expect(screen.getByRole("status").getAttribute("class")).toContain("animate-turn");
  });
});
