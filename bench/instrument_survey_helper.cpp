// Helpers of bench/instrument-survey.sh, which tries every installed LV2 instrument in Tessiro:
//   instrument_survey_helper list                 the catalogue: id, uri, name and, when it can
//                                                 never load, why, tab-separated, one a line
//   instrument_survey_helper setup FOLDER ID      writes setup 1: the instrument in slot 1
//   instrument_survey_helper play NOTE...         a JACK client "survey-ear" that waits until
//                                                 Tessiro takes its MIDI, plays each note for
//                                                 0.5 s until one sounds at Tessiro's outputs,
//                                                 and prints "NOTE PEAK_LEFT PEAK_RIGHT"
#include "backends/lv2/Lv2PluginHost.h"
#include "host/Catalogue.h"
#include "setups/SetupStore.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace tessiro;

namespace {

int listCatalogue() {
    Lv2PluginHost host(std::nullopt, std::string("/nonexistent"));
    for (const PluginComponent& c : host.instruments()) {
        std::printf("%s\t%s\t%s: %s\t%s\n",
                    Catalogue::pluginIdentifier(c.type, c.subtype, c.manufacturer).c_str(),
                    c.uri.c_str(), c.manufacturerName.c_str(), c.name.c_str(),
                    c.unavailableReason.c_str());
    }
    return 0;
}

int writeOneSlotSetup(const char* folder, const char* id) {
    SlotConfig config;
    config.pluginID = id;
    config.channel = 0;
    SetupFile setup{"Survey", {SetupSlot{config, {}}}};
    if (!writeSetup(folder, 0, setup)) { // the first setup: --setup 1
        std::fprintf(stderr, "could not write the setup into %s\n", folder);
        return 1;
    }
    return 0;
}

// What the process callback plays and hears; the main thread asks and reads through atomics.
struct Ear {
    jack_port_t* midi = nullptr;
    jack_port_t* in[2] = {nullptr, nullptr};
    std::atomic<int> send{0};         // a status byte and note packed, 0 when nothing waits
    std::atomic<bool> restart{false}; // the peaks start again from silence
    std::atomic<float> peak[2] = {0.f, 0.f};
};

int process(jack_nframes_t frames, void* arg) {
    auto& ear = *static_cast<Ear*>(arg);
    void* buffer = jack_port_get_buffer(ear.midi, frames);
    jack_midi_clear_buffer(buffer);
    if (const int message = ear.send.exchange(0)) {
        const unsigned char bytes[3] = {
            static_cast<unsigned char>(message >> 8), static_cast<unsigned char>(message & 0x7F),
            static_cast<unsigned char>((message >> 8) == 0x90 ? 100 : 0)};
        jack_midi_event_write(buffer, 0, bytes, 3);
    }
    const bool restart = ear.restart.exchange(false);
    for (int side = 0; side < 2; ++side) {
        const auto* samples = static_cast<const float*>(jack_port_get_buffer(ear.in[side], frames));
        float peak = restart ? 0.f : ear.peak[side].load();
        for (jack_nframes_t i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        ear.peak[side].store(peak);
    }
    return 0;
}

void sleepFor(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

int playNotes(const std::vector<int>& notes) {
    jack_client_t* client = jack_client_open("survey-ear", JackNoStartServer, nullptr);
    if (!client) {
        std::fprintf(stderr, "no JACK server\n");
        return 1;
    }
    Ear ear;
    ear.midi = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ear.in[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ear.in[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, process, &ear);
    if (!ear.midi || !ear.in[0] || !ear.in[1] || jack_activate(client) != 0) {
        std::fprintf(stderr, "could not start the listening client\n");
        jack_client_close(client);
        return 1;
    }
    int status = 1;
    if (jack_connect(client, "Tessiro:out_1", "survey-ear:in_1") != 0 ||
        jack_connect(client, "Tessiro:out_2", "survey-ear:in_2") != 0) {
        std::fprintf(stderr, "Tessiro's outputs are not there\n");
    } else {
        // Tessiro connects every MIDI source itself.
        for (int i = 0; i < 100 && jack_port_connected(ear.midi) == 0; ++i)
            sleepFor(0.1);
        if (jack_port_connected(ear.midi) == 0) {
            std::fprintf(stderr, "Tessiro never took the notes\n");
        } else {
            sleepFor(0.5); // its graph settles
            status = 0;
            for (int note : notes) {
                ear.restart.store(true);
                ear.send.store(0x9000 | note);
                sleepFor(0.5);
                ear.send.store(0x8000 | note);
                sleepFor(0.5);
                std::printf("%d %.4f %.4f\n", note, ear.peak[0].load(), ear.peak[1].load());
                if (std::max(ear.peak[0].load(), ear.peak[1].load()) > 0.001f) break;
            }
        }
    }
    jack_deactivate(client);
    jack_client_close(client);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) return listCatalogue();
    if (argc == 4 && std::strcmp(argv[1], "setup") == 0) return writeOneSlotSetup(argv[2], argv[3]);
    if (argc >= 3 && std::strcmp(argv[1], "play") == 0) {
        std::vector<int> notes;
        for (int i = 2; i < argc; ++i)
            notes.push_back(std::clamp(std::atoi(argv[i]), 0, 127));
        return playNotes(notes);
    }
    std::fprintf(stderr, "usage: %s list | setup FOLDER ID | play NOTE...\n", argv[0]);
    return 2;
}
