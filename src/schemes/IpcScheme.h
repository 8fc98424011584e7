#pragma once

#include "ipc/Call.h"

#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace tessivar::schemes {

inline constexpr const char* ipc_scheme = "ipc";

// Decodes a command call from a POST on "ipc://localhost/<command>": a JSON body,
// or raw bytes with the JSON arguments in the "Tessivar-Args" header. The answer
// goes back as JSON, as raw bytes, or as an error text with status 400.
class IpcScheme {
public:
    using Dispatch = std::function<void(ipc::Call)>;
    using WindowLabelOf = std::function<std::string(WebKitWebView*)>;

    IpcScheme(Dispatch dispatch, WindowLabelOf label_of)
        : m_dispatch(std::move(dispatch)), m_label_of(std::move(label_of)) {}

    void handle(WebKitURISchemeRequest* request);

private:
    void dispatch_body(WebKitURISchemeRequest* request, Bytes body);

    Dispatch m_dispatch;
    WindowLabelOf m_label_of;
};

} // namespace tessivar::schemes
