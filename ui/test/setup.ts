// Shared set-up of the user-interface unit tests.
export {};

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
