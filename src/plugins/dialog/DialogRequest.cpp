/*
 * Turns the JSON arguments of the dialog commands into checked request structs, so the dialog code
 * needs no JSON. Reader fetches optional keys, applies type and length checks and words the errors
 * with the command's key. The file dialogs take their keys from a nested "options" object, the
 * message dialogs straight from the arguments. Parsing stops at the first problem, so a caller
 * gets either a complete request or one error.
 */
#include "plugins/dialog/DialogRequest.h"

#include "ipc/Arguments.h"

namespace tessivar::plugins {

// Bounds that keep a page from handing GTK absurd amounts of text.
static constexpr std::size_t max_text = 64 * 1024;
// Limits on text count bytes, not characters: 128 two-byte letters fill a label.
static constexpr std::size_t max_label = 256;
// Applies twice, to the filters of a request and to the extensions of each filter, so at most 64 *
// 64 = 4096 extensions get through.
static constexpr std::size_t max_filters = 64;

namespace {

// Reads optional keys of one JSON object, reporting errors against the command key.
class Reader {
public:
    // Only the pointer is kept, so the object must outlive the reader. A null object is allowed
    // and makes every key read as absent.
    Reader(std::string key, const Json* object) : m_key(std::move(key)), m_object(object) {}

    // A text of exactly `limit` bytes passes. An empty string counts as present and is returned as
    // it is, without the fallback.
    ErrorOr<std::string> text(std::string_view name, std::size_t limit, std::string fallback = {}) const {
        const Json* value = find(name);
        if (!value)
            return fallback;
        if (!value->is_string())
            return wrong(name, "a string", *value);
        if (value->get_ref<const std::string&>().size() > limit)
            return Error(ipc::argument_error(m_key, name, "the text is too long"));
        return value->get<std::string>();
    }

    ErrorOr<bool> flag(std::string_view name, bool fallback) const {
        const Json* value = find(name);
        if (!value)
            return fallback;
        if (!value->is_boolean())
            return wrong(name, "a boolean", *value);
        return value->get<bool>();
    }

    // An explicit null is treated like a missing key, so {"title": null} yields the default
    // instead of a type error. The pointer refers into the object and is not a copy.
    const Json* find(std::string_view name) const {
        if (!m_object)
            return nullptr;
        auto it = m_object->find(name);
        return it == m_object->end() || it->is_null() ? nullptr : &*it;
    }

    Error wrong(std::string_view name, std::string_view expected, const Json& value) const {
        return Error(ipc::argument_error(
            m_key, name, "expected " + std::string(expected) + ", found " + value.type_name()));
    }

    const std::string& key() const { return m_key; }

private:
    std::string m_key;
    const Json* m_object;
};

} // namespace

// Absent filters give an empty list, not an error. One bad entry refuses the whole request;
// nothing is skipped silently.
static ErrorOr<std::vector<FileFilter>> parse_filters(const Reader& reader) {
    std::vector<FileFilter> filters;
    const Json* list = reader.find("filters");
    if (!list)
        return filters;
    if (!list->is_array())
        return reader.wrong("filters", "a list", *list);
    if (list->size() > max_filters)
        return Error(ipc::argument_error(reader.key(), "filters", "too many filters"));
    for (const auto& item : *list) {
        if (!item.is_object())
            return reader.wrong("filters", "a list of {name, extensions}", item);
        // The nested reader carries the same command key, so errors inside an entry still name the
        // command.
        Reader entry(reader.key(), &item);
        FileFilter filter;
        filter.name = TRY(entry.text("name", max_label));
        const Json* extensions = entry.find("extensions");
        // The list itself is required, though it may be empty; the size check runs before any
        // extension is copied.
        if (!extensions || !extensions->is_array() || extensions->size() > max_filters)
            return Error(
                ipc::argument_error(reader.key(), "filters", "each filter needs a list of extensions"));
        for (const auto& extension : *extensions) {
            if (!extension.is_string() || extension.get_ref<const std::string&>().size() > max_label)
                return Error(
                    ipc::argument_error(reader.key(), "filters", "an extension must be a short string"));
            std::string text = extension.get<std::string>();
            // "*.zip", ".zip" and "zip" all mean the same suffix.
            if (text.starts_with("*."))
                text.erase(0, 2);
            else if (text.starts_with('.'))
                text.erase(0, 1);
            // Checked after the prefix is gone, so "*." and "." are refused as empty. Inner dots
            // are kept: "*.tar.gz" becomes "tar.gz".
            if (text.empty() || text.find('/') != std::string::npos)
                return Error(ipc::argument_error(reader.key(), "filters", "not a file extension: " + text));
            filter.extensions.push_back(std::move(text));
        }
        if (filter.name.empty())
            filter.name = "Files";
        filters.push_back(std::move(filter));
    }
    return filters;
}

// `dialog` selects the rules: "save" reads the common keys only, and any other name is parsed as
// an open dialog.
ErrorOr<FileDialogRequest> parse_file_dialog_request(std::string_view dialog, const Json& args) {
    std::string key = "plugin:dialog|" + std::string(dialog);
    if (!args.is_object())
        return Error("invalid arguments for command `" + key + "`: expected an object");
    // Stays null when "options" is missing or null, and the reader then supplies the default for
    // each key.
    const Json* options = nullptr;
    if (auto it = args.find("options"); it != args.end() && !it->is_null()) {
        if (!it->is_object())
            return Error(ipc::argument_error(key, "options",
                                             std::string("expected an object, found ") + it->type_name()));
        options = &*it;
    }
    Reader reader(key, options);
    FileDialogRequest request;
    request.title = TRY(reader.text("title", max_text));
    request.filters = TRY(parse_filters(reader));
    request.default_path = TRY(reader.text("defaultPath", 4096));
    request.can_create_directories = TRY(reader.flag("canCreateDirectories", true));
    // Returning here leaves `multiple` false and the keys that only open knows unread, so even a
    // mistyped "directory" raises no error for save.
    if (dialog == "save") {
        request.mode = FileDialogMode::Save;
        return request;
    }
    request.multiple = TRY(reader.flag("multiple", false));
    // `multiple` is independent of this choice, so several folders can be requested too.
    request.mode = TRY(reader.flag("directory", false)) ? FileDialogMode::OpenFolder : FileDialogMode::Open;
    // A picked folder always joins the scope with everything below it; the flag is
    // read only so that a mistyped value is reported.
    if (auto recursive = reader.flag("recursive", false); recursive.is_error())
        return recursive.release_error();
    return request;
}

// Labels depend on `dialog`: with no labels given, "ask" gets Yes and No, "confirm" gets Ok and
// Cancel, and "message" gets Ok alone.
ErrorOr<MessageRequest> parse_message_request(std::string_view dialog, const Json& args) {
    std::string key = "plugin:dialog|" + std::string(dialog);
    if (!args.is_object())
        return Error("invalid arguments for command `" + key + "`: expected an object");
    Reader reader(key, &args);
    MessageRequest request;
    // Needed because text() would turn a missing message into an empty one. An empty string that
    // is really present passes.
    if (!reader.find("message"))
        return Error(ipc::argument_error(key, "message", "missing required key"));
    request.message = TRY(reader.text("message", max_text));
    request.title = TRY(reader.text("title", max_text));
    // An absent kind reads as "info", which the struct already holds by default, so the chain
    // below only has to refuse unknown words.
    auto kind = TRY(reader.text("kind", max_label, "info"));
    if (kind == "warning")
        request.kind = MessageKind::Warning;
    else if (kind == "error")
        request.kind = MessageKind::Error;
    else if (kind != "info")
        return Error(ipc::argument_error(key, "kind", "expected \"info\", \"warning\" or \"error\""));
    bool ask = dialog == "ask";
    request.ok_label = TRY(reader.text("okLabel", max_label, ask ? "Yes" : "Ok"));
    // For "message" the label stays empty, which tells the dialog to show no cancel button.
    if (dialog != "message")
        request.cancel_label = TRY(reader.text("cancelLabel", max_label, ask ? "No" : "Cancel"));
    // The fallback given to text() covers only a missing key; a label sent as "" arrives here
    // empty and is replaced.
    if (request.ok_label.empty())
        request.ok_label = ask ? "Yes" : "Ok";
    // An empty label left in place would take the cancel button away from ask or confirm.
    if (dialog != "message" && request.cancel_label.empty())
        request.cancel_label = ask ? "No" : "Cancel";
    return request;
}

} // namespace tessivar::plugins
