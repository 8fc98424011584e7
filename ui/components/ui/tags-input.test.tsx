// @vitest-environment jsdom
import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { TagsInput, tagsFromPaste } from "./tags-input";

function Harness({ initial, min, max }: { initial: string[]; min?: number; max?: number }) {
  const [tags, setTags] = useState(initial);
  return (
    <>
      <TagsInput value={tags} onChange={setTags} min={min} max={max} data-testid="tags" />
      <output data-testid="value">{JSON.stringify(tags)}</output>
    </>
  );
}

function setup(initial: string[], bounds: { min?: number; max?: number } = {}) {
  render(<Harness initial={initial} {...bounds} />);
  const field = screen.getByRole("textbox") as HTMLInputElement;
  const value = () => JSON.parse(screen.getByTestId("value").textContent ?? "[]") as string[];
  const active = () =>
    [...screen.getByTestId("tags").querySelectorAll("[data-active=true]")].map((chip) => chip.textContent);
  const type = (text: string) => {
    fireEvent.change(field, { target: { value: text } });
    field.setSelectionRange(text.length, text.length);
  };
  const key = (name: string) => fireEvent.keyDown(field, { key: name });
  const paste = (text: string) => fireEvent.paste(field, { clipboardData: { getData: () => text } });
  return { field, value, active, type, key, paste };
}

describe("tagsFromPaste", () => {
  it.each([
    ["Alice, Bob/Carol-Dan", [], ["Alice", "Bob", "Carol", "Dan"]],
    ["# Bob #", ["Bob"], []],
    ["a\tb\nc?d=e&f.g", [], ["a", "b", "c", "d", "e", "f", "g"]],
    ["Ann, Ann; Ann", [], ["Ann", "Ann; Ann"]],
    ["(Eve)!, *Zed*", [], ["Eve", "Zed"]],
  ])("%j after %j adds %j", (text, current, added) => {
    expect(tagsFromPaste(text, current)).toEqual(added);
  });
});

describe("TagsInput", () => {
  it("adds the typed text on Enter unless blank or present, and empties the field", () => {
    const tags = setup(["Bob"]);
    tags.type(" Al ");
    tags.key("Enter");
    tags.type("Bob");
    tags.key("Enter");
    tags.type("   ");
    tags.key("Enter");
    expect(tags.value()).toEqual(["Bob", " Al "]);
    expect(tags.field.value).toBe("");
  });

  it("turns a paste into tags and never inserts its text", () => {
    const tags = setup(["Bob"]);
    tags.paste("Alice, Bob/Carol-Dan");
    expect(tags.value()).toEqual(["Bob", "Alice", "Carol", "Dan"]);
    expect(tags.field.value).toBe("");
  });

  it("removes the last tag with Backspace in an empty field, or when the text is wholly selected", () => {
    const tags = setup(["a", "b", "c"]);
    tags.key("Backspace");
    expect(tags.value()).toEqual(["a", "b"]);
    tags.type("xy");
    tags.key("Backspace");
    expect(tags.value()).toEqual(["a", "b"]);
    tags.field.setSelectionRange(0, 2);
    tags.key("Backspace");
    expect(tags.value()).toEqual(["a"]);
  });

  it("walks the active tag with the arrows and Escape, and deletes it", () => {
    const tags = setup(["a", "b", "c"]);
    tags.field.setSelectionRange(0, 0);
    tags.key("ArrowLeft");
    expect(tags.active()).toEqual(["c"]);
    tags.key("ArrowLeft");
    tags.key("ArrowLeft");
    tags.key("ArrowLeft");
    expect(tags.active()).toEqual(["a"]);
    tags.key("Delete");
    // The first tag went: the next active one is the new first.
    expect(tags.value()).toEqual(["b", "c"]);
    expect(tags.active()).toEqual(["b"]);
    tags.key("ArrowRight");
    tags.key("ArrowRight");
    expect(tags.active()).toEqual([]);
    tags.key("Escape");
    expect(tags.active()).toEqual(["c"]);
    tags.key("Backspace");
    expect(tags.active()).toEqual(["b"]);
    fireEvent.click(tags.field);
    expect(tags.active()).toEqual([]);
  });

  it("removes a tag by its cross", () => {
    const tags = setup(["a", "b"]);
    fireEvent.click(screen.getByRole("button", { name: "× a" }));
    expect(tags.value()).toEqual(["b"]);
  });

  it("keeps the count within its bounds", () => {
    const tags = setup(["a", "b"], { min: 2, max: 3 });
    tags.key("Backspace");
    expect(tags.value()).toEqual(["a", "b"]);
    tags.paste("c, d, e");
    expect(tags.value()).toEqual(["a", "b", "c"]);
    expect(tags.field.disabled).toBe(true);
  });
});
