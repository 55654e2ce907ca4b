/*
 * Records a mix, optional per-slot stems and MIDI into a new folder for each session. Tap
 * callbacks place audio blocks on a common timeline and push them into one ring per stream, and a
 * writer thread drains the rings into files. Stopping has stages: stop() fixes the end, finish()
 * runs after a short grace time and tells the writer to end, and the writer pads and closes the
 * files before completeFinish() joins it on the main loop and reports. State shared between
 * threads is guarded by lock_ or atomic; the rings and writers are replaced only while no writer
 * thread runs.
 */
#include "recording/SessionRecorder.h"

#include "audio/TapRing.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Preferences.h"
#include "recording/RecorderTexts.h"
#include "recording/StreamWriter.h"
#include "util/AtomicFile.h"
#include "util/Trim.h"
#include "util/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace tessiro {

namespace {

constexpr double timerInterval = 0.5;
// The taps deliver what covers the end within this time after stop.
constexpr double finishGrace = 0.4;
// Taps do not wake the writer, so this is the longest it sleeps before looking at the rings again.
constexpr auto writerPollInterval = std::chrono::milliseconds(5);
constexpr std::size_t maxNameCharacters = 60;
constexpr const char* folderKey = "recFolderBookmark";
constexpr const char* stemsKey = "recStems";

bool validSlot(int slot) {
    return slot >= 0 && slot < SessionRecorder::mixStream;
}

// Local time with dots instead of colons, because the text becomes part of a folder name.
std::string dateText(std::chrono::system_clock::time_point when) {
    std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H.%M.%S", &local);
    return buf;
}

std::string fileUrl(const std::filesystem::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Escapes byte by byte, so a space becomes %20 and a multi-byte UTF-8 character several
    // escapes. The bytes must be unsigned: isalnum is undefined for negative values, and both
    // halves of c index the hex table.
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

} // namespace

// The default folder goes in first, so that it stays in place when restoreFolder() finds no usable
// stored one.
SessionRecorder::SessionRecorder(Services services) : services_(std::move(services)) {
    folder.set(services_.defaultFolder);
    if (services_.preferences.contains(stemsKey)) {
        recordStems.set(services_.preferences.boolean(stemsKey));
    }
    restoreFolder();
}

// A std::thread destroyed while joinable ends the program, so the session is finished and its
// writer joined here, which can block on disk work.
SessionRecorder::~SessionRecorder() {
    finishNow();
}

// The hook runs on the writer thread before each block, without a lock, so set it only while no
// session is open.
void SessionRecorder::setBeforeWriteForTesting(std::function<void()> hook) {
    beforeWrite_ = std::move(hook);
}

// Whole seconds, rounded down, with negative times shown as 0: 65.9 gives "1:05" and 3725 gives
// "1:02:05".
std::string SessionRecorder::timeText(double seconds) {
    auto s = static_cast<long long>(std::floor(std::max(seconds, 0.0)));
    char buf[48];
    if (s < 3600) {
        std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    }
    return buf;
}

std::string SessionRecorder::trackName(int slot, const std::optional<std::string>& name) {
    std::string n = name.value_or(std::string(recorderTexts::instrument.get()));
    // Keeps what follows the last ": ", so "Maker: Piano" in slot 0 becomes "1 – Piano". This has
    // to come before colons are replaced, or the separator would no longer be found.
    if (auto cut = n.rfind(": "); cut != std::string::npos) n = n.substr(cut + 2);
    std::replace(n.begin(), n.end(), '/', '-');
    std::replace(n.begin(), n.end(), ':', '-');
    n = std::string(utf8Prefix(trimmed(n), maxNameCharacters));
    return std::to_string(slot + 1) + " – " +
           (n.empty() ? std::string(recorderTexts::instrument.get()) : n);
}

// --- Folders ------------------------------------------------------------------------------

void SessionRecorder::useFolder(const std::filesystem::path& path) {
    folder.set(path);
}

void SessionRecorder::restoreFolder() {
    auto& prefs = services_.preferences;
    std::optional<std::string> stored = prefs.string(folderKey);
    // string() gives nothing for a value stored as bytes, so the path is then read through data().
    if (!stored) {
        if (auto data = prefs.data(folderKey)) stored = std::string(data->begin(), data->end());
    }
    if (!stored) return;
    std::filesystem::path path(*stored);
    std::error_code ec;
    if (path.is_absolute() && std::filesystem::is_directory(path, ec)) useFolder(path);
}

void SessionRecorder::chooseFolder(bool firstTime) {
    std::error_code ec;
    // Makes sure the dialog has an existing folder to open in; a failure here is ignored, as the
    // user may pick another.
    if (firstTime) std::filesystem::create_directories(folder.get(), ec);
    auto answer = services_.dialogs.chooseFolder(recorderTexts::chooseFolderMessage.str(),
                                                 folder.get().string());
    if (!answer || answer->empty()) return;
    std::filesystem::path chosen(*answer);
    if (!chosen.is_absolute()) return;
    useFolder(chosen);
    // Having this key is also what start() takes as proof that the user has chosen a folder, so it
    // is written only after a valid answer.
    services_.preferences.setString(folderKey, chosen.string());
}

void SessionRecorder::reveal() {
    std::error_code ec;
    if (lastSessionFolder.get() && std::filesystem::is_directory(*lastSessionFolder.get(), ec)) {
        services_.desktop.revealFolder(lastSessionFolder.get()->string());
        return;
    }
    std::filesystem::create_directories(folder.get(), ec);
    services_.desktop.openUrl(fileUrl(folder.get()));
}

void SessionRecorder::setRecordStems(bool on) {
    recordStems.set(on);
    services_.preferences.setBool(stemsKey, on);
}

std::filesystem::path SessionRecorder::createSessionFolder(std::string& error) {
    const std::string base = recorderTexts::session.str() + " " + dateText(services_.clock.now());
    std::error_code ec;
    // Two sessions within one second must not share (and overwrite) one folder.
    std::filesystem::path path = folder.get() / base;
    // Tries the plain name, then the endings 2 to 99; if all are taken, the creation below reports
    // it.
    for (int n = 2; std::filesystem::exists(path, ec) && n < 100; ++n)
        path = folder.get() / (base + " " + std::to_string(n));
    // create_directories returns false without an error code when the folder already exists. That
    // counts as failure too, since a session needs a folder of its own.
    if (!std::filesystem::create_directories(path, ec) || ec) {
        error = ec ? ec.message() : std::string("File exists");
        return {};
    }
    return path;
}

// --- Start and stop -----------------------------------------------------------------------

bool SessionRecorder::start(double sampleRate, std::map<int, std::string> names, int tempo) {
    if (isRecording) return true;
    // Written as a negation so that NaN falls back to 48000 along with zero and negative rates.
    if (!(sampleRate > 0)) sampleRate = 48000;
    auto say = [this](const std::string& text) {
        if (onMessage) onMessage(text);
    };
    {
        std::lock_guard guard(lock_);
        // active_ outlasts isRecording: it stays set from start() until completeFinish() has
        // joined the writer, and the rings, writers and thread cannot be reused before that.
        if (active_) {
            say(recorderTexts::savingPrevious);
            return false;
        }
    }
    if (services_.sandboxed && !services_.preferences.contains(folderKey)) {
        chooseFolder(true);
        // Checked again because cancelling the dialog leaves the key unset.
        if (!services_.preferences.contains(folderKey)) {
            say(recorderTexts::chooseFolderFirst);
            return false;
        }
    }
    std::string error;
    std::filesystem::path session = createSessionFolder(error);
    if (session.empty()) {
        say(recorderTexts::couldNotCreateFolder.str() + error);
        return false;
    }

    const bool stems = recordStems;
    const auto ringFrames = static_cast<std::uint32_t>(bufferSeconds * sampleRate);
    // Built before the lock is taken, so that allocating them does not hold up a tap waiting in
    // append(). Streams that are not recorded keep a null ring, which append() and drainRings()
    // skip.
    std::array<std::unique_ptr<TapRing>, streamCount> rings;
    for (int s = 0; s < streamCount; ++s) {
        if (s == mixStream || stems)
            rings[std::size_t(s)] = std::make_unique<TapRing>(ringFrames, ringFrames / 16 + 1);
    }
    {
        std::lock_guard guard(lock_);
        sessionFolder_ = session;
        stemsEnabled_ = stems;
        names_ = std::move(names);
        sampleRate_ = sampleRate;
        midiTempo_ = tempo;
        // Stays empty until the first accepted block, from any stream, sets the origin of the
        // timeline.
        startSample_.reset();
        endSample_.reset();
        lastSampleEnd_ = 0;
        fileNames_ = {};
        midi_.clear();
        failure_.reset();
        finished_.reset();
        finishLength_ = 0;
        stopping_ = false;
        rings_ = std::move(rings);
        writers_ = {};
        lastHeaderUpdate_ = {};
        broken_ = {};
        writerSampleRate_ = sampleRate;
        // INT64_MAX stands for "no end yet"; writeBlock() passes it on as an absent limit.
        limit_.store(INT64_MAX, std::memory_order_release);
        finishRequested_.store(false, std::memory_order_release);
        startHostTime_ = services_.clock.hostTicks();
        active_ = true;
    }
    // Started only after the reset above, because the writer uses rings_, writers_ and its other
    // per-stream fields without the lock.
    writerThread_ = std::thread([this] { writerLoop(); });

    startUptime_ = services_.clock.uptime();
    elapsed.set(0);
    isRecording.set(true);
    lastSessionFolder.set(session);
    // The callbacks hold only a weak reference, so one that runs after the recorder is gone does
    // nothing.
    std::weak_ptr<int> life = life_;
    timer_ = services_.mainLoop.startTimer(timerInterval, [this, life] {
        if (life.lock()) tick();
    });
    say(recorderTexts::recording.str() + session.filename().string());
    return true;
}

void SessionRecorder::tick() {
    elapsed.set(services_.clock.uptime() - startUptime_);
    // Failures are noted on the tap or writer thread; this is where the main thread picks them up,
    // at the next timer tick.
    if (auto failed = failure()) stop(failed);
}

void SessionRecorder::stop(std::optional<std::string> message) {
    if (!isRecording) return;
    if (timer_) services_.mainLoop.cancel(timer_);
    timer_ = 0;
    elapsed.set(services_.clock.uptime() - startUptime_);
    isRecording.set(false);
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        stopHostTime_ = services_.clock.hostTicks();
        // An end already set by a ring overflow is kept. Otherwise the stream that got furthest
        // decides: with the mix at sample 96000 and a stem at 95488, the end is 96000 and the
        // stem's last 512 frames can still arrive during the grace time.
        if (!endSample_) endSample_ = lastSampleEnd_;
        // endSample_ is on the engine's sample clock, while limit_ counts frames from the
        // session's start, as the writer does.
        if (startSample_) limit_.store(*endSample_ - *startSample_, std::memory_order_release);
    }
    finishMessage_ = std::move(message);
    std::weak_ptr<int> life = life_;
    graceTask_ = services_.mainLoop.postAfter(finishGrace, [this, life] {
        if (life.lock()) finish();
    });
}

void SessionRecorder::finish() {
    graceTask_ = 0;
    {
        std::lock_guard guard(lock_);
        std::int64_t end = endSample_.value_or(lastSampleEnd_);
        std::int64_t start = startSample_.value_or(0);
        // With no audio received both values are 0, and so is the length.
        finishLength_ = std::max<std::int64_t>(end - start, 0);
    }
    // Raised only after the length is stored, because the writer takes the length once it has seen
    // this flag. From here on append() and recordMidi() accept nothing.
    finishRequested_.store(true, std::memory_order_release);
    // A missed wake-up costs one poll interval at most, as the writer's wait has a timeout.
    wake_.notify_all();
}

// Ends the session before returning: it cuts the grace time short and waits for the writer. If
// finish() has already run, only the waiting is left.
void SessionRecorder::finishNow() {
    if (isRecording) stop();
    if (graceTask_) {
        services_.mainLoop.cancel(graceTask_);
        finish();
    }
    completeFinish();
}

void SessionRecorder::completeFinish() {
    if (!writerThread_.joinable()) return;
    // Must come before the clearing below, since the writer works on the rings and writers without
    // the lock.
    writerThread_.join();
    Finished done;
    std::optional<std::string> failure;
    std::optional<std::filesystem::path> session;
    double duration = 0;
    {
        std::lock_guard guard(lock_);
        done = finished_.value_or(Finished{});
        failure = failure_;
        session = sessionFolder_;
        duration = sampleRate_ > 0 ? double(finishLength_) / sampleRate_ : 0;
        rings_ = {};
        writers_ = {};
        midi_.clear();
        fileNames_ = {};
        active_ = false;
        stopping_ = false;
    }
    std::string text;
    // One message is reported, in this order: the one given to stop(), a failure noted during the
    // session, the first error from padding or closing, and last the summary of what was saved.
    if (finishMessage_) {
        text = *finishMessage_;
    } else if (failure) {
        text = *failure;
    } else if (done.paddingError) {
        text = *done.paddingError;
    } else if (session) {
        text = recorderTexts::saved.str() + timeText(duration) + " – " +
               session->filename().string() + recorderTexts::audioFiles.str() +
               std::to_string(done.audioFiles) + ")";
    }
    finishMessage_.reset();
    if (!text.empty() && onMessage) onMessage(text);
}

bool SessionRecorder::isSessionOpen() {
    std::lock_guard guard(lock_);
    return active_;
}

std::optional<std::string> SessionRecorder::failure() {
    std::lock_guard guard(lock_);
    return failure_;
}

void SessionRecorder::updateName(int slot, const std::string& name) {
    if (!validSlot(slot)) return;
    std::lock_guard guard(lock_);
    // Once a stem's file is named, the slot's name is frozen, so its audio and MIDI files match.
    // Without stems no such file exists, and the latest name goes to the MIDI file.
    if (active_ && !fileNames_[std::size_t(slot)]) names_[slot] = name;
}

// --- Tap and MIDI hand-offs ---------------------------------------------------------------

// Tap thread.
void SessionRecorder::append(int stream, const float* const* channels, int channelCount,
                             std::uint32_t frames, std::int64_t sampleTime,
                             std::uint64_t hostTime) {
    if (stream < 0 || stream >= streamCount || channelCount < 1 || frames == 0) return;
    std::lock_guard guard(lock_);
    if (!active_ || failure_ || finishRequested_.load(std::memory_order_acquire)) return;
    if (stream != mixStream && !stemsEnabled_) return;
    // Rendered after stop: never part of the session (an engine restarted meanwhile may even
    // count its sample time from 0 again).
    if (stopping_ && hostTime > stopHostTime_) return;
    TapRing* ring = rings_[std::size_t(stream)].get();
    if (!ring) return;
    if (!startSample_) {
        // Without any block before stop there is no origin, and a late block must not create one.
        if (stopping_) return;
        // Position 0 is the moment Record was pressed, found from this block's own times.
        double seconds = startHostTime_ >= hostTime
                             ? services_.clock.secondsForHostTicks(startHostTime_ - hostTime)
                             : -services_.clock.secondsForHostTicks(hostTime - startHostTime_);
        // At 48000 Hz, a block with sample time 96000 stamped 0.01 s after Record gives -0.01 s
        // and an origin of 95520, so it lands at position 480. A block from before Record gets a
        // negative position.
        startSample_ = sampleTime + std::llround(seconds * sampleRate_);
    }
    // Streams deliver at different paces, so the furthest end is kept.
    lastSampleEnd_ = std::max(lastSampleEnd_, sampleTime + std::int64_t(frames));
    if (endSample_ && sampleTime >= *endSample_) return;
    auto& fileName = fileNames_[std::size_t(stream)];
    // The name is fixed by the stream's first block, so a stream that delivers nothing gets no
    // file. It must be set before the push, as the writer looks it up when the block comes out.
    if (!fileName) {
        if (stopping_ || !sessionFolder_) return;
        fileName = *sessionFolder_ /
                   (stream == mixStream
                        ? recorderTexts::mixFile.str()
                        : trackName(stream, names_.count(stream) ? std::optional(names_[stream])
                                                                 : std::nullopt) +
                              ".wav");
    }
    // For a mono block this is channel 0 again, so both sides get the same sound.
    const float* right = channels[std::min(1, channelCount - 1)];
    if (!ring->push(channels[0], right, frames, sampleTime - *startSample_, hostTime)) {
        // The disk fell behind by more than the buffer holds: end every file here rather than
        // write one with a hole.
        setFailure(recorderTexts::diskTooSlow.str());
        // This block is the first one lost, so its start is as far as this stream is whole. An
        // earlier end stays.
        if (!endSample_ || *endSample_ > sampleTime) endSample_ = sampleTime;
        limit_.store(*endSample_ - *startSample_, std::memory_order_release);
    }
}

void SessionRecorder::recordMidi(int slot, std::uint64_t hostTime, const std::uint8_t* bytes,
                                 std::size_t length) {
    // An event holds three bytes at most, so longer messages such as SysEx are not recorded.
    if (!validSlot(slot) || length < 2 || length > 3) return;
    std::lock_guard guard(lock_);
    if (!active_ || finishRequested_.load(std::memory_order_acquire)) return;
    // Messages reach us a moment after delivery: their own time says whether they belong.
    if (hostTime < startHostTime_ || (stopping_ && hostTime >= stopHostTime_)) return;
    RecordedMidiEvent event;
    // The check above guarantees hostTime is not before the start, so the unsigned subtraction
    // cannot wrap.
    event.time = services_.clock.secondsForHostTicks(hostTime - startHostTime_);
    event.length = std::uint8_t(length);
    std::copy_n(bytes, length, event.bytes);
    midi_[slot].push_back(event);
}

// The caller must hold lock_. Only the first reason is kept; later ones are often just its
// consequences.
void SessionRecorder::setFailure(const std::string& reason) {
    if (!failure_) failure_ = recorderTexts::interrupted.str() + reason;
}

// --- Writer thread ------------------------------------------------------------------------

void SessionRecorder::writerLoop() {
    for (;;) {
        // Read before draining: once finishing is seen, one pass that finds nothing ends it.
        bool finishing = finishRequested_.load(std::memory_order_acquire);
        bool any = drainRings();
        if (finishing && !any) break;
        if (!any) {
            // wakeLock_ protects no data; the condition variable merely needs a lock to wait with.
            std::unique_lock wait(wakeLock_);
            wake_.wait_for(wait, writerPollInterval);
        }
    }

    std::int64_t length = 0;
    bool positioned = false;
    std::map<int, std::vector<RecordedMidiEvent>> midi;
    std::map<int, std::string> names;
    std::optional<std::filesystem::path> session;
    int tempo = 120;
    double rate = 48000;
    {
        std::lock_guard guard(lock_);
        length = finishLength_;
        positioned = startSample_.has_value();
        // Can be moved out, because recordMidi() has refused new events since the finish flag was
        // raised.
        midi = std::move(midi_);
        names = names_;
        session = sessionFolder_;
        tempo = midiTempo_;
        rate = sampleRate_;
    }
    Finished done;
    for (auto& writer : writers_) {
        if (!writer) continue;
        std::string error;
        // Fills each file up to the session's length so that all of them line up: with 90000 of
        // 96000 frames written, 6000 silent ones follow. The padding is attempted before the error
        // check, so an earlier file's error does not stop it.
        if (positioned && writer->written() < length &&
            !writer->writeSilence(length - writer->written(), error) && !done.paddingError) {
            done.paddingError = error;
        }
        if (!writer->close(error) && !done.paddingError) done.paddingError = error;
        ++done.audioFiles;
    }
    if (session) {
        // Event times count from the moment Record was pressed, which is also position 0 of the
        // audio, so both start together.
        for (const auto& [slot, events] : midi) {
            if (events.empty()) continue;
            std::optional<std::string> name;
            if (auto it = names.find(slot); it != names.end()) name = it->second;
            std::string track = trackName(slot, name);
            // A MIDI file that cannot be written is left out; the audio is what matters.
            writeFileAtomically(*session / (track + ".mid"),
                                midiFile(events, double(length) / rate, track, tempo));
        }
    }
    {
        std::lock_guard guard(lock_);
        finished_ = done;
    }
    std::weak_ptr<int> life = life_;
    // Posted to the main loop because a thread cannot join itself.
    services_.mainLoop.post([this, life] {
        if (life.lock()) completeFinish();
    });
}

// Empties one stream's ring after another. Returning true makes the writer loop look again at once
// instead of waiting.
bool SessionRecorder::drainRings() {
    bool any = false;
    for (int s = 0; s < streamCount; ++s) {
        TapRing* ring = rings_[std::size_t(s)].get();
        if (!ring) continue;
        while (ring->pop([&](const TapRing::Block& b) {
            const float* channels[2] = {b.left, b.right};
            writeBlock(s, channels, b.frames, b.sampleTime);
        }))
            any = true;
    }
    return any;
}

void SessionRecorder::writeBlock(int stream, const float* const* channels, std::uint32_t frames,
                                 std::int64_t position) {
    if (beforeWrite_) beforeWrite_();
    auto& writer = writers_[std::size_t(stream)];
    std::string error;
    if (!writer) {
        std::optional<std::filesystem::path> path;
        double rate = 0;
        {
            // The lock covers only the copying, so that creating the file does not hold up the
            // taps.
            std::lock_guard guard(lock_);
            path = fileNames_[std::size_t(stream)];
            rate = sampleRate_;
        }
        if (!path) return;
        writer = StreamWriter::create(*path, rate, 2, error);
        if (!writer) {
            std::lock_guard guard(lock_);
            setFailure(error);
            return;
        }
    }
    // Blocks of a failed stream are still taken from its ring but dropped, so the rings run empty
    // and the writer can end.
    if (broken_[std::size_t(stream)]) return;
    std::int64_t limit = limit_.load(std::memory_order_acquire);
    bool ok = writer->write(channels, 2, frames, position,
                            limit == INT64_MAX ? std::nullopt : std::optional(limit), error);
    // Once a second of sound the header tells what is on disk, so even a crash keeps it.
    auto& lastUpdate = lastHeaderUpdate_[std::size_t(stream)];
    if (ok && writer->written() - lastUpdate >= std::int64_t(writerSampleRate_)) {
        lastUpdate = writer->written();
        ok = writer->updateHeader(error);
    }
    if (!ok) {
        broken_[std::size_t(stream)] = true;
        std::lock_guard guard(lock_);
        setFailure(error);
    }
}

} // namespace tessiro
