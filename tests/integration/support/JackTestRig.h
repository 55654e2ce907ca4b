#pragma once

#include "backends/jack/JackAudioSystem.h"
#include "backends/jack/JackBackend.h"
#include "backends/jack/JackMidiSystem.h"
#include "integration/support/PumpedMainLoop.h"

#include <optional>
#include <string>
#include <vector>

namespace tessiro {

// Tessiro's JACK backend wired as the application wires it, on a pumped main loop.
struct JackTestRig {
    PumpedMainLoop loop;
    JackBackend backend{loop};
    JackAudioSystem audio{backend};
    JackMidiSystem midi{backend};

    // Opens the backend's client, trying again for a while: opening may fail for a moment while
    // another JACK server of this user starts or stops (the backend itself tries again on its
    // next call).
    bool openClient(double timeoutSeconds = 5) {
        return loop.waitUntil([&] { return backend.client() != nullptr; }, timeoutSeconds);
    }

    // The listed audio device with this uid.
    std::optional<AudioDeviceDescription> device(const std::string& uid) {
        std::vector<AudioDeviceDescription> list;
        if (!audio.devices(list)) return std::nullopt;
        for (const auto& d : list) {
            if (d.uid == uid) return d;
        }
        return std::nullopt;
    }

    // Position of the MIDI endpoint with this full port name in a list just read.
    static std::optional<std::size_t> indexOf(const std::vector<MidiEndpoint>& list,
                                              const std::string& portName) {
        std::int32_t id = JackMidiSystem::uniqueIDForPort(portName);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].uniqueID == id) return i;
        }
        return std::nullopt;
    }
};

} // namespace tessiro
