import { isDesktopShell } from "@/ipc/core";
import { readText, writeText } from "@/ipc/clipboard";

type TextField = HTMLInputElement | HTMLTextAreaElement;

// Inputs whose value is free text; other input types have no text selection.
const TEXT_INPUT_TYPES = new Set(["text", "search", "url", "tel", "password", "email", "number", ""]);

/** The focused text field, whose selection the document selection does not show. */
function focusedTextField(): TextField | null {
  const element = document.activeElement;
  if (element instanceof HTMLTextAreaElement) return element;
  if (element instanceof HTMLInputElement && TEXT_INPUT_TYPES.has(element.type)) return element;
  return null;
}

function fieldSelection(field: TextField): [number, number] {
  return [field.selectionStart ?? 0, field.selectionEnd ?? field.selectionStart ?? 0];
}

function selectedText(): string {
  const field = focusedTextField();
  if (field) {
    const [start, end] = fieldSelection(field);
    return field.value.slice(start, end);
  }
  return window.getSelection()?.toString() ?? "";
}

/** Puts text in place of the selection and tells the page's forms about the change. */
function replaceSelection(text: string): void {
  const field = focusedTextField();
  if (field) {
    if (field.readOnly || field.disabled) return;
    const [start, end] = fieldSelection(field);
    field.setRangeText(text, start, end, "end");
    field.dispatchEvent(new Event("input", { bubbles: true }));
    return;
  }
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0) return;
  const range = selection.getRangeAt(0);
  const editable = range.commonAncestorContainer.parentElement?.closest("[contenteditable=true]");
  if (!editable) return;
  range.deleteContents();
  if (text) {
    const node = document.createTextNode(text);
    range.insertNode(node);
    range.setStartAfter(node);
    range.collapse(true);
  }
  editable.dispatchEvent(new Event("input", { bubbles: true }));
}

async function clipboardWrite(text: string): Promise<void> {
  if (isDesktopShell()) await writeText(text);
  else await navigator.clipboard.writeText(text);
}

async function clipboardRead(): Promise<string> {
  return isDesktopShell() ? readText() : navigator.clipboard.readText();
}

export async function copySelection(): Promise<void> {
  try {
    await clipboardWrite(selectedText());
  } catch (error) {
    console.error("Failed to copy:", error);
  }
}

export async function cutSelection(): Promise<void> {
  try {
    await clipboardWrite(selectedText());
    replaceSelection("");
  } catch (error) {
    console.error("Failed to cut:", error);
  }
}

export async function pasteClipboard(): Promise<void> {
  try {
    replaceSelection(await clipboardRead());
  } catch (error) {
    console.error("Failed to paste:", error);
  }
}

export function selectAll(): void {
  window.getSelection()?.selectAllChildren(document.body);
}
