/*
 * Binds five command names to the functions that list, read and pack archives and folders. Each
 * table row pairs an argument list with a handler that picks arguments by position, then goes
 * through read_scoped, which checks the source path, runs the reading on the checked path and
 * turns a failure into a rejection. The two listing commands add list_paged in between, which
 * either makes a new listing or continues one held in the store that both share.
 */
#include "commands/ArchiveCommands.h"

#include "commands/ArchiveReading.h"
#include "commands/CommandScope.h"

#include <array>

namespace tessivar::commands {

using ipc::ArgSpec;
using ipc::ArgType;
using ipc::Presence;

// Handlers fetch arguments by index, so the order here is part of the contract: list_paged reads
// "path" as 0 and "cursor" as 1. Reordering a row means changing the handlers too.
static constexpr std::array<ArgSpec, 2> list_args{{
    {"path", ArgType::String},
    {"cursor", ArgType::String, Presence::Optional},
}};
static constexpr std::array<ArgSpec, 3> texts_args{{
    {"path", ArgType::String},
    {"names", ArgType::StringList},
    {"linesWith", ArgType::StringList, Presence::Optional},
}};
// An index counts rows of this table, not the arguments a caller supplied: "targetPath" stays 3
// even when the optional "exclusions" at 2 is absent.
static constexpr std::array<ArgSpec, 4> part_args{{
    {"path", ArgType::String},
    {"partPath", ArgType::String},
    {"exclusions", ArgType::StringList, Presence::Optional},
    {"targetPath", ArgType::String},
}};

// The reply of a reading, or the refusal of the path or the reading's error.
template <typename Read>
static ipc::Reply read_scoped(const CommandScope& scope, const std::string& path, Read read) {
    auto checked = scope.check(path);
    if (checked.is_error())
        return ipc::Rejection{checked.error().message()};
    // The reading gets the path the check returned, not the caller's string, so what is opened is
    // what was checked.
    auto result = read(checked.value().string());
    if (result.is_error())
        return ipc::Rejection{result.error().message()};
    return std::move(result.value());
}

// One store serves both listing commands and outlives each call, since a later page must find the
// listing that an earlier call put there.
static ListingPages& listing_pages() {
    // Intentionally leaked, like the worker pools: answers may still be made while the program ends.
    static auto* pages = new ListingPages;
    return *pages;
}

// The first page of a fresh listing of the checked path, or, with a cursor, a
// later page of the listing held for that path.
template <typename List>
static ipc::Reply list_paged(const CommandContext& context, const ipc::Arguments& args, Listing::Kind kind,
                             List list) {
    auto cursor = args.optional_string(1);
    return read_scoped(context.scope, args.string(0), [&](const std::string& path) -> ErrorOr<Json> {
        // No new walk or archive read happens here. The kind goes along because archive and folder
        // listings share the store; first() needs none, as a Listing carries its own.
        if (cursor)
            return listing_pages().next(kind, path, *cursor);
        // A failed listing leaves the lambda through TRY before first() is called, and read_scoped
        // turns the error into a rejection.
        return listing_pages().first(path, TRY(list(path)));
    });
}

std::span<const CommandSpec> archive_command_table() {
    // Static because the returned span only points at the rows, which must outlive this call.
    static const std::array<CommandSpec, 5> table{{
        {"list_archive", Kind::Asynchronous, list_args,
         [](const CommandContext& context, const ipc::Arguments& args) -> ipc::Reply {
             return list_paged(context, args, Listing::Kind::Archive,
                               [](const std::string& path) { return list_archive(path); });
         }},
        {"list_folder", Kind::Asynchronous, list_args,
         [](const CommandContext& context, const ipc::Arguments& args) -> ipc::Reply {
             return list_paged(context, args, Listing::Kind::Folder,
                               [](const std::string& path) { return list_folder(path); });
         }},
        {"read_archive_texts", Kind::Asynchronous, texts_args,
         [](const CommandContext& context, const ipc::Arguments& args) -> ipc::Reply {
             auto names = args.optional_string_list(1).value_or(std::vector<std::string>{});
             // An absent "linesWith" becomes an empty list, which the readings take as "whole
             // texts", not as "no lines".
             auto lines_with = args.optional_string_list(2).value_or(std::vector<std::string>{});
             return read_scoped(context.scope, args.string(0), [&](const std::string& path) {
                 return read_archive_texts(path, names, lines_with);
             });
         }},
        {"read_folder_texts", Kind::Asynchronous, texts_args,
         [](const CommandContext& context, const ipc::Arguments& args) -> ipc::Reply {
             auto names = args.optional_string_list(1).value_or(std::vector<std::string>{});
             auto lines_with = args.optional_string_list(2).value_or(std::vector<std::string>{});
             const auto& scope = context.scope;
             return read_scoped(scope, args.string(0), [&](const std::string& folder) {
                 // The check of the folder alone would not cover a link inside it, so the scope
                 // goes along to check each file's own path.
                 return read_folder_texts(folder, names, lines_with,
                                          [&](std::string_view path) { return scope.check(path); });
             });
         }},
        {"pack_archive_part", Kind::Asynchronous, part_args,
         [](const CommandContext& context, const ipc::Arguments& args) -> ipc::Reply {
             const auto& part_path = args.string(1);
             auto exclusions = args.optional_string_list(2).value_or(std::vector<std::string>{});
             // The file to write need not exist yet, and a link in its place is not followed.
             auto target = context.scope.check(args.string(3), plugins::FollowLast::No);
             if (target.is_error())
                 return ipc::Rejection{target.error().message()};
             return read_scoped(context.scope, args.string(0), [&](const std::string& path) -> ErrorOr<Json> {
                 TRY(pack_archive_part(path, part_path, exclusions, target.value().string()));
                 // Packing yields no value of its own, so success is answered with a plain true.
                 return Json(true);
             });
         }},
    }};
    return table;
}

} // namespace tessivar::commands
