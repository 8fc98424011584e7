#pragma once

#include "ipc/Plugin.h"

#include <functional>
#include <string>
#include <string_view>

namespace tessivar::plugins {

// "shell": opens outside addresses in the system's handler.
//   open  {path: string} an http, https, mailto or tel address; answers null once
//         the handler has taken it; a mailto address loses its attachment fields. Rejected: any other
//         address, an address with blanks or control characters, a chosen program ("with"), and a handler
//         that fails.
class ShellPlugin final : public ipc::Plugin {
public:
    // Hands an address to the system; true when the handler took it.
    using Opener = std::function<bool(const std::string&)>;

    explicit ShellPlugin(Opener opener);

    // True for the addresses the page may open outside the program.
    static bool is_allowed_address(std::string_view address);

    // A mailto address without its "attach" and "attachment" fields; any other address as it is.
    static std::string without_attachments(std::string_view address);
};

} // namespace tessivar::plugins
