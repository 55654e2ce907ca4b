// Helpers of bench/peer-cpu.sh, the side-by-side CPU benchmark:
//   peer_cpu_helper setup STATE_FOLDER URI MAKER   writes setup 1: eight slots of one plug-in
//   peer_cpu_helper chords SECONDS                 a JACK client "peer-chords" whose MIDI port
//                                                  "out" plays a three-note chord twice a second;
//                                                  SIGUSR1 pauses and resumes it (the client stays)
#include "host/Catalogue.h"
#include "setups/SetupStore.h"
#include "util/Fnv1a.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace tessiro;

namespace {

int writeEightSlotSetup(const char* folder, const char* uri, const char* maker) {
    SlotConfig config;
    config.pluginID = Catalogue::pluginIdentifier(0x61756D75, fnv1a32(uri), fnv1a32(maker));
    config.channel = 0;
    SetupFile setup{"Peer CPU", {}};
    for (int slot = 0; slot < 8; ++slot)
        setup.slots.push_back(SetupSlot{config, {}});
    if (!writeSetup(folder, 0, setup)) { // the first setup: --setup 1
        std::fprintf(stderr, "could not write the setup into %s\n", folder);
        return 1;
    }
    std::printf("%s\n", config.pluginID.c_str());
    return 0;
}

// Toggled by SIGUSR1: while paused the port stays silent, and the graph stays as it was.
std::atomic<bool> paused{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void togglePause(int) {
    paused.store(!paused.load());
}

struct Chords {
    jack_port_t* port = nullptr;
    jack_nframes_t rate = 48000;
    std::uint64_t frame = 0; // frames played so far
};

int playChords(jack_nframes_t frames, void* arg) {
    auto& c = *static_cast<Chords*>(arg);
    void* buffer = jack_port_get_buffer(c.port, frames);
    jack_midi_clear_buffer(buffer);
    if (paused.load()) return 0;
    const std::uint64_t period = c.rate / 2; // a chord every half second, held for 0.4 s
    const std::uint64_t held = c.rate * 2 / 5;
    const unsigned char notes[3] = {60, 64, 67};
    for (jack_nframes_t i = 0; i < frames; ++i) {
        const std::uint64_t at = (c.frame + i) % period;
        if (at != 0 && at != held) continue;
        for (unsigned char note : notes) {
            const unsigned char message[3] = {static_cast<unsigned char>(at == 0 ? 0x90 : 0x80),
                                              note, static_cast<unsigned char>(at == 0 ? 100 : 0)};
            jack_midi_event_write(buffer, i, message, 3);
        }
    }
    c.frame += frames;
    return 0;
}

int sendChords(double seconds) {
    jack_client_t* client = jack_client_open("peer-chords", JackNoStartServer, nullptr);
    if (!client) {
        std::fprintf(stderr, "no JACK server\n");
        return 1;
    }
    Chords chords;
    chords.rate = jack_get_sample_rate(client);
    chords.port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, playChords, &chords);
    std::signal(SIGUSR1, togglePause);
    if (!chords.port || jack_activate(client) != 0) {
        std::fprintf(stderr, "could not start the chord client\n");
        jack_client_close(client);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    jack_deactivate(client);
    jack_client_close(client);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "setup") == 0)
        return writeEightSlotSetup(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "chords") == 0) return sendChords(std::stod(argv[2]));
    std::fprintf(stderr, "usage: %s setup FOLDER URI MAKER | chords SECONDS\n", argv[0]);
    return 2;
}
