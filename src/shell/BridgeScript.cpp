/*
 * Holds the JavaScript that gives a page its global object for calling native commands and hearing
 * events. A call goes out as a POST to the ipc scheme and settles with the response. An event
 * comes in the other way, as a script from EventHub::delivery_script that calls __dispatch with a
 * callback id.
 */
#include "shell/BridgeScript.h"

namespace tessivar::shell {

// A Uint8Array body takes the whole request body, so the arguments move to a header,
// percent-encoded because headers cannot carry arbitrary Unicode. A body of another type is
// ignored. Failures throw plain strings, not Error objects.
const char* const bridge_script = R"JS((() => {
  if (window.__TESSIVAR_SHELL__) return;
  const callbacks = new Map();
  let nextCallback = 1;

  async function invoke(command, args, body) {
    const headers = {};
    let payload;
    if (body instanceof Uint8Array) {
      headers["Content-Type"] = "application/octet-stream";
      headers["Tessivar-Args"] = encodeURIComponent(JSON.stringify(args ?? {}));
      payload = body;
    } else {
      headers["Content-Type"] = "application/json";
      payload = JSON.stringify(args ?? {});
    }
    let response;
    try {
      response = await fetch("ipc://localhost/" + encodeURIComponent(command), {
        method: "POST",
        headers,
        body: payload,
      });
    } catch (error) {
      throw "The command " + command + " could not reach the native side: " + error;
    }
    if (!response.ok) throw await response.text();
    const type = response.headers.get("Content-Type") || "";
    if (type.startsWith("application/octet-stream")) return new Uint8Array(await response.arrayBuffer());
    const text = await response.text();
    return text.length ? JSON.parse(text) : null;
  }

  const shell = Object.freeze({
    invoke,
    registerCallback(callback) {
      const id = nextCallback++;
      callbacks.set(id, callback);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    __dispatch(id, message) {
      const callback = callbacks.get(id);
      if (callback) callback(message);
    },
  });
  Object.defineProperty(window, "__TESSIVAR_SHELL__", { value: shell, writable: false, configurable: false });
})();
)JS";

} // namespace tessivar::shell
