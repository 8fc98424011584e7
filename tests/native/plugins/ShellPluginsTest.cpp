// The small shell plugins through the router and its access check.
#include "ShellPluginCallSupport.h"
#include "config/ApplicationContext.h"
#include "plugins/app/AppPlugin.h"
#include "plugins/os/OsPlugin.h"
#include "plugins/shell/ShellPlugin.h"
#include "plugins/updater/UpdaterPlugin.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace tessivar;
using namespace tessivar::testing;

namespace {

// Stands in for the window plugin, which needs a real window: it answers every
// command it is reached with, so a refusal can only come from the access check.
class EchoWindowPlugin final : public ipc::Plugin {
public:
    // Both commands are registered, so a refusal of set_title in AccessCheck cannot come from an
    // unknown name.
    EchoWindowPlugin() : Plugin("window") {
        for (const char* name : {"title", "set_title"})
            add_command(name, ipc::RunOn::MainThread,
                        [](ipc::Call& call) { call.responder.resolve("reached"); });
    }
};

class RouterTest : public ::testing::Test {
protected:
    // The body runs once all members are constructed, so the opener may capture this and use mutex
    // and opened although they are declared below router.
    RouterTest() : router(ipc::AccessPolicy(config::Capability::main(), schemes::app_origin)) {
        router.register_plugin(std::make_unique<EchoWindowPlugin>());
        router.register_plugin(std::make_unique<plugins::OsPlugin>());
        router.register_plugin(std::make_unique<plugins::AppPlugin>(context));
        // No test here gets as far as a download, so the data folder can be a path that does not
        // exist, and events go to a callback that drops them.
        router.register_plugin(std::make_unique<plugins::UpdaterPlugin>(
            std::make_shared<plugins::updater::Updater>(
                plugins::UpdaterPlugin::settings_from(context, "/nonexistent/app-data")),
            [](const std::string&, Json) {}));
        // Takes the place of the system's opener: it records the address and reports failure for
        // one fixed address, which the last check of ShellOpensOnlyOutsideAddresses relies on. The
        // lock keeps opened consistent whichever thread the plugin calls from.
        router.register_plugin(std::make_unique<plugins::ShellPlugin>([this](const std::string& address) {
            std::lock_guard lock(mutex);
            opened.push_back(address);
            return address != "https://fails.example/";
        }));
    }

    config::ApplicationContext context = config::build_application_context();
    ipc::CommandRouter router;
    std::mutex mutex;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(RouterTest, AccessCheck) {
    struct Case {
        const char* key;
        const char* origin;
        const char* label;
        const char* refusal; // empty: the plugin is reached
    };
    // The title rows change one thing at a time from the accepted one: another label, a foreign
    // origin, an empty origin. The set_title and hostname rows keep the accepted origin and label,
    // which shows that access is granted per command and not per plugin.
    const Case cases[] = {
        {"plugin:window|set_title", "tessivar://localhost", "main",
         "Command plugin:window|set_title not allowed by ACL"},
        {"plugin:window|title", "tessivar://localhost", "main", ""},
        {"plugin:window|title", "tessivar://localhost", "second",
         "Command plugin:window|title not allowed by ACL"},
        {"plugin:window|title", "https://remote.example", "main",
         "Command plugin:window|title not allowed by ACL"},
        {"plugin:window|title", "", "main", "Command plugin:window|title not allowed by ACL"},
        {"plugin:os|hostname", "tessivar://localhost", "main",
         "Command plugin:os|hostname not allowed by ACL"},
        {"plugin:os|platform", "tessivar://localhost", "main", ""},
    };
    for (const auto& c : cases) {
        auto reply = call_through(router, c.key, Json::object(), c.origin, c.label);
        EXPECT_EQ(rejection_of(reply), c.refusal) << c.key << " from " << c.origin << " in " << c.label;
    }
}

TEST_F(RouterTest, OsAnswers) {
    EXPECT_EQ(value_of(call_through(router, "plugin:os|platform")), "linux");
    EXPECT_EQ(value_of(call_through(router, "plugin:os|os_type")), "linux");
    EXPECT_EQ(value_of(call_through(router, "plugin:os|family")), "unix");
    EXPECT_EQ(value_of(call_through(router, "plugin:os|exe_extension")), "");
    // The architecture and the version depend on the machine, so one is compared with the plugin's
    // own function and the other only has to be a non-empty string.
    EXPECT_EQ(value_of(call_through(router, "plugin:os|arch")), std::string(plugins::OsPlugin::arch()));
    auto version = value_of(call_through(router, "plugin:os|version"));
    ASSERT_TRUE(version.is_string());
    EXPECT_FALSE(version.get<std::string>().empty());

    // LC_ALL overrides the other locale variables, so the machine's settings do not matter. The
    // answer drops the encoding and uses a hyphen: es_ES.UTF-8 becomes es-ES.
    setenv("LC_ALL", "es_ES.UTF-8", 1);
    EXPECT_EQ(value_of(call_through(router, "plugin:os|locale")), "es-ES");
    unsetenv("LC_ALL");
}

TEST_F(RouterTest, AppAnswersTheProgramsIdentity) {
    EXPECT_EQ(value_of(call_through(router, "plugin:app|name")), "Tessivar By Orlenmoor");
    EXPECT_EQ(value_of(call_through(router, "plugin:app|version")), "1.1.0");
    EXPECT_EQ(value_of(call_through(router, "plugin:app|identifier")), "TessivarByOrlenmoor");
    EXPECT_TRUE(value_of(call_through(router, "plugin:app|bundle_type")).is_null());
    EXPECT_EQ(value_of(call_through(router, "plugin:app|shell_version")), "1.1.0");
}

TEST_F(RouterTest, UpdaterSaysItHasNoServiceWithoutAnAddress) {
    // The context may carry endpoints, and then the check would not fail for want of one.
    if (!context.updater.endpoints.empty())
        GTEST_SKIP() << "built with an update address";
    EXPECT_EQ(rejection_of(call_through(router, "plugin:updater|check")), "No update service is configured");
    EXPECT_EQ(rejection_of(call_through(router, "plugin:updater|download_and_install")),
              "No update has been found to download");
}

TEST(ShellAddress, MailtoLosesItsAttachments) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Parameters are matched by name, after percent-decoding and without regard to case: ATTACH
    // goes, and so does %61ttachment, which decodes to attachment. The rest is joined again, so cc
    // moves up behind the question mark. The word attach as a value stays, and so does an attach
    // parameter outside mailto.
    const Case cases[] = {
        {"mailto:a@example.com?attach=/home/u/.ssh/id_rsa", "mailto:a@example.com"},
        {"mailto:a@example.com?subject=Hi&ATTACH=%2Fetc%2Fpasswd&body=x",
         "mailto:a@example.com?subject=Hi&body=x"},
        {"MAILTO:a@example.com?%61ttachment=/x&cc=b@example.com", "MAILTO:a@example.com?cc=b@example.com"},
        {"mailto:a@example.com?subject=attach", "mailto:a@example.com?subject=attach"},
        {"https://example.com/?attach=1", "https://example.com/?attach=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plugins::ShellPlugin::without_attachments(c.in), c.out) << c.in;
}

TEST_F(RouterTest, ShellOpensOnlyOutsideAddresses) {
    struct Case {
        Json args;
        bool opened;
    };
    // Accepted are http, https, mailto and tel, in either case, with something after the scheme. A
    // space, a newline or leading dashes refuse an otherwise good address, as do a path that is
    // not a string, a missing path and the additional "with" argument.
    const Case cases[] = {
        {{{"path", "https://example.com/help?x=1"}}, true},
        {{{"path", "http://example.com"}}, true},
        {{{"path", "HTTPS://example.com/"}}, true},
        {{{"path", "mailto:someone@example.com"}}, true},
        {{{"path", "tel:+34600000000"}}, true},
        {{{"path", "file:///etc/passwd"}}, false},
        {{{"path", "/etc/passwd"}}, false},
        {{{"path", "javascript:alert(1)"}}, false},
        {{{"path", "tessivar://localhost/index.html"}}, false},
        {{{"path", "ftp://example.com/"}}, false},
        {{{"path", "https://"}}, false},
        {{{"path", "https:relative"}}, false},
        {{{"path", "mailto:"}}, false},
        {{{"path", "https://example.com/ --help"}}, false},
        {{{"path", "https://example.com/\n"}}, false},
        {{{"path", "--https://example.com"}}, false},
        {{{"path", ""}}, false},
        {{{"path", 3}}, false},
        {{{"path", "https://example.com/"}, {"with", "firefox"}}, false},
        {Json::object(), false},
    };
    for (const auto& c : cases) {
        {
            // The lock has its own scope because the opener takes the same mutex during the call
            // below; holding it across call_through could deadlock.
            std::lock_guard lock(mutex);
            opened.clear();
        }
        auto reply = call_through(router, "plugin:shell|open", c.args);
        std::lock_guard lock(mutex);
        if (c.opened) {
            EXPECT_TRUE(value_of(reply).is_null()) << c.args.dump() << ": " << rejection_of(reply);
            // The address must arrive unchanged and exactly once.
            EXPECT_EQ(opened, std::vector<std::string>{c.args["path"].get<std::string>()});
        } else {
            EXPECT_FALSE(rejection_of(reply).empty()) << c.args.dump();
            EXPECT_TRUE(opened.empty()) << c.args.dump();
        }
    }
    // The address itself is acceptable; the opener returns false for it, and the plugin has to
    // turn that into a rejection.
    EXPECT_EQ(rejection_of(call_through(router, "plugin:shell|open", {{"path", "https://fails.example/"}})),
              "shell.open: the system could not open the address");
}
