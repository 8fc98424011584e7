#pragma once

#include "ipc/Call.h"

#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace tessivar::shell {

// The program's end of the file channel (see FileChannelProtocol.h): turns the
// web-process extension's messages into calls that go through the same router,
// and so the same access check, as calls over the ipc scheme, and sends opened
// files back with the reply.
class FileChannel {
public:
    using Dispatch = std::function<void(ipc::Call)>;
    using WindowLabelOf = std::function<std::string(WebKitWebView*)>;

    FileChannel(Dispatch dispatch, WindowLabelOf label_of)
        : m_dispatch(std::move(dispatch)), m_label_of(std::move(label_of)) {}

    // True when the message is the channel's; it is then answered exactly once.
    bool handle(WebKitWebView* view, WebKitUserMessage* message);

    // The origin ("scheme://host[:port]") of what a view shows, empty for none.
    static std::string origin_of(const char* uri);

private:
    Dispatch m_dispatch;
    WindowLabelOf m_label_of;
};

} // namespace tessivar::shell
