/*
 * Connects the dialog commands to GTK dialogs or, in automated runs, to queued answers. Each
 * command first parses its arguments, then obtains an answer from one of those two sources. Both
 * sources end in the same code, answer_files for paths and `finish` for buttons, so the page sees
 * the same shape of reply either way. The handlers share one queue of answers and one set of
 * picked paths.
 */
#include "plugins/dialog/DialogPlugin.h"

#include "plugins/dialog/DialogRequest.h"
#include "plugins/dialog/DialogTestAnswers.h"
#include "plugins/dialog/FileDialog.h"
#include "plugins/dialog/MessageDialog.h"
#include "plugins/fs/PickedPaths.h"
#include "shell/Application.h"

#include <optional>

namespace tessivar::plugins {

// Looked up for each dialog, because the window may not exist yet when the plugin is built;
// without it the dialog gets a null parent.
static GtkWindow* parent_window(shell::Application& application) {
    auto* window = application.window("main");
    return window ? window->gtk_window() : nullptr;
}

// Brings a queued answer into the form a real dialog delivers: "/a" becomes a list of one and null
// an empty list, which stands for a cancelled dialog. Items of a list must be strings, or get
// throws.
static std::vector<std::string> paths_of(const Json& answer) {
    std::vector<std::string> paths;
    if (answer.is_string())
        paths.push_back(answer.get<std::string>());
    else if (answer.is_array())
        for (const auto& item : answer)
            paths.push_back(item.get<std::string>());
    return paths;
}

// The picks join the scope before the page hears of them, so its next fs call
// on them is already allowed.
static void answer_files(const ipc::Responder& responder, PickedPaths& picked,
                         const FileDialogRequest& request, const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        if (request.mode == FileDialogMode::OpenFolder)
            picked.add_folder(path);
        else
            picked.add_file(path);
    }
    // The request decides the shape, not the number of picks: with "multiple" a single pick still
    // answers ["/a"], without it "/a". An empty list must be caught first, as front() needs an
    // element.
    if (paths.empty())
        responder.resolve(nullptr);
    else if (request.mode != FileDialogMode::Save && request.multiple)
        responder.resolve(Json(paths));
    else
        responder.resolve(Json(paths.front()));
}

DialogPlugin::DialogPlugin(shell::Application& application, std::shared_ptr<PickedPaths> picked)
    : Plugin("dialog") {
    // Stays null unless automation is on and answers were given; the handlers take a non-null
    // pointer as the sign to show no dialog.
    std::shared_ptr<const DialogTestAnswers> answers;
    const auto& options = application.options();
    if (options.automation && !options.dialog_answers.empty())
        answers = std::make_shared<const DialogTestAnswers>(options.dialog_answers);

    for (const char* name : {"open", "save"}) {
        // `name` points to a string literal, so the captured pointer stays valid after the loop.
        // `application` is held by reference and must outlive the handlers.
        add_command(name, ipc::RunOn::MainThread, [&application, picked, answers, name](ipc::Call& call) {
            // Parsing comes before the queue is touched, so a call with bad arguments is rejected
            // without using up a queued answer.
            auto request = parse_file_dialog_request(name, call.args);
            if (request.is_error()) {
                call.responder.reject(request.error().message());
                return;
            }
            if (answers) {
                auto answer = answers->take(name);
                if (answer.is_error())
                    call.responder.reject(answer.error().message());
                else
                    answer_files(call.responder, *picked, request.value(), paths_of(answer.value()));
                return;
            }
            // The dialog finishes after this handler has returned, so the callback keeps its own
            // copies of the responder and the request and shares ownership of `picked`.
            FileDialog::show(parent_window(application), request.value(),
                             [responder = call.responder, picked,
                              request = request.value()](std::vector<std::string> paths) {
                                 answer_files(responder, *picked, request, paths);
                             });
        });
    }

    for (const char* name : {"ask", "confirm", "message"}) {
        bool is_message = std::string_view(name) == "message";
        add_command(name, ipc::RunOn::MainThread, [&application, answers, name, is_message](ipc::Call& call) {
            auto request = parse_message_request(name, call.args);
            if (request.is_error()) {
                call.responder.reject(request.error().message());
                return;
            }
            // Both the queued and the real answer end here; "message" has no choice to report, so
            // its result is dropped for null.
            auto finish = [responder = call.responder, is_message](bool accepted) {
                responder.resolve(is_message ? Json(nullptr) : Json(accepted));
            };
            if (answers) {
                auto answer = answers->take(name);
                if (answer.is_error())
                    call.responder.reject(answer.error().message());
                else
                    finish(answer.value().is_boolean() && answer.value().get<bool>());
                return;
            }
            MessageDialog::show(parent_window(application), request.value(), std::move(finish));
        });
    }
}

} // namespace tessivar::plugins
