// Shared set-up of the user-interface unit tests.
import { configure } from "@testing-library/dom";

// jsdom's Blob has no arrayBuffer(); WebKit's has. Read through FileReader instead.
if (typeof Blob !== "undefined" && !("arrayBuffer" in Blob.prototype)) {
  Object.defineProperty(Blob.prototype, "arrayBuffer", {
    configurable: true,
    value(this: Blob): Promise<ArrayBuffer> {
      return new Promise((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result as ArrayBuffer);
        reader.onerror = () => reject(reader.error ?? new Error("read failed"));
        reader.readAsArrayBuffer(this);
      });
    },
  });
}

// Waiting for the page only ends early when what it waits for is there; a busy
// two-core machine may need far longer than the library's one second.
configure({ asyncUtilTimeout: 30_000 });
