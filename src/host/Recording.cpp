// TessiroManager: its session recorder, created with it, and the record toggle.
#include "host/HostTexts.h"
#include "host/TessiroManager.h"
#include "recording/SessionRecorder.h"
#include "util/XdgPaths.h"

namespace tessiro {

namespace {

// Given to the recorder as the tempo while transport sync is off.
constexpr int tempoWithoutSync = 120;

} // namespace

// The message callback captures this, so it also carries a weak pointer to the life_ token and
// drops the text once that token has expired.
std::unique_ptr<SessionRecorder> TessiroManager::makeRecorder() {
    const Platform& p = platform_;
    auto recorder = std::make_unique<SessionRecorder>(SessionRecorder::Services{
        p.mainLoop, p.clock, p.preferences, p.dialogs, p.desktop,
        p.recordingsFolder.empty() ? defaultRecordingsFolder() : p.recordingsFolder,
        Catalogue::isSandboxed()});
    std::weak_ptr<int> life = life_.token();
    recorder->onMessage = [this, life](const std::string& text) {
        if (life.lock()) statusMessage.set(text);
    };
    return recorder;
}

// One call starts and the next one stops. Starting needs a running host; otherwise the status
// message asks for it and no recorder is started.
void TessiroManager::toggleRecording() {
    if (recorder_->isRecording) {
        recorder_->stop();
        return;
    }
    if (!isRunning) {
        statusMessage.set(texts::startHostFirst);
        return;
    }
    std::map<int, std::string> names;
    for (const auto& s : slots_) {
        // Slots without a gain node get no name, so the map can have gaps in its slot ids.
        if (s->gainNode()) names[s->id] = s->loadedName.get();
    }
    const int tempo = transport_.syncEnabled.get() ? transport_.tempo.get() : tempoWithoutSync;
    lifecycle_.tapForRecording();
    recorder_->start(lifecycle_.outputSampleRate(), std::move(names), tempo);
}

} // namespace tessiro
