// TessiroManager: its session recorder, created with it, and the record toggle.
#include "host/TessiroManager.h"
#include "recording/SessionRecorder.h"
#include "util/Lang.h"
#include "util/XdgPaths.h"

namespace tessiro {

namespace {

constexpr Text startHostFirst{"Start the host first", "Najpierw uruchom hosta"};
constexpr int tempoWithoutSync = 120;

} // namespace

void TessiroManager::makeRecorder() {
    const Platform& p = platform_;
    recorder_ = std::make_unique<SessionRecorder>(SessionRecorder::Services{
        p.mainLoop, p.clock, p.preferences, p.dialogs, p.desktop,
        p.recordingsFolder.empty() ? defaultRecordingsFolder() : p.recordingsFolder,
        isSandboxed()});
    std::weak_ptr<int> life = life_;
    recorder_->onMessage = [this, life](const std::string& text) {
        if (life.lock()) statusMessage.set(text);
    };
}

void TessiroManager::toggleRecording() {
    if (recorder_->isRecording) {
        recorder_->stop();
        return;
    }
    if (!isRunning) {
        statusMessage.set(startHostFirst);
        return;
    }
    std::map<int, std::string> names;
    for (const auto& s : slots_) {
        if (s->unit || s->extNode) names[s->id] = s->loadedName.get();
    }
    const int tempo = transport_.syncEnabled.get() ? transport_.tempo.get() : tempoWithoutSync;
    recorder_->start(deviceSampleRate(selectedOutputID), std::move(names), tempo);
}

} // namespace tessiro
