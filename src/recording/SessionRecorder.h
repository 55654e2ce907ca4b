#pragma once

#include "midi/MidiRouter.h"
#include "platform/MainLoop.h"
#include "recording/MidiFile.h"
#include "util/Signal.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessiro {

class Clock;
class Desktop;
class Dialogs;
class Preferences;
class StreamWriter;
class TapRing;

// Records what the user hears into a session folder: the mix, optionally one stem per slot
// and one MIDI file per slot that received messages, all starting at the moment Record was
// pressed and ending at the same length. Taps hand it blocks (positioned by engine sample
// time); a writer thread of its own puts them on disk, so a slow disk never holds up the taps.
// Main thread, except where a member says otherwise.
class SessionRecorder final : public MidiRecordSink {
public:
    struct Services {
        MainLoop& mainLoop;
        const Clock& clock;
        Preferences& preferences;
        Dialogs& dialogs;
        Desktop& desktop;
        std::filesystem::path defaultFolder; // used until the user chooses one
        bool sandboxed = false;
    };

    explicit SessionRecorder(Services services);
    ~SessionRecorder() override; // a session still open is finished first
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    Observable<bool> isRecording{false};
    Observable<double> elapsed{0};
    Observable<std::optional<std::filesystem::path>> lastSessionFolder;
    Observable<std::filesystem::path> folder;
    Observable<bool> recordStems{true};
    std::function<void(const std::string&)> onMessage;

    // False (with a message) when no session could be opened.
    bool start(double sampleRate, std::map<int, std::string> names, int tempo);
    // Ends the session; its files are finished once the taps have delivered its end.
    void stop(std::optional<std::string> message = {});
    // Finishes at once, waiting for the disk (quitting).
    void finishNow();
    // A slot finished loading during the session: its stem takes this name unless it is
    // already being written.
    void updateName(int slot, const std::string& name);
    void setRecordStems(bool on);
    void chooseFolder(bool firstTime);
    void reveal();
    // A session is recording or its files are still being finished.
    bool isSessionOpen();
    // Any thread: the first error that interrupted the open session, if any.
    std::optional<std::string> failure();
    static std::string timeText(double seconds);
    static std::string trackName(int slot, const std::optional<std::string>& name);

    // Tap thread: one block of a stream (0-7 a slot, 8 the mix), channels non-interleaved.
    // Never waits for the disk.
    void append(int stream, const float* const* channels, int channelCount, std::uint32_t frames,
                std::int64_t sampleTime, std::uint64_t hostTime);
    // A message delivered to a slot (drained from the router on the main thread).
    void recordMidi(int slot, std::uint64_t hostTime, const std::uint8_t* bytes,
                    std::size_t length) override;

    static constexpr int streamCount = 9;
    static constexpr int mixStream = 8;
    // How much each stream may run ahead of the disk.
    static constexpr double bufferSeconds = 8.0;

    // Tests: runs on the writer thread before each block is written (to stall the disk).
    void setBeforeWriteForTesting(std::function<void()> hook);

private:
    struct Finished {
        int audioFiles = 0;
        std::optional<std::string> paddingError;
    };
    void useFolder(const std::filesystem::path& path);
    void restoreFolder();
    std::filesystem::path createSessionFolder(std::string& error);
    void tick();
    void finish();
    void writerLoop();
    bool drainRings();
    void writeBlock(int stream, const float* const* channels, std::uint32_t frames,
                    std::int64_t position);
    void setFailure(const std::string& reason); // under lock_
    void completeFinish();

    Services services_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    TaskId timer_ = 0;
    TaskId graceTask_ = 0;
    double startUptime_ = 0;
    std::optional<std::string> finishMessage_;

    std::mutex lock_; // guards everything below up to the writer-thread members
    bool active_ = false;
    bool stopping_ = false;
    std::optional<std::filesystem::path> sessionFolder_;
    bool stemsEnabled_ = true;
    std::map<int, std::string> names_;
    std::uint64_t startHostTime_ = 0;
    std::uint64_t stopHostTime_ = 0;
    double sampleRate_ = 48000;
    int midiTempo_ = 120;
    std::optional<std::int64_t> startSample_;
    std::optional<std::int64_t> endSample_;
    std::int64_t lastSampleEnd_ = 0;
    std::array<std::optional<std::filesystem::path>, streamCount> fileNames_; // first block seen
    std::map<int, std::vector<RecordedMidiEvent>> midi_;
    std::optional<std::string> failure_;
    std::int64_t finishLength_ = 0;
    std::optional<Finished> finished_;

    // Writer thread (rings: the tap side pushes under lock_, the writer thread pops).
    std::array<std::unique_ptr<TapRing>, streamCount> rings_;
    std::array<std::unique_ptr<StreamWriter>, streamCount> writers_;
    std::array<std::int64_t, streamCount> lastHeaderUpdate_{};
    std::array<bool, streamCount> broken_{}; // a write failed: nothing more goes to that file
    double writerSampleRate_ = 48000;
    std::atomic<std::int64_t> limit_{INT64_MAX};
    std::atomic<bool> finishRequested_{false};
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::thread writerThread_;
    std::function<void()> beforeWrite_;
};

} // namespace tessiro
