/*
 * Hands out scripted dialog answers from a JSON queue on disk. Each call reads the whole file
 * again, checks the first entry against the dialog being shown, and writes the rest back before
 * returning the answer. No queue is held in memory between calls, and every failed check returns
 * before the file is changed.
 */
#include "plugins/dialog/DialogTestAnswers.h"

#include "plugins/fs/FileIo.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>

namespace tessivar::plugins {

static bool is_absolute_path(const Json& value) {
    return value.is_string() && value.get_ref<const std::string&>().starts_with('/');
}

// An empty list passes for "open", since the loop finds nothing to reject; relative paths do not
// pass. A dialog name without a rule here accepts any answer.
static bool answer_fits(std::string_view dialog, const Json& answer) {
    if (dialog == "open") {
        if (answer.is_null() || is_absolute_path(answer))
            return true;
        if (!answer.is_array())
            return false;
        for (const auto& item : answer) {
            if (!is_absolute_path(item))
                return false;
        }
        return true;
    }
    if (dialog == "save")
        return answer.is_null() || is_absolute_path(answer);
    if (dialog == "ask" || dialog == "confirm")
        return answer.is_boolean();
    return true;
}

ErrorOr<Json> DialogTestAnswers::take(std::string_view dialog) const {
    const std::string context = "test dialog answers " + m_file.string();
    std::ifstream in(m_file, std::ios::binary);
    if (!in)
        return Error(context + ": cannot be read");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // array and so ends in the error below.
    Json queue = Json::parse(text, nullptr, false);
    if (!queue.is_array())
        return Error(context + ": not a JSON list");
    if (queue.empty())
        return Error(context + ": no answer left for the " + std::string(dialog) + " dialog");

    Json entry = queue.front();
    if (!entry.is_object() || !entry.contains("dialog") || entry["dialog"] != dialog)
        return Error(context + ": the next answer is not for the " + std::string(dialog) + " dialog");
    // A missing "answer" counts as null, which fits open and save but not ask or confirm.
    Json answer = entry.value("answer", Json(nullptr));
    if (!answer_fits(dialog, answer))
        return Error(context + ": the answer does not fit the " + std::string(dialog) + " dialog");

    queue.erase(queue.begin());
    // Replaced whole, never truncated first: the test that gave the answers reads
    // the file meanwhile to see how many are left.
    const std::string rest = queue.dump(2);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
    if (file_io::write_file(m_file, bytes, {}).is_error())
        return Error(context + ": cannot be rewritten");
    return answer;
}

} // namespace tessivar::plugins
