/*
 * Runs one plug-in in a child process and drives it from the host. Requests and answers travel
 * over a socket pair under controlMutex_; audio, MIDI and published values go through a shared
 * block, where the request and done counters hand each cycle over and back. Other threads report
 * trouble by raising garbage_ or counting late frames; the monitor thread then kills the process
 * and calls the failure handler. restart() launches a successor from the last remembered state and
 * replays the edits made since. In each cycle the render thread stages MIDI, calls beginRender(),
 * then render() or renderInPlace().
 */
#include "backends/bridge/BridgeInstance.h"

#include "backends/bridge/BridgeEditor.h"
#include "backends/bridge/BridgeTexts.h"
#include "backends/bridge/Futex.h"
#include "backends/bridge/RenderPriority.h"
#include "platform/PluginTexts.h"
#include "util/PlistCodec.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

// Passed to posix_spawn, so the bridge inherits Tessiro's environment.
extern char** environ;

namespace tessiro {

using namespace bridge;

namespace {

// Some plug-ins take seconds to load; state and format answers come at once.
constexpr int loadTimeoutMs = 30000;
// ask() holds controlMutex_ while it waits, so another control call can be held up this long too.
constexpr int answerTimeoutMs = 5000;
constexpr int quitTimeoutMs = 1000;
// No descriptor signals garbage_ or late frames, so this also sets how often the monitor looks at
// them.
constexpr int monitorIntervalMs = 20;
// How long the render thread watches for a bridge's answer before it sleeps on it.
constexpr std::int64_t spinNs = 30000;

// A negative result, from an old kernel or old headers, is allowed: reap() then sleeps between
// checks and the monitor polls the socket alone.
int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Turns a waitpid status into the text shown to the user: death by signal 11 gives "sygnał 11
// (SIGSEGV)". A signal without a known abbreviation is given by number alone.
std::string describeEnd(int status) {
    if (WIFSIGNALED(status)) {
        int signal = WTERMSIG(status);
        const char* name = sigabbrev_np(signal);
        return "sygnał " + std::to_string(signal) + (name ? std::string(" (SIG") + name + ")" : "");
    }
    if (WIFEXITED(status)) return "zakończony z kodem " + std::to_string(WEXITSTATUS(status));
    return "zakończony";
}

// Waits at most timeoutMs for the process to end; true once it was reaped.
bool reap(pid_t pid, int pidfd, int timeoutMs, int* status) {
    int ignored;
    if (!status) status = &ignored;
    // Checks before it waits, so a timeout of 0 is a single look. Time is counted in steps, not
    // measured: 1000 ms is fifty waits of 20.
    for (int waited = 0;; waited += monitorIntervalMs) {
        pid_t done = waitpid(pid, status, WNOHANG);
        // ECHILD means the process was already reaped. It counts as ended, but status is then not
        // written, so a caller that reads it has to initialise it.
        if (done == pid || (done < 0 && errno == ECHILD)) return true;
        if (waited >= timeoutMs) return false;
        if (pidfd >= 0) {
            pollfd entry{pidfd, POLLIN, 0};
            poll(&entry, 1, monitorIntervalMs);
        } else {
            usleep(monitorIntervalMs * 1000);
        }
    }
}

} // namespace

// Takes over the descriptor and the mapping; the destructor releases both. No process or thread is
// started here: create() does that once the object exists.
BridgeInstance::BridgeInstance(Launch launch, int memoryFd, SharedBlock* block)
    : launch_(std::move(launch)), memoryFd_(memoryFd), block_(block),
      nominalFrames_(launch_.nominalFrames) {}

std::unique_ptr<BridgeInstance> BridgeInstance::create(Launch launch, std::string& error) {
    // Written as a negation so that NaN is refused along with zero and negative rates; sendCycle()
    // divides by this value.
    if (!(launch.sampleRate > 0)) {
        error = pluginTexts::couldNotLoad.str();
        return nullptr;
    }
    // Anonymous, sealed at its size: no other program can open it, and the bridge cannot
    // shrink it under our feet.
    int memoryFd = memfd_create("tessiro-bridge", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    // The size has to be set before the seals, since a new memfd is empty and F_SEAL_GROW would
    // refuse ftruncate. F_SEAL_SEAL keeps the set of seals from being changed afterwards.
    if (memoryFd < 0 || ftruncate(memoryFd, sizeof(SharedBlock)) != 0 ||
        fcntl(memoryFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        if (memoryFd >= 0) close(memoryFd);
        error = bridgeTexts::noProcess.str();
        return nullptr;
    }
    void* memory =
        mmap(nullptr, sizeof(SharedBlock), PROT_READ | PROT_WRITE, MAP_SHARED, memoryFd, 0);
    if (memory == MAP_FAILED) {
        close(memoryFd);
        error = bridgeTexts::noProcess.str();
        return nullptr;
    }
    // The block is constructed and marked before launchProcess() passes its descriptor on, so the
    // bridge finds both fields filled in when it maps the memory.
    auto* block = new (memory) SharedBlock{};
    block->magic = SharedBlock::magicValue;
    block->size = sizeof(SharedBlock);

    // From here on the object owns the descriptor and the mapping, and the early return below
    // releases them through its destructor.
    std::unique_ptr<BridgeInstance> self(new BridgeInstance(std::move(launch), memoryFd, block));
    auto process = self->launchProcess(std::nullopt, error);
    if (!process) return nullptr;
    self->process_ = *process;
    // process_ is filled in before live_ goes up, because whoever sees live_ set goes on to use
    // process_.control. No lock is needed yet: no other thread knows the object.
    self->live_.store(true);
    self->monitor_ = std::thread([raw = self.get()] { raw->monitorLoop(); });
    return self;
}

// Spawns a bridge, has it load the plug-in, then sends the frame limit and, if given, the state.
// The result is not yet in process_; the caller puts it there. On failure the child has been ended
// and `error` is set. This may take many seconds, so it runs without controlMutex_.
std::optional<BridgeInstance::Process>
BridgeInstance::launchProcess(const std::optional<PlistDictionary>& state, std::string& error) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        error = bridgeTexts::noProcess.str();
        return std::nullopt;
    }
    if (pair[1] == controlFd) {
        // dup2 onto itself would leave close-on-exec set, and the bridge without its socket.
        int moved = fcntl(pair[1], F_DUPFD_CLOEXEC, controlFd + 1);
        close(pair[1]);
        pair[1] = moved;
        if (moved < 0) {
            close(pair[0]);
            error = bridgeTexts::noProcess.str();
            return std::nullopt;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], controlFd);
    // Everything above the control socket is closed in the child, so descriptors opened elsewhere
    // in Tessiro do not leak into it. The shared memory is not lost by this: it travels with the
    // load message.
    posix_spawn_file_actions_addclosefrom_np(&actions, controlFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group: Ctrl-C in Tessiro's terminal is Tessiro's to handle, not the
    // bridge's to die of.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    char* argv[] = {const_cast<char*>(launch_.bridgePath.c_str()), nullptr};
    Process process;
    int spawned =
        posix_spawn(&process.pid, launch_.bridgePath.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Tessiro must not keep the child's end open: the socket would then never report a hang-up
    // when the bridge goes away.
    close(pair[1]);
    if (spawned != 0) {
        close(pair[0]);
        error = bridgeTexts::noProcess.str();
        return std::nullopt;
    }
    process.control = pair[0];
    process.pidfd = openPidfd(process.pid);

    PayloadWriter writer;
    writer.f64(launch_.sampleRate);
    writer.u32(launch_.lv2Path ? 1 : 0);
    writer.text(launch_.lv2Path.value_or(""));
    writer.text(launch_.pluginUri);
    writer.text(launch_.filesFolder);
    writer.text(launch_.dataFolder);
    // Read from the atomic rather than from launch_, so a restarted bridge gets the size set since
    // the first launch.
    writer.u32(nominalFrames_.load(std::memory_order_acquire));
    Message answer;
    bool answered = sendMessage(process.control, {MessageType::load, writer.take()}, memoryFd_) &&
                    receiveMessage(process.control, answer, loadTimeoutMs) &&
                    answer.type == MessageType::loaded;
    PayloadReader reader(answer.payload);
    auto ok = answered ? reader.u32() : std::nullopt;
    auto busses = reader.u32();
    auto text = reader.text();
    // Loaded means a flag of 1 and at most one output bus. On a refusal the bridge's own text, if
    // it sent one, is preferred to the general message.
    if (!ok || !busses || !text || *ok != 1 || *busses > 1) {
        endProcess(process, false);
        error = text && !text->empty() ? *text : pluginTexts::couldNotLoad.str();
        return std::nullopt;
    }
    outputBusCount_ = static_cast<int>(*busses);

    writer.u32(maxFrames_.load(std::memory_order_acquire));
    // The frame limit is sent without waiting for an answer; the state below is waited for, so the
    // sound is in place before the process goes live.
    bool ready = sendMessage(process.control, {MessageType::maxFrames, writer.take()});
    if (ready && state) {
        auto bytes = encodeBinaryPlist(*state);
        // A state that cannot be encoded does not stop the launch: the plug-in then starts with
        // its own initial sound.
        if (bytes) {
            writer.bytes(bytes->data(), bytes->size());
            ready = sendMessage(process.control, {MessageType::setState, writer.take()}) &&
                    receiveMessage(process.control, answer, answerTimeoutMs) &&
                    answer.type == MessageType::stateSet;
        }
    }
    if (!ready) {
        endProcess(process, false);
        error = pluginTexts::couldNotLoad.str();
        return std::nullopt;
    }
    return process;
}

// Ends the process, closes its descriptors and clears the record, so the old numbers are not used
// again. For process_ the caller holds controlMutex_, since another thread could be using the
// socket. With askFirst the bridge gets quitTimeoutMs to leave by itself before it is killed; a
// bridge that has failed is not asked.
void BridgeInstance::endProcess(Process& process, bool askFirst) {
    if (process.pid > 0) {
        if (askFirst) sendMessage(process.control, {MessageType::quit, {}});
        if (!askFirst || !reap(process.pid, process.pidfd, quitTimeoutMs, nullptr)) {
            kill(process.pid, SIGKILL);
            reap(process.pid, process.pidfd, 5000, nullptr);
        }
    }
    if (process.control >= 0) close(process.control);
    if (process.pidfd >= 0) close(process.pidfd);
    process = {};
}

// The order matters. The editor refers to this object and goes first. stopping_ is set before the
// joins, or the monitor would never return. Both threads are finished before the process is ended
// and the block unmapped, as both use them. A restart under way is waited for, and ends its new
// process itself when it sees stopping_.
BridgeInstance::~BridgeInstance() {
    editor_.reset();
    stopping_.store(true);
    if (restarter_.joinable()) restarter_.join();
    if (monitor_.joinable()) monitor_.join();
    {
        std::lock_guard guard(controlMutex_);
        endProcess(process_, true);
    }
    munmap(block_, sizeof(SharedBlock));
    close(memoryFd_);
}

pid_t BridgeInstance::processId() const {
    std::lock_guard guard(controlMutex_);
    return process_.pid;
}

void BridgeInstance::setDeadlineShare(double share) {
    deadlineShare_.store(std::max(share, 0.0), std::memory_order_release);
}

// Sends one request and waits for its answer under a single lock, so two threads cannot receive
// each other's answers. `answer` is changed only on success. With no live process it returns false
// without raising garbage_.
bool BridgeInstance::ask(const Message& request, MessageType answerType, Bytes& answer,
                         int timeoutMs) {
    std::lock_guard guard(controlMutex_);
    if (!live_.load() || process_.control < 0) return false;
    Message reply;
    if (sendMessage(process_.control, request) &&
        receiveMessage(process_.control, reply, timeoutMs) && reply.type == answerType) {
        answer = std::move(reply.payload);
        return true;
    }
    // Silent, gone or out of step: the monitor ends it and says so.
    garbage_.store(true);
    return false;
}

void BridgeInstance::setMaximumFramesToRender(std::uint32_t frames) {
    // The shared block holds blockFrames frames per channel, so no larger limit may reach the
    // bridge.
    frames = std::clamp<std::uint32_t>(frames, 1, blockFrames);
    // Stored before the check for a live process: launchProcess() reads it for the next bridge.
    maxFrames_.store(frames, std::memory_order_release);
    std::lock_guard guard(controlMutex_);
    if (!live_.load() || process_.control < 0) return;
    PayloadWriter writer;
    writer.u32(frames);
    if (!sendMessage(process_.control, {MessageType::maxFrames, writer.take()})) {
        garbage_.store(true);
    }
}

bool BridgeInstance::setOutputFormat(double sampleRate, int channels) {
    PayloadWriter writer;
    writer.f64(sampleRate);
    // A negative channel count becomes 0 instead of wrapping round to a huge unsigned number.
    writer.u32(static_cast<std::uint32_t>(std::max(channels, 0)));
    Bytes answer;
    if (!ask({MessageType::setFormat, writer.take()}, MessageType::formatSet, answer,
             answerTimeoutMs)) {
        // With no answer, just the format the bridge was launched for is accepted: the launch rate
        // in stereo, which is what the block's two channels carry.
        return sampleRate == launch_.sampleRate && channels == 2;
    }
    PayloadReader reader(answer);
    auto accepted = reader.u32();
    return accepted && *accepted == 1;
}

void BridgeInstance::rememberState(const PlistDictionary& state) {
    std::lock_guard guard(stateMutex_);
    lastState_ = state;
    // The bridge had them all when it gave this sound; a sound given replaces them.
    unsavedControls_.clear();
    unsavedFiles_.clear();
}

// The caller holds controlMutex_, which guards the socket and editSequence_. stateMutex_ is taken
// inside it, and taking the two the other way round elsewhere could deadlock. The maps keep the
// last value per port or file: a control moved to 0.2, 0.5 and 0.9 is replayed once, as 0.9.
void BridgeInstance::replayUnsavedEdits() {
    std::lock_guard guard(stateMutex_);
    for (const auto& [index, value] : unsavedControls_)
        sendToBridge(process_.control, controlMessage(++editSequence_, index, value));
    for (const auto& [uri, path] : unsavedFiles_) {
        PayloadWriter writer;
        writer.text(uri);
        writer.text(path);
        sendToBridge(process_.control, {MessageType::setFile, writer.take()});
    }
}

// The caller holds controlMutex_. A failed send is not returned to it; garbage_ leads the monitor
// to end the process.
void BridgeInstance::sendToBridge(int control, const Message& message) {
    if (!sendMessage(control, message)) garbage_.store(true);
}

Message BridgeInstance::controlMessage(std::uint32_t sequence, std::uint32_t index,
                                       float value) const {
    PayloadWriter writer;
    writer.u32(sequence);
    writer.u32(index);
    // Widening a float to a double is exact, so the value is not altered on the way.
    writer.f64(value);
    return {MessageType::setControl, writer.take()};
}

void BridgeInstance::setNominalFramesToRender(std::uint32_t frames) {
    frames = std::clamp<std::uint32_t>(frames, 1, maximumFramesToRender);
    nominalFrames_.store(frames, std::memory_order_release);
    std::lock_guard guard(controlMutex_);
    if (!live_.load() || process_.control < 0) return;
    PayloadWriter writer;
    writer.u32(frames);
    sendToBridge(process_.control, {MessageType::nominalFrames, writer.take()});
}

PluginEditor* BridgeInstance::editor() {
    // Built at the first call. If creation gives null, the next call tries again.
    if (!editor_ && launch_.world)
        editor_ = BridgeEditor::create(*this, launch_.world, launch_.pluginUri);
    return editor_.get();
}

// The edit is noted before it is sent, so one made between two processes, or lost with a dying
// one, is replayed by restart(). The number returned can be compared with editsTaken() to see
// whether the bridge has taken the change in; it is used up even when nothing could be sent.
std::uint32_t BridgeInstance::sendControl(std::uint32_t index, float value) {
    ++soundEdits_;
    {
        std::lock_guard guard(stateMutex_);
        unsavedControls_[index] = value;
    }
    std::lock_guard guard(controlMutex_);
    // Numbered under the lock: the bridge sees them in the order of their numbers.
    const std::uint32_t sequence = ++editSequence_;
    if (live_.load() && process_.control >= 0) {
        sendToBridge(process_.control, controlMessage(sequence, index, value));
    }
    return sequence;
}

// Noted first and replayed like a control change, but without a sequence number, so editsTaken()
// says nothing about it.
void BridgeInstance::sendFile(const std::string& uri, const std::string& path) {
    ++soundEdits_;
    {
        std::lock_guard guard(stateMutex_);
        unsavedFiles_[uri] = path;
    }
    std::lock_guard guard(controlMutex_);
    if (!live_.load() || process_.control < 0) return;
    PayloadWriter writer;
    writer.text(uri);
    writer.text(path);
    sendToBridge(process_.control, {MessageType::setFile, writer.take()});
}

// Returns the bytes as they came; BridgeEditor::readFiles checks them. Absent means no usable
// answer, which differs from an answer with an empty payload.
std::optional<Bytes> BridgeInstance::askFiles() {
    Bytes answer;
    if (!ask({MessageType::getFiles, {}}, MessageType::files, answer, answerTimeoutMs)) {
        return std::nullopt;
    }
    return answer;
}

std::optional<Bytes> BridgeInstance::askSavePreset(const std::string& name,
                                                   const std::string& folder) {
    PayloadWriter writer;
    writer.text(name);
    writer.text(folder);
    Bytes answer;
    if (!ask({MessageType::savePreset, writer.take()}, MessageType::presetSaved, answer,
             answerTimeoutMs)) {
        return std::nullopt;
    }
    return answer;
}

std::optional<float> BridgeInstance::publishedValue(std::uint32_t index) const {
    // Until the bridge has published once, the array holds just its initial values, which must not
    // pass for the plug-in's own.
    if (index >= maxControlPorts || block_->valuesPublished.load(std::memory_order_acquire) == 0) {
        return std::nullopt;
    }
    // Relaxed is enough for a single value, but two ports read one after the other may come from
    // different cycles.
    return block_->controls[index].load(std::memory_order_relaxed);
}

std::uint32_t BridgeInstance::editsTaken() const {
    return block_->editsTaken.load(std::memory_order_acquire);
}

std::uint32_t BridgeInstance::filesReported() const {
    return block_->filesReported.load(std::memory_order_acquire);
}

std::optional<PlistDictionary> BridgeInstance::fullState() {
    return askState({});
}

std::optional<PlistDictionary> BridgeInstance::fullStateWithFiles(const StateFilesFolder& files) {
    PayloadWriter writer;
    writer.text(files.folder);
    writer.u32(files.gather ? 1 : 0);
    return askState(writer.take());
}

// There are three outcomes: a fresh state, which is also remembered for a restart; nothing, when
// the bridge says there is none; and the last remembered state, when no usable answer came.
std::optional<PlistDictionary> BridgeInstance::askState(Bytes request) {
    Bytes answer;
    if (ask({MessageType::getState, std::move(request)}, MessageType::state, answer,
            answerTimeoutMs)) {
        PayloadReader reader(answer);
        auto present = reader.u32();
        auto bytes = reader.bytes();
        std::optional<PlistDictionary> state;
        if (present && *present == 1 && bytes) state = decodePlistDictionary(*bytes);
        if (state) {
            rememberState(*state);
            return state;
        }
        // A flag of 0 is a proper answer. The remembered state is not offered in its place, and
        // the bridge is not marked as failed.
        if (present && *present == 0 && reader.ok()) return std::nullopt;
        garbage_.store(true);
    }
    // A bridge between lives still has the sound it was last known to have.
    std::lock_guard guard(stateMutex_);
    return lastState_;
}

void BridgeInstance::setFullState(const PlistDictionary& state) {
    // Remembered before it is sent, so a bridge that dies on the way is followed by one that
    // starts with this sound. It also drops the noted edits, which would otherwise be replayed
    // over it.
    rememberState(state);
    auto bytes = encodeBinaryPlist(state);
    if (!bytes) return;
    PayloadWriter writer;
    writer.bytes(bytes->data(), bytes->size());
    Bytes answer;
    // The result can be ignored: a bridge that fails to answer is marked by ask(), and a restart
    // brings the state back.
    ask({MessageType::setState, writer.take()}, MessageType::stateSet, answer, answerTimeoutMs);
}

void BridgeInstance::reset() {
    Bytes answer;
    ask({MessageType::reset, {}}, MessageType::resetDone, answer, answerTimeoutMs);
}

std::optional<std::uint64_t> BridgeInstance::processMemory() {
    Bytes answer;
    if (!ask({MessageType::getMemory, {}}, MessageType::memory, answer, answerTimeoutMs)) {
        return std::nullopt;
    }
    PayloadReader reader(answer);
    auto known = reader.u32();
    auto bytes = reader.f64();
    if (!known || !bytes || *known > 1) {
        garbage_.store(true);
        return std::nullopt;
    }
    // The bridge's figure is held against the machine's physical memory: 4194304 pages of 4096
    // bytes make 17179869184, so a claim of 2e10 is dropped. If the size is unknown, 2^48 bytes is
    // the bound. The negated comparison below also refuses NaN, which could not be converted to an
    // integer.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    const double machine = pages > 0 && page > 0 ? double(pages) * double(page) : 0x1p48;
    if (*known == 0 || !(*bytes >= 0) || *bytes > machine) return std::nullopt;
    return std::uint64_t(*bytes);
}

void BridgeInstance::setFailureHandler(FailureHandler handler) {
    // failed() calls the handler under this same lock. Once this returns, the old handler is no
    // longer running; a handler that called this method itself would deadlock.
    std::lock_guard guard(handlerMutex_);
    failureHandler_ = std::move(handler);
}

void BridgeInstance::monitorLoop() {
    while (!stopping_.load()) {
        pid_t pid;
        int pidfd, control;
        {
            // Copied so that polling does not hold up control calls. The numbers stay valid
            // outside the lock because a live process is ended by failed(), on this thread, or by
            // the destructor after joining it.
            std::lock_guard guard(controlMutex_);
            pid = process_.pid;
            pidfd = process_.pidfd;
            control = process_.control;
        }
        if (pid <= 0 || !live_.load()) {
            usleep(monitorIntervalMs * 1000);
            continue;
        }
        // Asks for hang-up alone, not for readable data: answers on the socket belong to ask(),
        // and must not wake this loop.
        pollfd entries[2] = {{control, POLLRDHUP, 0}, {pidfd, POLLIN, 0}};
        poll(entries, pidfd >= 0 ? 2 : 1, monitorIntervalMs);
        if (stopping_.load()) return;

        int status = 0;
        bool hungUp = entries[0].revents & (POLLRDHUP | POLLHUP | POLLERR);
        // A process that died closed its socket too: its end status says more.
        bool ended =
            waitpid(pid, &status, WNOHANG) == pid || (hungUp && reap(pid, pidfd, 500, &status));
        std::string reason;
        if (ended) {
            reason = describeEnd(status);
        } else if (hungUp) {
            reason = "zamknął połączenie";
        } else if (garbage_.load()) {
            reason = "nie odpowiada albo przysłał błędne dane";
        } else if (lateFramesInARow_.load(std::memory_order_acquire) >=
                   static_cast<std::uint64_t>(hangSeconds * launch_.sampleRate)) {
            // Counted in frames of late audio, not by the clock: 2 s at 48000 Hz are 96000 frames,
            // or 200 cycles of 480 in a row. One cycle answered in time starts the count again,
            // and a host that does not render adds nothing.
            reason = "nie odpowiada od 2 s";
        } else {
            continue;
        }
        failed(std::move(reason));
    }
}

// Runs on the monitor thread. live_ falls first, so that the render thread, once woken, sees it
// and no new request starts. The handler is called after the process is gone and controlMutex_ is
// free, so it may call restart().
void BridgeInstance::failed(std::string reason) {
    live_.store(false);
    futexWake(block_->done); // a render() waiting for the dead bridge gives up now
    {
        std::lock_guard guard(controlMutex_);
        endProcess(process_, false);
    }
    std::lock_guard guard(handlerMutex_);
    if (failureHandler_) failureHandler_(std::move(reason));
}

// Call it while no process is live, as after failed(); otherwise process_ would be overwritten
// without being ended. It returns without waiting for the launch, though it first waits for an
// earlier restart. `done` runs on the restart thread and must not call restart(), which would make
// that thread join itself.
void BridgeInstance::restart(std::function<void(bool ok)> done) {
    if (restarter_.joinable()) restarter_.join();
    restarter_ = std::thread([this, done = std::move(done)] {
        // The render thread finishes the cycle it may be in; it starts none while not live.
        for (int i = 0; inside_.load() && i < 100000; ++i)
            std::this_thread::yield();
        std::optional<PlistDictionary> state;
        {
            std::lock_guard guard(stateMutex_);
            state = lastState_;
        }
        // The new bridge starts from the last cycle asked for, as if it had answered it: the
        // cycle the old one died in (and the note that killed it) is not played again.
        block_->midiCount = 0;
        // With request at 41 and done stuck at 40, done becomes 41. That equals sequence_, so the
        // next beginRender() sends cycle 42 instead of waiting for an answer that cannot come.
        block_->done.store(block_->request.load(std::memory_order_acquire),
                           std::memory_order_release);
        std::string error;
        auto process = launchProcess(state, error);
        if (!process || stopping_.load()) {
            if (process) endProcess(*process, true);
            done(false);
            return;
        }
        // Cleared before live_ goes up, or the monitor would end the new process for what the old
        // one did.
        garbage_.store(false);
        lateFramesInARow_.store(0, std::memory_order_release);
        {
            std::lock_guard guard(controlMutex_);
            process_ = *process;
            // Replayed before live_ is set and under the same lock, so a new edit cannot get ahead
            // of older ones and then be overwritten by them.
            replayUnsavedEdits();
            live_.store(true);
        }
        done(true);
    });
}

// Stages an event for the next cycle sent. Empty or oversized events, and those beyond
// maxMidiEvents, are dropped, as there is no room to grow on the render thread. stagedCount_ has
// no lock, so this belongs on the thread that renders.
void BridgeInstance::receiveMidi(std::uint32_t frame, const std::uint8_t* bytes,
                                 std::size_t length) noexcept {
    if (!bytes || length == 0 || length > maxMidiBytes || stagedCount_ >= maxMidiEvents) return;
    MidiEvent& event = staged_[stagedCount_++];
    event.frame = frame;
    event.size = static_cast<std::uint32_t>(length);
    std::memcpy(event.bytes, bytes, length);
}

// Optional for the host: awaitRendered() calls it if it was not called. Calling it early lets the
// bridge work while the host does other things.
void BridgeInstance::beginRender(std::uint32_t frames) noexcept {
    // Raised before live_ is read. restart() looks at it after live_ has fallen, so a cycle either
    // sees that the bridge is gone or is seen by restart().
    inside_.store(true);
    begun_ = true;
    sentFrames_ = 0;
    if (!live_.load()) {
        stagedCount_ = 0; // notes for a bridge that is gone would sound late, out of place
        return;
    }
    // sentFrames_ stays 0, so the render call that follows gives silence; staged events are kept.
    if (frames == 0 || frames > blockFrames) return;
    // One cycle at a time may be in the block, since its buffers are reused. If this cycle of 512
    // frames is skipped, an event staged for frame 700 moves to 188 of the next, and one for frame
    // 100 moves to 0.
    if (block_->done.load(std::memory_order_acquire) != sequence_) {
        // Still on an earlier cycle: this one stays silent, its events wait for the next.
        for (std::uint32_t i = 0; i < stagedCount_; ++i)
            staged_[i].frame = staged_[i].frame > frames ? staged_[i].frame - frames : 0;
        return;
    }
    sendCycle(frames);
}

void BridgeInstance::sendCycle(std::uint32_t frames) noexcept {
    if (!priorityKnown_) {
        // Taken here because it has to be the render thread's own priority; one lookup is enough,
        // as the value stays in the block.
        block_->renderPriority = realtimePriorityOfThisThread();
        priorityKnown_ = true;
    }
    block_->frames = frames;
    block_->midiCount = stagedCount_;
    std::copy_n(staged_.begin(), stagedCount_, block_->midi);
    stagedCount_ = 0;
    sentFrames_ = frames;
    // The deadline is a share of the cycle's playing time: 0.5 of 480 frames at 48000 Hz is 5 ms.
    // It runs from sending, so what the host does before it waits counts against it.
    double seconds = deadlineShare_.load(std::memory_order_acquire) * frames / launch_.sampleRate;
    deadlineNs_ = monotonicNs() + static_cast<std::int64_t>(seconds * 1e9);
    // Stored last and with release order, so a bridge that sees the new number also sees the
    // frames and MIDI written above.
    block_->request.store(++sequence_, std::memory_order_release);
    futexWake(block_->request);
}

// True when the bridge has finished the cycle just sent. It gives up at the deadline or when the
// bridge is no longer live, so the caller can play silence.
bool BridgeInstance::awaitCycle() noexcept {
    // A bridge answers within microseconds; waking from a futex costs as much again, so the
    // render thread, which has nothing else to do meanwhile, looks a little before it sleeps.
    const std::int64_t spinUntil = std::min(deadlineNs_, monotonicNs() + spinNs);
    do {
        if (block_->done.load(std::memory_order_acquire) == sequence_) return true;
        for (int i = 0; i < 32; ++i)
            cpuRelax();
    } while (monotonicNs() < spinUntil);
    for (;;) {
        // Raised before done is read again, so an answer arriving in between is either seen here
        // or comes from a bridge that can see the flag. The futex wait sleeps only while done
        // still holds the value just read.
        block_->hostWaiting.store(1);
        std::uint32_t done = block_->done.load();
        if (done == sequence_) break;
        if (!live_.load()) break;
        std::int64_t left = deadlineNs_ - monotonicNs();
        if (left <= 0) break;
        futexWait(block_->done, done, left);
    }
    block_->hostWaiting.store(0, std::memory_order_relaxed);
    // Read once more, so an answer that came in right at the deadline still counts.
    return block_->done.load(std::memory_order_acquire) == sequence_;
}

void BridgeInstance::render(std::uint32_t frames, float* left, float* right) noexcept {
    // True only if `frames` equals the number sent, which is at most blockFrames, so the copies
    // stay inside the block.
    if (awaitRendered(frames)) {
        std::copy_n(block_->left, frames, left);
        std::copy_n(block_->right, frames, right);
    } else {
        std::fill_n(left, frames, 0.f);
        std::fill_n(right, frames, 0.f);
    }
}

// The bridge writes the shared block only after the next request, which this thread sends: what
// it rendered stays put until then. Its values are still unchecked, as after a copy.
BridgeInstance::RenderedBlock BridgeInstance::renderInPlace(std::uint32_t frames, float* left,
                                                            float* right) noexcept {
    // On success `left` and `right` are left untouched: the caller has to read through the
    // pointers returned, and be done with them before the next cycle is sent.
    if (awaitRendered(frames)) return {block_->left, block_->right};
    std::fill_n(left, frames, 0.f);
    std::fill_n(right, frames, 0.f);
    return {left, right};
}

// Closes the cycle for both render calls and keeps the count of late frames.
bool BridgeInstance::awaitRendered(std::uint32_t frames) noexcept {
    if (!begun_) beginRender(frames);
    begun_ = false;
    // A cycle that was not sent, or was begun with another length, fails without waiting:
    // beginning 512 frames and rendering 256 gives silence.
    bool ok = sentFrames_ != 0 && sentFrames_ == frames && awaitCycle();
    // What the bridge says it rendered is checked before its audio is read.
    if (ok && block_->renderedFrames != frames) {
        garbage_.store(true);
        ok = false;
    }
    if (ok) {
        lateFramesInARow_.store(0, std::memory_order_release);
    } else if (live_.load()) {
        // Counted only while live: silence between two processes is expected and must not make the
        // next one look hung.
        lateCycles_.fetch_add(1, std::memory_order_acq_rel);
        lateFramesInARow_.fetch_add(frames, std::memory_order_acq_rel);
    }
    sentFrames_ = 0;
    inside_.store(false);
    return ok;
}

} // namespace tessiro
