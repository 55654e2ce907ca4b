/*
 * Builds a complete host on a JACK server for each test and gives tests the means to drive it and
 * measure it. The constructor brings up the server, the rig and the diagnostic sink, SetUp opens
 * the client, and make creates the host from the current preferences, plug-in host and audio
 * system. Helper clients send MIDI in and record audio out, while waits pump the main loop until a
 * condition holds or time runs out. Delivery is confirmed in two ways, by what a sine instrument
 * received or by the router's trace lines, which the sink collects under a mutex. The free
 * functions at the end turn recordings into amplitudes and onsets.
 */
#include "integration/host/HostJackFixture.h"

#include "unit/support/HostFixture.h"
#include "util/Diagnostics.h"
#include "util/Lang.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tessiro::test {

// The server has to be up before any client opens. For a private one, JACK_DEFAULT_SERVER is set
// to its name so that clients opened later find it. The outcome is only stored in serverUp, since
// ASSERT macros cannot be used in a constructor; SetUp checks it.
HostJackFixture::HostJackFixture(Server server) {
    if (server == Server::own) {
        privateServer = std::make_unique<DummyJackServer>();
        serverUp = privateServer->start();
        privateEnv = std::make_unique<ScopedEnv>("JACK_DEFAULT_SERVER", privateServer->name());
    } else {
        sharedServer = std::make_unique<TestJackServer>();
        serverUp = sharedServer->ok();
    }
    rig = std::make_unique<JackTestRig>();
    sine = component(0x53494E45, "Tessiro", "Sine");
    simPlugins.addInstrument(sine);
    Lang::setPolishForTesting(false);
    setDiagnosticSinkForTesting([this](std::string_view line) {
        std::lock_guard guard(linesMutex_);
        lines_.emplace_back(line);
    });
}

HostJackFixture::~HostJackFixture() {
    // The host goes first, while the sink can still take its last lines. The line buffer and its
    // mutex are declared after the host, so left to member destruction they would die before it.
    host.reset();
    setDiagnosticSinkForTesting({});
}

void HostJackFixture::SetUp() {
    ASSERT_TRUE(serverUp) << "no dummy JACK server";
    ASSERT_TRUE(rig->openClient());
}

void HostJackFixture::TearDown() {
    // What the host said helps to tell a busy machine from a fault.
    if (!HasFailure()) return;
    for (const auto& line : diagnosticLines())
        std::printf("  | %s\n", line.c_str());
}

TessiroManager& HostJackFixture::make() {
    // Destroys the old host before the new one is built. Assigning alone would construct the
    // second while the first still holds the same rig.
    host.reset();
    AudioSystem& audio = wrappedAudio ? *wrappedAudio : rig->audio;
    host = std::make_unique<TessiroManager>(Platform{rig->loop, clock, prefs, audio, rig->midi,
                                                     *plugins, dialogs, desktop, dir.path(),
                                                     [](int) {}, process, dir / "Recordings"});
    host->lifecycle().setWindowVisible(true);
    return *host;
}

std::unique_ptr<JackTestClient> HostJackFixture::makeDevice(const std::string& name, int playback,
                                                            int capture) {
    auto device = std::make_unique<JackTestClient>(name);
    for (int i = 1; i <= playback; ++i)
        EXPECT_GE(device->addAudioInput("playback_" + std::to_string(i), true), 0);
    for (int i = 1; i <= capture; ++i)
        EXPECT_GE(device->addAudioOutput("capture_" + std::to_string(i), true), 0);
    // Failures here are non-fatal EXPECTs because ASSERT macros return void and this function
    // returns the device.
    EXPECT_TRUE(device->activate()) << device->name();
    return device;
}

std::unique_ptr<JackTestClient> HostJackFixture::makeKeyboard(const std::string& name) {
    auto keys = std::make_unique<JackTestClient>(name);
    EXPECT_GE(keys->addMidiOutput("out"), 0);
    EXPECT_TRUE(keys->activate()) << name;
    return keys;
}

std::unique_ptr<JackTestClient> HostJackFixture::makeSpeakers() {
    auto speakers = makeDevice(JackTestClient::uniqueName("speakers"), 2);
    prefs.setString("outputUID", speakers->name());
    return speakers;
}

bool HostJackFixture::listsSource(std::int32_t uid) const {
    const auto& sources = host->midiSources.get();
    return std::any_of(sources.begin(), sources.end(),
                       [uid](const auto& s) { return s.id == uid; });
}

bool HostJackFixture::connectedToTessiro(const JackTestClient& client,
                                         std::string_view port) const {
    // JACK's full port names have the form client:port. With the colon included, a client called
    // Tessiro does not match ports of one called Tessiro-01.
    std::string own = rig->backend.clientName() + ":";
    auto connections = client.connections(port);
    return std::any_of(connections.begin(), connections.end(),
                       [&](const std::string& name) { return name.rfind(own, 0) == 0; });
}

std::uint32_t HostJackFixture::outputID(const std::string& uid) const {
    for (const auto& d : host->outputDevices.get()) {
        if (d.uid == uid) return d.id;
    }
    return 0;
}

std::string HostJackFixture::idOfUri(const std::string& uri) const {
    for (const auto& p : host->plugins.get()) {
        if (p.componentDescription.uri == uri) return p.id;
    }
    ADD_FAILURE() << uri << " is not in the catalogue";
    return {};
}

void HostJackFixture::useSine(int slot, std::optional<std::int32_t> source, double cents) {
    InstrumentSlot& s = host->slot(slot);
    s.setPluginID(Catalogue::pluginIdentifier(sine.type, sine.subtype, sine.manufacturer));
    s.setChannel(0);
    s.setSourceUID(source);
    // The saved sound carries the default level next to the tuning, so only the pitch differs from
    // slot to slot.
    s.setSavedState(PlistDictionary{{"level", SineInstrument::defaultLevel}, {"tuning", cents}});
}

void HostJackFixture::usePlugin(int slot, const char* uri, std::int64_t channel) {
    host->slot(slot).setPluginID(idOfUri(uri));
    host->slot(slot).setChannel(channel);
}

SineInstrument* HostJackFixture::sineIn(int slot) {
    // Gives null when the slot holds no unit or one of another type, so callers must check. The
    // pointer does not own the instrument.
    return dynamic_cast<SineInstrument*>(host->slot(slot).unit().get());
}

bool HostJackFixture::startAndLoad(double timeoutSeconds) {
    host->start();
    // Slots without a plug-in are passed over, so a host with no instruments counts as loaded as
    // soon as it runs. One slot that is not running keeps the wait going.
    auto loaded = [&] {
        if (!host->isRunning) return false;
        for (const auto& s : host->slots()) {
            if (!s->pluginID.get().empty() && s->status.get() != SlotStatus::running())
                return false;
        }
        return true;
    };
    if (loop().waitUntil(loaded, timeoutSeconds)) return true;
    ADD_FAILURE() << "not running: " << host->statusMessage.get();
    // On a timeout, names each failed slot with its own message. Ids count from 0 and the output
    // from 1, so id 0 is reported as slot 1.
    for (const auto& s : host->slots()) {
        if (s->status.get().kind == SlotStatus::Kind::failed)
            ADD_FAILURE() << "slot " << s->id + 1 << ": " << s->status.get().text;
    }
    return false;
}

bool HostJackFixture::startPlaying(const JackTestClient& keys, JackTestClient& speakers,
                                   double timeoutSeconds) {
    if (!startAndLoad(timeoutSeconds)) return false;
    if (!loop().waitUntil([&] { return connectedToTessiro(keys, "out"); })) {
        ADD_FAILURE() << keys.name() << " never reached Tessiro";
        return false;
    }
    settleMidiSetup(speakers);
    return true;
}

void HostJackFixture::waitForCycles(JackTestClient& device, int cycles) {
    // Cycles become frames at the server's current buffer size: 4 cycles of 256 frames wait for
    // 1024 recorded frames. The recording restarts, so anything the device had recorded before is
    // gone.
    std::size_t frames = std::size_t(cycles) * jack_get_buffer_size(device.handle());
    device.restartRecording();
    EXPECT_TRUE(loop().waitUntil([&] { return device.recordedFrames() >= frames; }));
}

std::vector<float> HostJackFixture::listen(JackTestClient& device, double seconds, int channel) {
    // Assumes a 48 kHz server: 0.15 s is 7200 frames. The result may be longer, since recording
    // runs on until the wait notices.
    auto frames = std::size_t(seconds * 48000);
    // A cycle lost on a busy machine (an xrun) leaves a gap in the recording: listen again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int xruns = device.xruns();
        device.restartRecording();
        EXPECT_TRUE(
            loop().waitUntil([&] { return device.recordedFrames() >= frames; }, seconds + 10));
        // An unchanged xrun count means an unbroken recording. After the third attempt the last
        // recording is returned even if it has a gap, which is why toneIn takes a median.
        if (device.xruns() == xruns) break;
    }
    return device.recorded(channel);
}

std::size_t HostJackFixture::noteOnsIn(int slot, int note) {
    SineInstrument* instrument = sineIn(slot);
    if (!instrument) return 0;
    auto received = instrument->receivedMidi();
    return std::size_t(std::count_if(received.begin(), received.end(), [note](const auto& m) {
        // Masking with 0xF0 drops the channel, so 0x93 counts like 0x90. Velocity 0 is left out
        // because MIDI treats such a note-on as a note-off.
        return m.length == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[1] == note && m.bytes[2] > 0;
    }));
}

std::size_t HostJackFixture::receivedIn(int slot, const std::vector<std::uint8_t>& message) {
    SineInstrument* instrument = sineIn(slot);
    if (!instrument) return 0;
    auto received = instrument->receivedMidi();
    return std::size_t(std::count_if(received.begin(), received.end(), [&](const auto& m) {
        // Compares only the bytes in use, and the four-iterator form also requires equal lengths.
        // The channel nibble must match as well, unlike in noteOnsIn.
        return std::equal(message.begin(), message.end(), m.bytes.begin(),
                          m.bytes.begin() + std::ptrdiff_t(m.length));
    }));
}

bool HostJackFixture::deliver(JackTestClient& keys, const std::vector<std::uint8_t>& message,
                              int slot) {
    // Waits for the count to rise above this one, so an identical message from earlier does not
    // pass for the new one. A copy that is merely late can arrive besides its repeat, so success
    // means at least one arrival.
    std::size_t before = receivedIn(slot, message);
    // A busy machine may skip a cycle of the keyboard or of Tessiro (an xrun), and a MIDI setup
    // refresh reconnects every source for a moment: what was sent then is lost. Send it again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (keys.sendMidi({{0, 0, message}}).frameTime < 0) return false;
        if (loop().waitUntil([&] { return receivedIn(slot, message) > before; }, 1.5)) return true;
        std::printf("  (a message got lost on its way, sending it again)\n");
    }
    return false;
}

bool HostJackFixture::deliverNote(JackTestClient& keys, const std::vector<std::uint8_t>& note) {
    // The at() calls throw on a message shorter than three bytes, which makes the plain indexing
    // below valid. A note-on with velocity 0 is expected in the trace as OFF.
    const bool on = (note.at(0) & 0xF0) == 0x90 && note.at(2) > 0;
    // Must equal the router's trace character for character, including the two spaces after ON.
    // For {0x90, 69, 100} the line ends in "kanał 1 nuta ON  69 vel 100", since channel nibble 0
    // is shown as 1.
    const std::string line = "MIDI [" + keys.portName("out") + "] kanał " +
                             std::to_string((note[0] & 0x0F) + 1) +
                             (on ? " nuta ON  " : " nuta OFF ") + std::to_string(note[1]) +
                             " vel " + std::to_string(note[2]);
    auto traced = [&] {
        auto lines = diagnosticLines();
        return std::count(lines.begin(), lines.end(), line);
    };
    const auto before = traced();
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (keys.sendMidi({{0, 0, note}}).frameTime < 0) return false;
        if (loop().waitUntil([&] { return traced() > before; }, 1.5)) return true;
        std::printf("  (a message got lost on its way, sending it again)\n");
    }
    return false;
}

void HostJackFixture::settleMidiSetup(JackTestClient& device) {
    // A keyboard that comes and goes: JACK hands Tessiro its notifications in order, so once the
    // host lists it, every change before it has been taken in, and once it is gone again no
    // refresh of it is left to come.
    {
        auto sentinel = makeKeyboard(JackTestClient::uniqueName("sentinel"));
        // Worked out while the sentinel exists, because its name is needed for the id and the
        // second wait comes after the client is gone.
        const std::int32_t uid = sourceUID(sentinel->name());
        EXPECT_TRUE(loop().waitUntil([&] { return listsSource(uid); }));
        sentinel.reset();
        EXPECT_TRUE(loop().waitUntil([&] { return !listsSource(uid); }));
    }
    waitForCycles(device);
}

std::vector<std::string> HostJackFixture::diagnosticLines() const {
    // Returns a copy taken under the lock, so callers can search it while other threads go on
    // adding lines.
    std::lock_guard guard(linesMutex_);
    return lines_;
}

bool HostJackFixture::logged(const std::string& line) const {
    auto lines = diagnosticLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

double amplitudeAt(const std::vector<float>& samples, std::size_t from, std::size_t length,
                   double hz, double rate) {
    // A range outside the recording gives 0, just as silence does. Lengths below 2 are refused
    // because the window divides by length - 1.
    if (length < 2 || from + length > samples.size()) return 0;
    double re = 0, im = 0, windowSum = 0;
    for (std::size_t n = 0; n < length; ++n) {
        // The Hann weight rises from 0 at the ends to 1 in the middle, which keeps neighbouring
        // tones from leaking into the measured one.
        double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(n) / double(length - 1));
        double x = samples[from + n] * w;
        double phase = 2 * std::numbers::pi * hz * double(n) / rate;
        re += x * std::cos(phase);
        im -= x * std::sin(phase);
        windowSum += w;
    }
    // A sine of amplitude A yields a magnitude of about A × windowSum / 2, hence the factor 2. For
    // 1200 samples windowSum is 599.5, so a tone of 0.4 gives about 119.9 and comes back as 0.4.
    return 2 * std::sqrt(re * re + im * im) / windowSum;
}

double toneIn(const std::vector<float>& samples, double hz, double rate) {
    // At 48 kHz a stretch is 1200 samples, so its frequency resolution is 40 Hz and the Hann main
    // lobe reaches 80 Hz to either side. Tones such as 440 and 660 Hz are told apart; much closer
    // ones would not be.
    const auto stretch = std::size_t(rate / 40);
    std::vector<double> amplitudes;
    // Only whole stretches count and a shorter remainder is dropped: 7200 samples give 6 values,
    // fewer than 1200 give none and a result of 0.
    for (std::size_t from = 0; from + stretch <= samples.size(); from += stretch)
        amplitudes.push_back(amplitudeAt(samples, from, stretch, hz, rate));
    if (amplitudes.empty()) return 0;
    // With an even count this is the upper of the two middle values, index 3 of 6. nth_element
    // puts the right value there without sorting the rest.
    auto middle = amplitudes.begin() + std::ptrdiff_t(amplitudes.size() / 2);
    std::nth_element(amplitudes.begin(), middle, amplitudes.end());
    return *middle;
}

std::optional<std::size_t> firstAudible(const std::vector<float>& samples, float threshold) {
    auto it = std::find_if(samples.begin(), samples.end(),
                           [threshold](float s) { return std::fabs(s) > threshold; });
    if (it == samples.end()) return std::nullopt;
    return std::size_t(it - samples.begin());
}

} // namespace tessiro::test
