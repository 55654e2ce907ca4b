#pragma once

#include "setups/SetupFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace tessiro::test {

// A slot that uses none of the optional members, and the bytes it has always been written as.
inline const std::string plainSlotJson = R"({"pluginID":"P","channel":1,"gainDb":0,"muted":false})";

inline SlotConfig plainSlot() {
    SlotConfig c;
    c.pluginID = "P";
    c.channel = 1;
    return c;
}

// A slot whose optional members stay at their defaults is written byte for byte as before they
// existed, alone and inside a setup file.
inline void expectPlainSlotBytes(const SlotConfig& config) {
    EXPECT_EQ(encodeSlotConfigs({config}), "[" + plainSlotJson + "]");
    EXPECT_EQ(encodeSetupFile({"S", {{config, {}}}}),
              R"({"name":"S","slots":[{"config":)" + plainSlotJson + "}]}");
}

} // namespace tessiro::test
