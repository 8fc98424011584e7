/*
 * Lets the page hand an address to the system through one command, which checks, then cleans, then
 * opens. The check runs on the address as the page sent it, and the opener receives the result of
 * without_attachments(). Malformed arguments throw, while a refused address or a failing opener
 * rejects the call.
 */
#include "plugins/shell/ShellPlugin.h"

#include "log/Log.h"

#include <glib.h>

#include <stdexcept>

namespace tessivar::plugins {

bool ShellPlugin::is_allowed_address(std::string_view address) {
    if (address.empty() || address.size() > 8192)
        return false;
    for (char c : address) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused as control characters. Refusing byte 0 here also means that c_str() below shows
        // the parser the whole address.
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f)
            return false;
    }
    std::string text(address);
    g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return false;
    // GLib gives the scheme in lower case, so "HTTPS" matches too. The view points into uri and
    // lives only as long as it does.
    std::string_view scheme = g_uri_get_scheme(uri);
    if (scheme == "http" || scheme == "https") {
        const char* host = g_uri_get_host(uri);
        return host && *host;
    }
    // These have no host, so the path must name the recipient: "mailto:?subject=Hi" has an empty
    // path and is refused.
    if (scheme == "mailto" || scheme == "tel")
        return *g_uri_get_path(uri) != '\0';
    return false;
}

std::string ShellPlugin::without_attachments(std::string_view address) {
    std::string text(address);
    if (g_ascii_strncasecmp(text.c_str(), "mailto:", 7) != 0)
        return text;
    auto question = text.find('?');
    if (question == std::string::npos)
        return text;
    // Mail programs read "attach" as a local file to send: a page must not be
    // able to mail the user's files away in a prepared message.
    std::string kept = text.substr(0, question);
    std::string_view query = std::string_view(text).substr(question + 1);
    // The first field kept gets the '?', later ones '&', whichever fields were dropped:
    // "mailto:x?attach=f&subject=Hi&cc=y" becomes "mailto:x?subject=Hi&cc=y". If none is kept, no
    // '?' remains.
    char separator = '?';
    while (!query.empty()) {
        auto amp = query.find('&');
        std::string_view field = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        std::string name(field.substr(0, field.find('=')));
        // The name is compared decoded, so "%61ttach" counts as "attach". Unescaping gives null
        // for a broken escape, and then the raw name is compared. A kept field is copied in its
        // encoded form.
        g_autofree char* decoded = g_uri_unescape_string(name.c_str(), nullptr);
        std::string plain = decoded ? decoded : name;
        if (g_ascii_strcasecmp(plain.c_str(), "attach") == 0 ||
            g_ascii_strcasecmp(plain.c_str(), "attachment") == 0)
            continue;
        kept += separator;
        kept += field;
        separator = '&';
    }
    return kept;
}

ShellPlugin::ShellPlugin(Opener opener) : Plugin("shell") {
    add_command("open", ipc::RunOn::Launcher, [opener = std::move(opener)](ipc::Call& call) {
        auto path = call.args.find("path");
        if (path == call.args.end() || !path->is_string())
            throw std::invalid_argument("shell.open: invalid argument `path`: expected a string");
        // An explicit null counts as no choice of program.
        if (auto with = call.args.find("with"); with != call.args.end() && !with->is_null())
            throw std::invalid_argument("shell.open: choosing the program is not allowed");
        const auto& address = path->get_ref<const std::string&>();
        if (!is_allowed_address(address)) {
            log::warn("shell", "shell.open: refused an address that is not http, https, mailto or tel");
            call.responder.reject("shell.open: only http, https, mailto and tel addresses may be opened");
            return;
        }
        if (!opener(without_attachments(address))) {
            call.responder.reject("shell.open: the system could not open the address");
            return;
        }
        call.responder.resolve(nullptr);
    });
}

} // namespace tessivar::plugins
