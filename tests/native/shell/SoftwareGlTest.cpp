#include "shell/SoftwareGl.h"
#include "shell/FrameMemory.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <map>
#include <stdexcept>

using namespace tessivar;

namespace {

// A stand-in for /dev holding only the device files a case names.
class Devices {
public:
    explicit Devices(std::initializer_list<const char*> files) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessivar-dev-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_root = pattern;
        for (const char* file : files) {
            auto path = m_root / file;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream{path};
        }
    }
    ~Devices() { std::filesystem::remove_all(m_root); }
    Devices(const Devices&) = delete;
    Devices& operator=(const Devices&) = delete;
    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

shell::EnvironmentLookup environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const char* name) -> const char* {
        auto found = values.find(name);
        return found == values.end() ? nullptr : found->second.c_str();
    };
}

} // namespace

TEST(SoftwareGl, WithoutAGraphicsDeviceGlIsLeftOffByTheFlagOfTheGtkInUse) {
    Devices devices{"dri/card0", "null", "nvidiactl"};
    EXPECT_EQ(shell::gl_off_settings(environment({}), devices.root(), 8),
              (shell::EnvironmentSettings{{"GDK_DEBUG", "gl-disable"}}));
    EXPECT_EQ(shell::gl_off_settings(environment({}), devices.root(), 16),
              (shell::EnvironmentSettings{{"GDK_DISABLE", "gl"}}));
}

TEST(SoftwareGl, AGraphicsDeviceKeepsGl) {
    for (const char* device : {"dri/renderD128", "nvidia0"}) {
        Devices devices{"dri/card0", device};
        EXPECT_TRUE(shell::gl_off_settings(environment({}), devices.root(), 8).empty()) << device;
    }
}

TEST(SoftwareGl, TheUsersOwnSettingWins) {
    Devices devices{};
    for (const char* name : {"GSK_RENDERER", "GDK_DEBUG", "GDK_DISABLE"}) {
        EXPECT_TRUE(shell::gl_off_settings(environment({{name, "gl"}}), devices.root(), 8).empty()) << name;
    }
    // A variable set to nothing is no choice.
    EXPECT_FALSE(shell::gl_off_settings(environment({{"GSK_RENDERER", ""}}), devices.root(), 8).empty());
}

TEST(SoftwareGl, FrameBuffersStayInTheHeapOfEveryProcessUnlessTheUserTunedGlibc) {
    EXPECT_EQ(shell::frame_memory_settings(environment({})),
              (shell::EnvironmentSettings{{"GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=33554432:"
                                                             "glibc.malloc.trim_threshold=67108864"}}));
    EXPECT_EQ(shell::frame_memory_settings(environment({{"GLIBC_TUNABLES", ""}})).size(), 1u);
    EXPECT_TRUE(
        shell::frame_memory_settings(environment({{"GLIBC_TUNABLES", "glibc.malloc.arena_max=2"}})).empty());
}
