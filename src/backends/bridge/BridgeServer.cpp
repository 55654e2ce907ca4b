/*
 * Runs the process that hosts one LV2 plug-in for Tessiro. runBridgeServer takes the load message
 * with its shared memory, creates the instance, reports the outcome and hands over to Server.
 * There the calling thread answers control messages and publishes editor values, while a second
 * thread waits on `request`, renders into the shared block and sets `done`. Both threads use the
 * one instance; pause_ and inside_ keep them apart where a change must not meet a render. A quit,
 * a broken socket or an unknown message ends the loop.
 */
#include "backends/bridge/BridgeServer.h"

#include "backends/bridge/BridgeProtocol.h"
#include "backends/bridge/Futex.h"
#include "backends/bridge/RenderPriority.h"
#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2PresetSaving.h"
#include "backends/lv2/Lv2StateFiles.h"
#include "backends/lv2/Lv2World.h"
#include "backends/posix/PosixProcessInfo.h"
#include "util/PlistCodec.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessiro::bridge {

namespace {

// How often the render thread looks up from its wait to see whether it should end.
constexpr std::int64_t stopCheckNs = 200'000'000;
// Steps of 10 ms the render thread gets to finish once Tessiro said quit or went away.
constexpr int quitWaitSteps = 100;
// How often the editor's values are published while no message comes: about 30 times a second.
constexpr int publishIntervalMs = 33;

// Declared in runBridgeServer before the instance and the Server, so it is destroyed after them
// and the block stays mapped as long as they can touch it.
struct Mapping {
    SharedBlock* block = nullptr;
    ~Mapping() {
        if (block) munmap(block, sizeof(SharedBlock));
    }
};

// Tessiro's memory, checked before it is trusted with our address space.
SharedBlock* mapBlock(int fd) {
    // Touching a mapping past the end of its file raises SIGBUS, so the size is checked first.
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(sizeof(SharedBlock))) {
        return nullptr;
    }
    void* memory = mmap(nullptr, sizeof(SharedBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return nullptr;
    auto* block = static_cast<SharedBlock*>(memory);
    // `size` catches a host whose block has another size under the same magic number.
    if (block->magic != SharedBlock::magicValue || block->size != sizeof(SharedBlock)) {
        munmap(memory, sizeof(SharedBlock));
        return nullptr;
    }
    return block;
}

class Server {
public:
    // instance_ must stay declared before editor_ and files_, which are drawn from it. shownFiles_
    // starts with empty paths, so a file set before the first look counts as news.
    Server(int control, SharedBlock* block, std::unique_ptr<Lv2Instance> instance)
        : control_(control), block_(block), instance_(std::move(instance)),
          editor_(*instance_->editor()), files_(editor_.fileParameters()),
          shownFiles_(files_.size()) {}

    int run() {
        std::thread renderer([this] { renderLoop(); });
        publish();
        for (;;) {
            pollfd entry{control_, POLLIN, 0};
            int ready = poll(&entry, 1, publishIntervalMs);
            // EINTR goes on as if no message had come. A closed socket makes poll report it ready;
            // receiveMessage then fails and ends the loop.
            if (ready < 0 && errno != EINTR) break;
            if (ready > 0) {
                Message message;
                if (!receiveMessage(control_, message, -1)) break;
                if (message.type == MessageType::quit || !handle(message)) break;
            }
            // Runs after a message as well as on a time-out, so an edit shows without the 33 ms
            // wait. A message's answer has gone out by then: the host may have it before the block
            // shows the effect.
            takeFileNews();
            publish();
        }
        stopping_.store(true);
        // The wake leaves `request` unchanged, so one that comes just before the renderer goes to
        // sleep is lost; the 200 ms time-out then lets it see stopping_.
        futexWake(block_->request);
        // A plug-in stuck in run() would keep the process for ever: leave without it.
        for (int waited = 0; !finished_.load(); ++waited) {
            // After about a second _Exit ends the process without running destructors, which would
            // take the instance from under the thread still in it.
            if (waited == quitWaitSteps) std::_Exit(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        renderer.join();
        return 0;
    }

private:
    bool handle(const Message& message) {
        // False ends run(). A request that wants an answer gets one even when its payload cannot
        // be read, so the host is not left waiting.
        PayloadReader reader(message.payload);
        switch (message.type) {
        case MessageType::maxFrames:
            if (auto frames = reader.u32()) instance_->setMaximumFramesToRender(*frames);
            return true;
        case MessageType::getState: {
            PayloadWriter writer;
            std::optional<Bytes> bytes;
            // The instance keeps the files folder inside its data folder or leaves it.
            auto folder = reader.text();
            auto gather = reader.u32();
            auto state = folder && gather ? instance_->fullStateWithFiles({*folder, *gather == 1})
                                          : instance_->fullState();
            if (state) bytes = encodeBinaryPlist(*state);
            writer.u32(bytes ? 1 : 0);
            if (bytes) {
                writer.bytes(bytes->data(), bytes->size());
            } else {
                writer.bytes(nullptr, 0);
            }
            return sendMessage(control_, {MessageType::state, writer.take()});
        }
        case MessageType::setState: {
            if (auto bytes = reader.bytes()) {
                // Decoded before the pause, so the sound is silent only while the state is
                // restored. A state that does not decode is dropped and still answered with
                // stateSet.
                if (auto state = decodePlistDictionary(*bytes)) {
                    paused(true);
                    instance_->setFullState(*state);
                    paused(false);
                }
            }
            return sendMessage(control_, {MessageType::stateSet, {}});
        }
        case MessageType::reset:
            paused(true);
            instance_->reset();
            paused(false);
            return sendMessage(control_, {MessageType::resetDone, {}});
        case MessageType::getMemory: {
            PayloadWriter writer;
            auto bytes = PosixProcessInfo::proportionalBytes();
            writer.u32(bytes ? 1 : 0);
            writer.f64(bytes ? double(*bytes) : 0.0);
            return sendMessage(control_, {MessageType::memory, writer.take()});
        }
        case MessageType::setControl: {
            auto sequence = reader.u32();
            auto index = reader.u32();
            auto value = reader.f64();
            if (!sequence || !index || !value) return true;
            if (const Lv2Instance::ControlPort* port = instance_->controlAt(*index)) {
                instance_->setControlValue(port->symbol, static_cast<float>(*value));
            }
            // An index with no port still moves the number, so a host waiting for it is not held
            // up: after edits 5 and 6, where 6 names no port, 6 is published. An incomplete
            // message leaves it alone.
            lastEdit_ = *sequence;
            return true;
        }
        case MessageType::setFile: {
            auto uri = reader.text();
            auto path = reader.text();
            if (uri && path) editor_.setFileParameter(*uri, *path);
            return true;
        }
        case MessageType::getFiles: {
            PayloadWriter writer;
            // Gathered first because the count goes ahead of the entries; parameters without a
            // file are left out.
            std::vector<std::pair<std::string, std::string>> known;
            for (const FileParameterInfo& file : files_) {
                std::string path = editor_.fileParameterValue(file.uri);
                if (!path.empty()) known.emplace_back(file.uri, std::move(path));
            }
            writer.u32(static_cast<std::uint32_t>(known.size()));
            for (const auto& [uri, path] : known) {
                writer.text(uri);
                writer.text(path);
            }
            return sendMessage(control_, {MessageType::files, writer.take()});
        }
        case MessageType::savePreset: {
            auto name = reader.text();
            auto folder = reader.text();
            std::optional<lv2PresetSaving::Saved> saved;
            if (name && folder) {
                {
                    std::lock_guard lock(instance_->world()->mutex());
                    instance_->world()->setPresetFolder(*folder);
                }
                saved = lv2PresetSaving::save(*instance_, *name);
            }
            PayloadWriter writer;
            writer.u32(saved ? 1 : 0);
            writer.text(saved ? saved->ttl.string() : std::string());
            return sendMessage(control_, {MessageType::presetSaved, writer.take()});
        }
        case MessageType::nominalFrames:
            if (auto frames = reader.u32()) {
                paused(true);
                instance_->setNominalFramesToRender(*frames);
                paused(false);
            }
            return true;
        case MessageType::setFormat: {
            auto rate = reader.f64();
            auto channels = reader.u32();
            PayloadWriter writer;
            writer.u32(rate && channels &&
                               instance_->setOutputFormat(*rate, static_cast<int>(*channels))
                           ? 1
                           : 0);
            return sendMessage(control_, {MessageType::formatSet, writer.take()});
        }
        default:
            return false; // not a message this side understands: the host is not ours
        }
    }

    // What the plug-in said of its files since: the host asks for them when the count moves.
    void takeFileNews() {
        editor_.update();
        bool moved = false;
        // Several files changed in one pass move the count by one: it says that something changed,
        // not what.
        for (std::size_t i = 0; i < files_.size(); ++i) {
            std::string now = editor_.fileParameterValue(files_[i].uri);
            if (now == shownFiles_[i]) continue;
            shownFiles_[i] = std::move(now);
            moved = true;
        }
        if (moved) block_->filesReported.fetch_add(1, std::memory_order_release);
    }

    void publish() {
        instance_->visitControlValues([this](std::uint32_t index, float value) {
            if (index < maxControlPorts)
                block_->controls[index].store(value, std::memory_order_relaxed);
        });
        block_->editsTaken.store(lastEdit_, std::memory_order_relaxed);
        // Released last: the host reads the values once it sees this move.
        block_->valuesPublished.fetch_add(1, std::memory_order_release);
    }

    // Keeps the render thread off the instance (it answers with silence meanwhile).
    void paused(bool on) {
        // A handshake with renderCycle that needs the default, sequentially consistent order: here
        // pause_ is written, then inside_ read; there inside_ is written, then pause_ read. So
        // either the renderer sees the pause and writes silence, or this loop sees it inside and
        // waits for the cycle to end. With weaker orders both could read old values, and the
        // instance would be changed in mid-render.
        pause_.store(on);
        while (on && inside_.load())
            std::this_thread::yield();
    }

    // Render thread of the bridge: never blocks but on the futex, never allocates.
    void renderLoop() {
        // Tessiro starts a bridge with every cycle asked for answered; one may be asked before
        // this thread runs.
        std::uint32_t seen = block_->done.load(std::memory_order_acquire);
        while (!stopping_.load()) {
            std::uint32_t asked = block_->request.load(std::memory_order_acquire);
            // Compared for equality, so the number may wrap. Should `request` go from 8 to 10
            // during a cycle, only 10 is rendered and `done` skips 9.
            if (asked == seen) {
                futexWait(block_->request, seen, stopCheckNs);
                continue;
            }
            seen = asked;
            renderCycle();
            // Stored after renderCycle has written audio and renderedFrames, so a host that reads
            // the new number finds them complete. It also comes before the look at hostWaiting: a
            // host that raises the flag and then checks `done` either finds the number there or
            // gets the wake-up.
            block_->done.store(seen);
            if (block_->hostWaiting.load()) futexWake(block_->done);
        }
        finished_.store(true);
    }

    void renderCycle() noexcept {
        if (block_->renderPriority != priority_) {
            // Asked once per change; a system that refuses is not asked again.
            priority_ = block_->renderPriority;
            adoptRealtimePriority(priority_);
        }
        // Copied once, since the host can write the block meanwhile; the fills, the render and the
        // reported length use this copy. A request for 9000, above 8192, becomes 0: nothing is
        // rendered, and renderedFrames says so.
        std::uint32_t frames = block_->frames;
        if (frames == 0 || frames > blockFrames) frames = 0;
        // Must come before pause_ is read; see paused().
        inside_.store(true);
        if (pause_.load() || frames == 0) {
            // The cycle's MIDI events are dropped here. While paused, renderedFrames still gives
            // the full count, so the host gets an ordinary cycle of silence.
            std::fill_n(block_->left, frames, 0.f);
            std::fill_n(block_->right, frames, 0.f);
        } else {
            // A count past the array would read beyond it: 600 is cut to 512.
            std::uint32_t count = std::min(block_->midiCount, maxMidiEvents);
            for (std::uint32_t i = 0; i < count; ++i) {
                const MidiEvent& event = block_->midi[i];
                if (event.size == 0 || event.size > maxMidiBytes) continue;
                instance_->receiveMidi(event.frame, event.bytes, event.size);
            }
            instance_->render(frames, block_->left, block_->right);
        }
        inside_.store(false);
        block_->renderedFrames = frames;
    }

    int control_;
    SharedBlock* block_;
    std::unique_ptr<Lv2Instance> instance_;
    PluginEditor& editor_;
    const std::vector<FileParameterInfo> files_;
    std::vector<std::string> shownFiles_; // as last told, same order
    std::uint32_t lastEdit_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> pause_{false};
    std::atomic<bool> inside_{false};
    std::atomic<bool> finished_{false};
    int priority_ = 0; // of the render thread, as last asked for
};

} // namespace

// Returns 0 after a normal end, 1 when the plug-in does not load or the answer cannot be sent, 2
// when the load request is unusable.
int runBridgeServer(int control) {
    Message message;
    int memoryFd = -1;
    if (!receiveMessage(control, message, -1, &memoryFd) || message.type != MessageType::load) {
        if (memoryFd >= 0) close(memoryFd);
        return 2;
    }
    PayloadReader reader(message.payload);
    auto rate = reader.f64();
    auto hasPath = reader.u32();
    auto path = reader.text();
    auto uri = reader.text();
    auto filesFolder = reader.text();
    auto dataFolder = reader.text();
    auto nominal = reader.u32();

    auto answer = [&](bool ok, int busses, const std::string& error) {
        PayloadWriter writer;
        writer.u32(ok ? 1 : 0);
        writer.u32(static_cast<std::uint32_t>(busses));
        writer.text(error);
        return sendMessage(control, {MessageType::loaded, writer.take()});
    };

    Mapping mapping;
    if (memoryFd >= 0) {
        mapping.block = mapBlock(memoryFd);
        close(memoryFd);
    }
    // `nominal` stands for the two folders before it as well: once one read fails the later ones
    // fail too, so past this check both are present, though perhaps empty.
    if (!rate || !hasPath || !path || !uri || !nominal || !mapping.block) {
        answer(false, 0, {});
        return 2;
    }
    auto world =
        std::make_shared<Lv2World>(*hasPath ? std::optional<std::string>(*path) : std::nullopt);
    // The same folders as in Tessiro's own process (none given: the defaults); anything but
    // plain absolute paths is refused.
    const std::string noFolder;
    const std::string& files = filesFolder.value_or(noFolder);
    const std::string& data = dataFolder.value_or(noFolder);
    if ((!files.empty() && !lv2StateFiles::isPlainAbsolute(files)) ||
        (!data.empty() && !lv2StateFiles::isPlainAbsolute(data))) {
        answer(false, 0, {});
        return 2;
    }
    if (!files.empty()) world->setFilesFolder(files);
    if (!data.empty()) world->setDataFolder(data);
    std::string error;
    // A nominal size of 0 becomes 1, and one above the instance's own block is cut to it.
    auto instance =
        Lv2Instance::create(world, *uri, *rate, error,
                            std::clamp<std::uint32_t>(*nominal, 1, Lv2Instance::blockFrames));
    if (!instance) {
        answer(false, 0, error);
        return 1;
    }
    if (!answer(true, instance->outputBusCount(), {})) return 1;
    return Server(control, mapping.block, std::move(instance)).run();
}

} // namespace tessiro::bridge
