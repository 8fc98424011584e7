#include "app/ConfigThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>

using namespace tessivar;

TEST(ConfigThread, RunsTheJobOnAnEightMegabyteStack) {
    std::size_t stack = 0;
    auto outcome = app::run_on_config_thread([&] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    });
    ASSERT_FALSE(outcome.is_error());
    EXPECT_EQ(outcome.value(), app::ThreadOutcome::Finished);
    EXPECT_GE(stack, app::config_thread_stack);
}

TEST(ConfigThreadDeathTest, AFatalErrorWhileBuildingEndsWithCode101AndOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(app::build_context_or_exit(
                    []() -> config::ApplicationContext { throw std::runtime_error("broken value"); }),
                ::testing::ExitedWithCode(101),
                "^the generated application context failed with a fatal error during its creation\n$");
}

TEST(ApplicationContext, HoldsTheCompiledInValues) {
    auto context = config::build_application_context();
    EXPECT_EQ(context.product_name, "Tessivar By Orlenmoor");
    EXPECT_EQ(context.version, "1.1.0");
    EXPECT_EQ(context.identifier, "TessivarByOrlenmoor");
    EXPECT_EQ(context.package_version.major, 1);
    EXPECT_EQ(context.package_version.minor, 1);
    EXPECT_EQ(context.package_version.patch, 0);
    EXPECT_EQ(context.window.label, "main");
    EXPECT_EQ(context.window.width, 1280);
    EXPECT_EQ(context.window.min_height, 800);
    EXPECT_FALSE(context.window.drag_drop_enabled);
    EXPECT_EQ(context.icon->size(), 4096u);
    EXPECT_EQ(context.capability, &config::Capability::main());
}
