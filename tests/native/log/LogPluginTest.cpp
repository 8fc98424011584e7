// The page's records through the log plugin into the process-wide native log.
#include "plugins/log/LogPlugin.h"
#include "../plugins/ShellPluginCallSupport.h"
#include "LogTestSupport.h"
#include "log/GLibLogWriter.h"
#include "log/Log.h"

#include <gtest/gtest.h>

using namespace tessivar;
using namespace tessivar::testing;

TEST(LogPlugin, PageRecordsPassTheLevelAndReachTheFile) {
    TemporaryFolder folder;
    // The "logs" folder does not exist yet, so starting the log has to create it.
    auto started = log::start(folder.path() / "logs");
    ASSERT_FALSE(started.is_error()) << started.error().message();
    // The log is process-wide: a second start is refused, and the first file stays the current
    // one.
    EXPECT_TRUE(log::start(folder.path() / "again").is_error());
    ASSERT_TRUE(log::current_file().has_value());

    ipc::CommandRouter router(ipc::AccessPolicy(config::Capability::main(), schemes::app_origin));
    router.register_plugin(std::make_unique<plugins::LogPlugin>());
    auto log_call = [&](Json args) { return call_through(router, "plugin:log|log", std::move(args)); };

    const char* where = "tessivar://localhost/index.html";
    // Trace and debug records are dropped without an error, so the page gets the same null answer
    // as for a record that is written.
    EXPECT_TRUE(value_of(log_call({{"level", 1}, {"message", "trace line"}, {"location", where}})).is_null());
    EXPECT_TRUE(value_of(log_call({{"level", 2}, {"message", "debug line"}, {"location", where}})).is_null());
    EXPECT_TRUE(value_of(log_call({{"level", 3}, {"message", "info line"}, {"location", where}})).is_null());
    // The location may be left out.
    EXPECT_TRUE(value_of(log_call({{"level", 4}, {"message", "warn line"}})).is_null());
    EXPECT_TRUE(value_of(log_call({{"level", 5}, {"message", "error \x1b[2J line"}})).is_null());
    // A page cannot pass the mDNS filter's prefix off as its own target.
    EXPECT_TRUE(
        value_of(log_call({{"level", 5}, {"message", "page mdns"}, {"location", "mdns_sd"}})).is_null());

    // Each entry breaks one rule: a level just below or just above 1 to 5, a level given as a
    // string, a missing message, and a message that is not a string.
    for (Json bad :
         {Json{{"level", 0}, {"message", "x"}}, Json{{"level", 6}, {"message", "x"}},
          Json{{"level", "3"}, {"message", "x"}}, Json{{"level", 3}}, Json{{"level", 3}, {"message", 7}}})
        EXPECT_FALSE(rejection_of(log_call(bad)).empty()) << bad.dump();

    // Must run before the g_log calls, or GLib's messages would not reach the file.
    log::route_glib_messages();
    g_log("Gtk", G_LOG_LEVEL_WARNING, "toolkit warning %d", 1);
    g_log("WebKit", G_LOG_LEVEL_DEBUG, "toolkit debug");
    log::debug("native", "native debug line");
    log::info("mdns_sd::daemon", "filtered native line");

    // Read once, after all the records, so the checks below cover the page, GLib and native calls
    // together.
    auto text = read_file(*log::current_file());
    EXPECT_EQ(text.find("trace line"), std::string::npos);
    // This also covers the native call above, because "native debug line" contains the same words.
    EXPECT_EQ(text.find("debug line"), std::string::npos);
    // The fragments run up to the line break, which proves that nothing follows the message.
    EXPECT_NE(text.find("\x1b[92mINFO\x1b[0m][TESSIVAR] info line\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\x1b[33mWARN\x1b[0m][TESSIVAR] warn line\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\x1b[31mERROR\x1b[0m][TESSIVAR] error \\x1b[2J line\n"), std::string::npos) << text;
    // Kept, while the native record with an mdns_sd target is filtered out.
    EXPECT_NE(text.find("page mdns"), std::string::npos) << text;
    EXPECT_EQ(text.find("filtered native line"), std::string::npos);
    // GLib's log domain is put in front of the message, and its warning level becomes WARN.
    EXPECT_NE(text.find("\x1b[33mWARN\x1b[0m][TESSIVAR] Gtk: toolkit warning 1\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("toolkit debug"), std::string::npos);
    // The target is not part of the line.
    EXPECT_EQ(text.find(where), std::string::npos);
}
