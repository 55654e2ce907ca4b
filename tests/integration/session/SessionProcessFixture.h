#pragma once

#include "integration/session/FakeNsmServer.h"
#include "integration/session/TessiroProcess.h"
#include "integration/support/TestJackServer.h"
#include "setups/SetupStore.h"
#include "support/TempFolder.h"
#include "util/Fnv1a.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tessiro::test {

// The tessiro program run for real on the test's JACK server, with the test instrument only,
// its XDG folders in a temporary folder, and no display.
class SessionProcessFixture : public ::testing::Test {
protected:
    static constexpr const char* synthUri = "urn:tessiro:test-synth";

    static std::string synthId() {
        return componentIdentifier(0x61756D75, fnv1a32(synthUri), fnv1a32("Tessiro"));
    }
    // A setup in place `index` (0-9) that plays the test instrument in slot 1 on every channel.
    static void writeSynthSetup(const std::filesystem::path& stateFolder, int index) {
        SlotConfig config;
        config.pluginID = synthId();
        config.channel = 0;
        ASSERT_TRUE(writeSetup(stateFolder, index, SetupFile{"Synth", {SetupSlot{config, {}}}}));
    }

    TessiroProcess::Environment environment() const {
        return {{"XDG_CONFIG_HOME", (dir / "config").string()},
                {"XDG_DATA_HOME", (dir / "data").string()},
                {"HOME", (dir / "home").string()},
                {"LV2_PATH", TESSIRO_LV2_DIR},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"DISPLAY", std::nullopt},
                {"WAYLAND_DISPLAY", std::nullopt},
                {"NSM_URL", std::nullopt},
                {"LANGUAGE", "en"}};
    }
    std::unique_ptr<TessiroProcess> launch(const std::vector<std::string>& options,
                                           TessiroProcess::Environment changes = {}) {
        auto env = environment();
        for (auto& [name, value] : changes)
            env[name] = value;
        std::vector<std::string> arguments = {TESSIRO_BINARY};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto out = dir / ("run-" + std::to_string(++runs));
        std::filesystem::create_directories(out);
        return std::make_unique<TessiroProcess>(arguments, env, out.string());
    }
    // True when nothing of Tessiro's was written to the XDG folders.
    bool xdgUntouched() const {
        return !std::filesystem::exists(dir / "config" / "Tessiro") &&
               !std::filesystem::exists(dir / "data" / "Tessiro");
    }

    TestJackServer jack;
    TempFolder dir;
    int runs = 0;
};

} // namespace tessiro::test
