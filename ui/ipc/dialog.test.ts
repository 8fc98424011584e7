// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import * as dialog from "./dialog";
import { installFakeBridge } from "./fakeBridge";

afterEach(() => {
  delete window.__TESSIVAR_SHELL__;
});

describe("dialog wrappers", () => {
  it("opens with the import filter and answers the picked path", async () => {
    const { calls } = installFakeBridge(() => "/home/u/world.mcworld");
    const options = {
      filters: [{ name: "Minecraft Pack", extensions: ["mcworld", "zip"] }],
      multiple: false,
      directory: false,
    };
    await expect(dialog.open(options)).resolves.toBe("/home/u/world.mcworld");
    expect(calls).toEqual([{ command: "plugin:dialog|open", args: { options } }]);
  });

  it("answers null for a cancelled open or save", async () => {
    installFakeBridge(() => null);
    await expect(dialog.open({ multiple: true })).resolves.toBeNull();
    await expect(dialog.save({ defaultPath: "/home/u/Downloads/Pack.zip" })).resolves.toBeNull();
  });

  it("sends the confirmation's texts and answers the choice", async () => {
    const { calls } = installFakeBridge((command) => command === "plugin:dialog|confirm");
    const answer = await dialog.confirm("You will lose all the data!", {
      title: "Tessivar By Orlenmoor",
      okLabel: "Close",
      cancelLabel: "Cancel",
    });
    expect(answer).toBe(true);
    await expect(dialog.ask("Go on?", "Title")).resolves.toBe(false);
    await dialog.message("Done", { kind: "info" });
    expect(calls).toEqual([
      {
        command: "plugin:dialog|confirm",
        args: {
          message: "You will lose all the data!",
          title: "Tessivar By Orlenmoor",
          okLabel: "Close",
          cancelLabel: "Cancel",
        },
      },
      { command: "plugin:dialog|ask", args: { message: "Go on?", title: "Title" } },
      { command: "plugin:dialog|message", args: { message: "Done", kind: "info" } },
    ]);
  });
});
