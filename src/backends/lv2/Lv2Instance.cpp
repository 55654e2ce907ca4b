/*
 * Runs one LV2 plug-in: loads it, renders its audio, and saves and restores its sound. Control
 * changes go from setControlValue() through a queue into portValues_, the floats the plug-in's
 * ports point at, while controlMirror_ holds what was last asked for. Each render enters gate_,
 * applies queued changes and runs the plug-in in pieces; a restore that cannot share the plug-in
 * closes the gate first and the render gives silence. States pass through lilv under the world's
 * lock, which the methods ending in Locked expect to be held already.
 */
#include "backends/lv2/Lv2Instance.h"

#include "backends/lv2/Lv2Editor.h"
#include "backends/lv2/Lv2Library.h"
#include "backends/lv2/Lv2Patch.h"
#include "backends/lv2/Lv2Quirks.h"
#include "backends/lv2/Lv2StateFiles.h"
#include "backends/lv2/Lv2Texts.h"
#include "backends/lv2/Lv2World.h"
#include "backends/lv2/StateText.h"
#include "backends/lv2/UridMap.h"
#include "platform/PluginTexts.h"
#include "util/Diagnostics.h"
#include "util/Fnv1a.h"
#include "util/Lang.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

namespace tessiro {

namespace {

// The subject lilv names the state by in its text.
constexpr const char* stateSubject = "urn:tessiro:state";
// What lilv writes into a folder it saves a state in, besides the links.
constexpr const char* savedStateName = ".tessiro-state.ttl";
constexpr const char* manifestName = "manifest.ttl";

// lilv names a file it links in by the file's own name and then writes its manifest and the
// state beside the links: a file of the state under one of those names would be written
// through its link.
bool linksSafely(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::error_code missing;
        // Links are resolved first because the real file's name counts: a link called kit.ttl may
        // lead to a manifest.ttl. When resolving fails, the path is empty and matches neither
        // name.
        const auto real = std::filesystem::weakly_canonical(path, missing).filename();
        if (real == savedStateName || real == manifestName) return false;
    }
    return true;
}

// An empty name counts as missing, so the fallback is shown instead of a blank.
std::string text(const LilvNode* node, const std::string& fallback) {
    const char* value = node ? lilv_node_as_string(node) : nullptr;
    return value && *value ? value : fallback;
}

// The name depends on the URI alone, so instances of the same plug-in share the folder. A hash of
// 0x1A2B gives "00001A2B".
std::filesystem::path filesFolder(const Lv2World& world, const std::string& pluginUri) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(fnv1a32(pluginUri)));
    return world.filesFolder() / hex;
}

// Empty for a null node or a URI that is no local file; create() refuses to load on either.
std::string localPath(const LilvNode* uri) {
    char* path = uri ? lilv_file_uri_parse(lilv_node_as_uri(uri), nullptr) : nullptr;
    std::string result = path ? path : "";
    lilv_free(path);
    return result;
}

// A NaN bound means the port states none: 5 with no minimum and a maximum of 1 gives 1. A NaN
// value would pass through unchanged, so callers rule it out first.
float clampToRange(float value, float minimum, float maximum) {
    if (!std::isnan(minimum)) value = std::max(value, minimum);
    if (!std::isnan(maximum)) value = std::min(value, maximum);
    return value;
}

} // namespace

// Only stores what it is given; the object is usable once create() has finished. worker_ is built
// from name_, so name_ has to be declared before it in the class.
Lv2Instance::Lv2Instance(std::shared_ptr<Lv2World> world, const LilvPlugin* plugin, std::string uri,
                         std::string name, double sampleRate)
    : world_(std::move(world)), plugin_(plugin), uri_(std::move(uri)), name_(std::move(name)),
      sampleRate_(sampleRate), worker_(name_) {}

// Works in two stages: the checks and the port buffers under the world's lock, then the plug-in's
// own code without it. The ports are connected and the worker started before activation, so the
// first run() finds everything in place.
std::unique_ptr<Lv2Instance> Lv2Instance::create(std::shared_ptr<Lv2World> world,
                                                 const std::string& pluginUri, double sampleRate,
                                                 std::string& error, std::uint32_t nominalFrames) {
    // Declared before the lock: a half-built instance is freed once the lock is given back,
    // since its destructor takes the lock itself.
    std::unique_ptr<Lv2Instance> self;
    std::string libraryPath;
    std::string bundlePath;
    {
        // What the world knows of the plug-in is read here; its own code runs after.
        std::lock_guard lock(world->mutex());
        LilvNode* uriNode = lilv_new_uri(world->world(), pluginUri.c_str());
        const LilvPlugin* plugin =
            lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world->world()), uriNode);
        // The plug-in found belongs to the world, not to this node, so the node can go at once.
        lilv_node_free(uriNode);
        if (!plugin) {
            error = pluginTexts::pluginNotAvailable.str();
            return nullptr;
        }
        if (auto missing = Lv2Features::firstMissing(*world, plugin)) {
            error = Lv2Features::missingText(*missing);
            return nullptr;
        }
        libraryPath = localPath(lilv_plugin_get_library_uri(plugin));
        bundlePath = localPath(lilv_plugin_get_bundle_uri(plugin));
        // Written as a negation so that a NaN rate is refused along with zero and negative ones.
        if (!(sampleRate > 0) || libraryPath.empty() || bundlePath.empty()) {
            error = pluginTexts::couldNotLoad.str();
            return nullptr;
        }
        // The plug-in is given its bundle as a folder, with the separator at its end.
        if (bundlePath.back() != '/') bundlePath += '/';

        LilvNode* nameNode = lilv_plugin_get_name(plugin);
        std::string name = text(nameNode, pluginUri);
        lilv_node_free(nameNode);

        self.reset(new Lv2Instance(world, plugin, pluginUri, std::move(name), sampleRate));
        // A plug-in declares this when its restore may run at the same time as run(). Otherwise a
        // restore needs the plug-in to itself.
        LilvNode* safeRestore = lilv_new_uri(world->world(), LV2_STATE__threadSafeRestore);
        self->safeRestore_ = lilv_plugin_has_feature(plugin, safeRestore);
        lilv_node_free(safeRestore);
        self->madeFiles_ = filesFolder(*world, pluginUri);
        // The nominal length is kept between 1 and blockFrames because blockFrames is what the
        // plug-in is told as its maximum: a request of 0 becomes 1.
        self->features_ = std::make_unique<Lv2Features>(
            Lv2Features::Block{sampleRate, blockFrames, sequenceBytes,
                               std::clamp<std::uint32_t>(nominalFrames, 1, blockFrames)},
            self->worker_, self->madeFiles_);
        if (!self->describePorts(error)) return nullptr;
    }

    // The plug-in's own code, which may take long (samples read, tables built), holds no lock
    // that a playing slot's sound change or another instance needs.
    const LV2_Feature* const* features = self->features_->forInstantiation();
    self->library_ = Lv2Library::open(libraryPath, bundlePath, pluginUri, features, error);
    if (!self->library_) return nullptr;
    const LV2_Descriptor& descriptor = self->library_->descriptor();
    // Called through the descriptor because lilv_plugin_instantiate() would read the plug-in's
    // data from the world, and the lock is no longer held.
    LV2_Handle handle =
        descriptor.instantiate(&descriptor, sampleRate, bundlePath.c_str(), features);
    if (!handle) {
        error = pluginTexts::couldNotLoad.str();
        return nullptr;
    }
    // lilv's instance calls (and its state calls) read only the descriptor and the handle.
    self->lilvInstance_ = LilvInstance{&descriptor, handle, nullptr};
    self->instance_ = &self->lilvInstance_;
    // A null buffer here belongs to an optional port of a type that describePorts() does not know;
    // such a port may be connected to null.
    for (std::uint32_t i = 0; i < self->portBuffers_.size(); ++i)
        lilv_instance_connect_port(self->instance_, i, self->portBuffers_[i]);

    auto* work = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(self->instance_, LV2_WORKER__interface));
    // Set before the worker starts, so that its first job already runs under the rule.
    if (lv2Quirks::keepsWorkApartFromRun(pluginUri))
        self->worker_.keepWorkApartFromRun(self->gate_);
    self->worker_.start(work, lilv_instance_get_handle(self->instance_));
    // What lilv asks of a state: without it, the state is the control values alone.
    self->keepsOwnState_ =
        lilv_instance_get_extension_data(self->instance_, LV2_STATE__interface) != nullptr;
    lilv_instance_activate(self->instance_);
    // Tells the destructor and reset() that a deactivation is due.
    self->active_ = true;
    return self;
}

// Chooses a buffer for each port by its type and records what the other methods look up later. The
// caller holds the world's lock. Nothing is connected yet: create() does that from portBuffers_
// once the plug-in exists. Returns false, with `error` set, on a port that needs a connection this
// host cannot give.
bool Lv2Instance::describePorts(std::string& error) {
    const Lv2World::Nodes& nodes = world_->nodes();
    UridMap& urids = UridMap::shared();
    const LV2_URID sequenceType = urids.map(LV2_ATOM__Sequence);
    const LV2_URID chunkType = urids.map(LV2_ATOM__Chunk);
    midiEventType_ = urids.map(LV2_MIDI__MidiEvent);
    pending_ = std::make_unique<AtomSequence>(sequenceBytes, sequenceType, chunkType);

    const std::uint32_t count = lilv_plugin_get_num_ports(plugin_);
    std::vector<float> minimum(count), maximum(count), defaults(count);
    lilv_plugin_get_port_ranges_float(plugin_, minimum.data(), maximum.data(), defaults.data());
    // Sized once for good: the plug-in keeps addresses of these floats, so the vector must not
    // grow afterwards.
    portValues_.assign(count, 0.0f);
    portBuffers_.assign(count, nullptr);
    transport_ = std::make_unique<Lv2Transport>(world_->world());
    silence_.assign(blockFrames, 0.0f);
    // Reserved up front so that the addresses handed to the plug-in stay put.
    audioOutputs_.reserve(count);
    scratch_.reserve(count);
    patchParameters_ = lv2Patch::hasPatchParameters(world_->world(), plugin_);
    int messageRank = -1;
    std::vector<const LilvPort*> audioOutputPorts;

    for (std::uint32_t i = 0; i < count; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
        const bool input = lilv_port_is_a(plugin_, port, nodes.inputPort);
        const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, port));
        void* buffer = nullptr;

        if (lilv_port_is_a(plugin_, port, nodes.controlPort)) {
            float value = defaults[i];
            // Without a default the minimum is used, and without that 0. The clamp then brings it
            // into range: no default, no minimum and a maximum of -6 gives -6.
            if (std::isnan(value)) value = std::isnan(minimum[i]) ? 0.0f : minimum[i];
            value = clampToRange(value, minimum[i], maximum[i]);
            portValues_[i] = value;
            buffer = &portValues_[i];
            if (input) {
                LilvNode* nameNode = lilv_port_get_name(plugin_, port);
                controls_.push_back(
                    {i, symbol, text(nameNode, symbol), minimum[i], maximum[i], value});
                lilv_node_free(nameNode);
                // Pushed together with controls_, since a control's place in one is its place in
                // the other.
                controlMirror_.push_back(value);
                transport_->considerControlInput(plugin_, port, portValues_[i]);
            } else {
                outputControls_.push_back({i, symbol});
                // Starts as NaN so that the first ordinary value differs from it and is told after
                // the first run.
                notified_.push_back(std::nanf(""));
            }
        } else if (lilv_port_is_a(plugin_, port, nodes.audioPort)) {
            if (!input) audioOutputPorts.push_back(port);
            // Audio inputs share one silent buffer, while an output gets its own. Output ports and
            // buffers are added in the same order, which is how the routes set at the end find
            // their buffers.
            buffer = input ? silence_.data() : audioOutputs_.emplace_back(blockFrames).data();
        } else if (lilv_port_is_a(plugin_, port, nodes.cvPort)) {
            // A CV output still needs somewhere to write, though it takes no part in the mix.
            buffer = input ? silence_.data() : scratch_.emplace_back(blockFrames).data();
        } else if (lilv_port_is_a(plugin_, port, nodes.atomPort)) {
            std::size_t bytes = sequenceBytes;
            if (LilvNode* wanted = lilv_port_get(plugin_, port, nodes.minimumSize)) {
                if (lilv_node_is_int(wanted)) {
                    // The port's own minimum can only raise the size; a smaller or negative one
                    // leaves sequenceBytes.
                    bytes = std::max<std::size_t>(bytes, std::max(0, lilv_node_as_int(wanted)));
                }
                lilv_node_free(wanted);
            }
            auto sequence = std::make_unique<AtomSequence>(bytes, sequenceType, chunkType);
            buffer = sequence->data();
            if (input) {
                // The first atom input that accepts MIDI receives the notes; later ones are passed
                // over.
                if (!midiInput_ && lilv_port_supports_event(plugin_, port, nodes.midiEvent)) {
                    midiInput_ = sequence.get();
                }
                transport_->considerAtomInput(plugin_, port, *sequence);
                const int rank = Lv2Messages::inputRank(world_->world(), plugin_, port);
                // A port must rank strictly higher than the last one chosen: with ranks 1, 1 and
                // 2, setInput() is called for the first and third port, and the third remains the
                // choice.
                if (rank > messageRank) {
                    messages_.setInput(i, *sequence);
                    messageRank = rank;
                }
                atomInputs_.push_back(std::move(sequence));
            } else {
                messages_.addOutput(i, *sequence, sequenceType);
                atomOutputs_.push_back(std::move(sequence));
            }
        } else if (!lilv_port_has_property(plugin_, port, nodes.connectionOptional)) {
            error = lv2Texts::unknownPort.str() + symbol;
            return false;
        }
        portBuffers_[i] = buffer;
    }
    // An array rather than a vector, because atomics cannot be moved. It is made here since the
    // number of output controls is known only after the loop.
    outputMirror_ = std::make_unique<std::atomic<float>[]>(outputControls_.size());
    for (std::size_t k = 0; k < outputControls_.size(); ++k)
        outputMirror_[k].store(portValues_[outputControls_[k].index]);
    outputMix_.setRoutes(
        Lv2OutputMix::choose(Lv2OutputMix::describe(world_->world(), plugin_, audioOutputPorts),
                             Lv2OutputMix::mainGroupOf(world_->world(), plugin_)));
    return true;
}

// The order matters. The editor holds a reference to this instance, and the worker may call into
// the plug-in, so both end first. The plug-in's cleanup must then run while its library is still
// loaded. An instance that failed early has a null instance_ and skips the plug-in's part.
Lv2Instance::~Lv2Instance() {
    editor_.reset();
    worker_.stop();
    if (instance_) {
        if (active_) lilv_instance_deactivate(instance_);
        // Calls the plug-in's cleanup directly: lilv_instance_free() would also free the
        // LilvInstance, which is a member here.
        lilv_instance_get_descriptor(instance_)->cleanup(lilv_instance_get_handle(instance_));
    }
    library_.reset();
    // What remains holds nodes of the world.
    std::lock_guard lock(world_->mutex());
    transport_.reset();
    if (lastState_) lilv_state_free(lastState_);
    if (lastFilesState_) lilv_state_free(lastFilesState_);
}

// Deactivating and activating clears what the plug-in carries from earlier audio, such as tails,
// while the control values stay. Like activation itself, this must not overlap run().
void Lv2Instance::reset() {
    if (!instance_ || !active_) return;
    lilv_instance_deactivate(instance_);
    lilv_instance_activate(instance_);
    transport_->tellAgain();
}

void Lv2Instance::setMaximumFramesToRender(std::uint32_t frames) {
    // The plug-in was promised pieces of at most blockFrames; more is rendered in pieces.
    pieceFrames_.store(std::clamp<std::uint32_t>(frames, 1, blockFrames),
                       std::memory_order_release);
}

// The stored option changes in any case; a plug-in without the options interface simply is not
// told. The length is clamped as in create(), so 0 becomes 1.
void Lv2Instance::setNominalFramesToRender(std::uint32_t frames) {
    if (!instance_) return;
    const LV2_Options_Option* changed =
        features_->setNominalFrames(std::clamp<std::uint32_t>(frames, 1, blockFrames));
    auto* options = static_cast<const LV2_Options_Interface*>(
        lilv_instance_get_extension_data(instance_, LV2_OPTIONS__interface));
    if (options && options->set) options->set(lilv_instance_get_handle(instance_), changed);
}

int Lv2Instance::outputBusCount() const {
    return audioOutputs_.empty() ? 0 : 1;
}

// The rate was fixed at instantiation and the mix is stereo, so this merely confirms a matching
// format and changes nothing.
bool Lv2Instance::setOutputFormat(double sampleRate, int channels) {
    return sampleRate == sampleRate_ && channels == 2;
}

// The pointer returned points into controls_; callers subtract controls_.data() from it to find
// the matching place in controlMirror_.
const Lv2Instance::ControlPort* Lv2Instance::findControl(std::string_view symbol) const {
    auto found = std::find_if(controls_.begin(), controls_.end(),
                              [&](const ControlPort& port) { return port.symbol == symbol; });
    return found == controls_.end() ? nullptr : &*found;
}

// Looks up by the plug-in's port number, which differs from the place in controls_: with audio on
// ports 0 and 1 and a first input control on port 2, controlAt(2) gives controls_[0].
const Lv2Instance::ControlPort* Lv2Instance::controlAt(std::uint32_t portIndex) const {
    auto found = std::find_if(controls_.begin(), controls_.end(),
                              [&](const ControlPort& port) { return port.index == portIndex; });
    return found == controls_.end() ? nullptr : &*found;
}

// Built on first use, since its constructor takes the world's lock and asks the plug-in for its
// files.
PluginEditor* Lv2Instance::editor() {
    if (!editor_) editor_ = std::make_unique<Lv2Editor>(*this);
    return editor_.get();
}

// Read from the mirror because portValues_ is written during rendering. The value may still be in
// the queue.
std::optional<float> Lv2Instance::controlValue(std::string_view symbol) const {
    const ControlPort* port = findControl(symbol);
    if (!port) return std::nullopt;
    return controlMirror_[static_cast<std::size_t>(port - controls_.data())];
}

// Clamps, queues, then updates the mirror, in that order: 1.5 on a 0 to 1 port is queued and
// mirrored as 1. An unknown symbol, NaN or a full queue gives false and leaves the mirror and
// counters alone.
bool Lv2Instance::setControlValue(std::string_view symbol, float value) {
    const ControlPort* port = findControl(symbol);
    if (!port || std::isnan(value)) return false;
    auto control = static_cast<std::uint32_t>(port - controls_.data());
    value = clampToRange(value, port->minimum, port->maximum);
    if (!controlChanges_.try_enqueue(
            {control, value, generation_.load(std::memory_order_acquire)})) {
        return false;
    }
    controlMirror_[control] = value;
    // unchangedSince() compares this count to tell whether a captured state still holds.
    ++controlWrites_;
    ++soundEdits_;
    return true;
}

std::optional<float> Lv2Instance::outputValue(std::string_view symbol) const {
    for (std::size_t k = 0; k < outputControls_.size(); ++k) {
        if (outputControls_[k].symbol == symbol) return outputMirror_[k].load();
    }
    return std::nullopt;
}

// Inputs come first, then outputs; the index passed on is the port's, not its place in either
// list.
void Lv2Instance::visitControlValues(
    const std::function<void(std::uint32_t index, float value)>& visit) const {
    for (std::size_t k = 0; k < controls_.size(); ++k)
        visit(controls_[k].index, controlMirror_[k]);
    for (std::size_t k = 0; k < outputControls_.size(); ++k)
        visit(outputControls_[k].index, outputMirror_[k].load());
}

[[gnu::noinline]] void Lv2Instance::applyControlChanges() noexcept {
    const std::uint32_t generation = generation_.load(std::memory_order_acquire);
    ControlChange change;
    // The difference is taken as signed so that the counter may wrap: a change stamped 0xFFFFFFFF
    // against generation 0 gives -1 and is dropped. Changes come out in the order they were
    // queued, so the last one for a control wins.
    while (controlChanges_.try_dequeue(change)) {
        // Newer ones come from a restore that began after the generation was read.
        if (static_cast<std::int32_t>(change.generation - generation) >= 0) {
            portValues_[controls_[change.control].index] = change.value;
        }
    }
}

// `frame` counts from the start of the next render. Events wait in pending_ until runPiece()
// copies them to the MIDI port. The render walks pending_ directly, so this must not run alongside
// it.
void Lv2Instance::receiveMidi(std::uint32_t frame, const std::uint8_t* bytes,
                              std::size_t length) noexcept {
    if (!midiInput_ || !bytes || length == 0 || length > sequenceBytes) return;
    pending_->insert(frame, midiEventType_, bytes, static_cast<std::uint32_t>(length));
}

// Both render paths are one call each, with what they call made part of them: a cycle runs
// eight instances or more, and each call's entry and exit would cost as much as the work.
[[gnu::flatten]] void Lv2Instance::render(std::uint32_t frames, float* left,
                                          float* right) noexcept {
    renderPieces(frames, left, right);
}

// Saves a copy when it can: with `direct`, the block returned points into the plug-in's own output
// buffers, whose contents last until the next render.
[[gnu::flatten]] Lv2Instance::RenderedBlock
Lv2Instance::renderInPlace(std::uint32_t frames, float* left, float* right) noexcept {
    RenderedBlock block{left, right};
    // More than one piece rules this out, because the plug-in writes each piece to the start of
    // the same buffers: at 512 frames a piece, the second half of 1024 would overwrite the first.
    const bool direct = frames <= pieceFrames_.load(std::memory_order_acquire) &&
                        outputMix_.direct(audioOutputs_, block.left, block.right);
    // Null pointers tell the pieces to leave the mix out.
    renderPieces(frames, direct ? nullptr : left, direct ? nullptr : right);
    return block;
}

void Lv2Instance::renderPieces(std::uint32_t frames, float* left, float* right) noexcept {
    Lv2Worker::RenderScope scope;
    // The render thread does not wait for the gate. When it is refused, queued control changes and
    // pending events stay where they are for a later call.
    if (!gate_.enter()) {
        skip(0, frames, left, right);
        return;
    }
    // Applied once per call, before the first piece, so the pieces of one call start from the same
    // settings.
    if (!controlChanges_.empty()) applyControlChanges();
    transport_->beginRender(frames);
    const std::uint32_t piece = pieceFrames_.load(std::memory_order_acquire);
    deliveredUntil_ = 0;
    if (frames != 0 && frames <= piece) {
        runPiece(0, frames, left, right); // the usual cycle: one piece
    } else {
        // A call of 1200 frames with pieces of 512 runs as 512, 512 and 176. Zero frames runs
        // nothing, yet queued control changes have already been applied.
        for (std::uint32_t offset = 0; offset < frames; offset += piece) {
            const std::uint32_t length = std::min(piece, frames - offset);
            runPiece(offset, length, left, right);
        }
    }
    // Events not yet delivered wait for the next call, which starts where this one ended;
    // those of pieces the plug-in skipped come at its start.
    pending_->advance(deliveredUntil_);
    // Told once per call, after the last piece, so a value that changes between pieces is reported
    // with its final one.
    if (!outputControls_.empty()) notifyOutputControls();
    gate_.leave();
}

[[gnu::noinline]] void Lv2Instance::skip(std::uint32_t offset, std::uint32_t frames, float* left,
                                         float* right) noexcept {
    // Another thread has the plug-in: silence, and what it was to be told waits. A block read
    // where the plug-in renders it is silenced there (nothing but run() writes those buffers).
    const std::size_t bytes = std::size_t{frames} * sizeof(float);
    // Null means renderInPlace() chose the direct way, which it does only for a length that fits
    // one piece, so the clearing stays within the plug-in's buffers.
    if (left) {
        std::memset(left + offset, 0, bytes);
        std::memset(right + offset, 0, bytes);
    } else {
        for (auto& output : audioOutputs_)
            std::memset(output.data() + offset, 0, bytes);
    }
    transport_->tellAgain();
}

// Compares the ports after the run with what was last told and queues only the differences.
[[gnu::noinline]] void Lv2Instance::notifyOutputControls() noexcept {
    for (std::size_t i = 0; i < outputControls_.size(); ++i) {
        const float value = portValues_[outputControls_[i].index];
        // Compared as bits: a NaN the plug-in writes is told once, not every cycle.
        if (std::memcmp(&value, &notified_[i], sizeof value) == 0) continue;
        // A full queue keeps the old value as told, so the change is tried again next cycle.
        if (notifications_.try_enqueue({outputControls_[i].index, value})) notified_[i] = value;
    }
}

// Runs the plug-in once for up to one piece. The inputs are emptied and filled, the outputs given
// their room, and finished work handed in before run(); messages, output values and audio are
// taken out after it. `offset` places the piece within the call, for event times and for the mix.
void Lv2Instance::runPiece(std::uint32_t offset, std::uint32_t frames, float* left,
                           float* right) noexcept {
    // Work scheduled in an earlier piece of a plug-in kept apart from it (the first piece
    // comes right after the gate's own look).
    if (offset != 0 && gate_.isClosed()) {
        skip(offset, frames, left, right);
        return;
    }
    // Emptied first, or the previous piece's events would reach the plug-in again.
    for (auto& input : atomInputs_)
        input->clear();
    transport_->deliver(offset);
    messages_.deliver();
    if (midiInput_ && pending_->hasEvents()) {
        const std::int64_t begin = offset;
        const std::int64_t end = begin + frames;
        // Times change from the call's start to the piece's: in a piece covering frames 512 to
        // 1023, an event at 600 goes in at 88. If that piece was skipped, the one starting at 1024
        // delivers it at 0. The break relies on pending_ being in time order.
        LV2_ATOM_SEQUENCE_FOREACH(pending_->sequence(), event) {
            const std::int64_t at = event->time.frames;
            if (at < deliveredUntil_) continue;
            if (at >= end) break;
            midiInput_->insert(std::max<std::int64_t>(at - begin, 0), event->body.type,
                               LV2_ATOM_BODY_CONST(&event->body), event->body.size);
        }
    }
    // Set once the events are copied, and also without a MIDI input, because renderPieces() moves
    // pending_ on by it.
    deliveredUntil_ = offset + frames;
    // A plug-in reads from an output sequence's header how much room it has and then overwrites
    // it, so the header is written anew before each run.
    for (auto& output : atomOutputs_)
        output->prepareForOutput();

    // Finished work is answered on the thread that calls run(), as the worker extension asks;
    // endRun() then closes the cycle.
    worker_.deliverResponses();
    lilv_instance_run(instance_, frames);
    worker_.endRun();
    // Must come before the next piece, whose preparation of the outputs discards what the plug-in
    // wrote.
    messages_.collect();
    // Relaxed stores are enough: a reader takes each float by itself and draws no conclusion about
    // other data from it.
    std::atomic<float>* mirror = outputMirror_.get();
    for (const OutputControl& control : outputControls_)
        (mirror++)->store(portValues_[control.index], std::memory_order_relaxed);

    if (left) outputMix_.mix(audioOutputs_, offset, frames, left, right);
}

// lilv calls this for the control inputs while it captures a state. The mirror is given rather
// than portValues_, so a change still in the queue is already part of the saved sound. The pointer
// leads into controlMirror_, which outlasts the call.
const void* Lv2Instance::portValue(const char* symbol, void* handle, uint32_t* size,
                                   uint32_t* type) {
    auto* self = static_cast<Lv2Instance*>(handle);
    const ControlPort* port = self->findControl(symbol);
    if (!port) return nullptr;
    *size = sizeof(float);
    *type = UridMap::shared().map(LV2_ATOM__Float);
    return &self->controlMirror_[static_cast<std::size_t>(port - self->controls_.data())];
}

// Turns the number types a state may hold into a float: an Int of 3 gives 3.0. The size is checked
// before copying, and memcpy() spares the value from having to be aligned. A Bool atom is a 32-bit
// integer, hence the shared branch. Unknown types, wrong sizes and NaN give nothing.
std::optional<float> Lv2Instance::portNumber(const void* value, uint32_t size, uint32_t type) {
    if (!value) return std::nullopt;
    UridMap& urids = UridMap::shared();
    float number;
    if (type == urids.map(LV2_ATOM__Float) && size == sizeof(float)) {
        std::memcpy(&number, value, sizeof number);
    } else if (type == urids.map(LV2_ATOM__Double) && size == sizeof(double)) {
        double wide;
        std::memcpy(&wide, value, sizeof wide);
        number = static_cast<float>(wide);
    } else if ((type == urids.map(LV2_ATOM__Int) || type == urids.map(LV2_ATOM__Bool)) &&
               size == sizeof(std::int32_t)) {
        std::int32_t whole;
        std::memcpy(&whole, value, sizeof whole);
        number = static_cast<float>(whole);
    } else if (type == urids.map(LV2_ATOM__Long) && size == sizeof(std::int64_t)) {
        std::int64_t whole;
        std::memcpy(&whole, value, sizeof whole);
        number = static_cast<float>(whole);
    } else {
        return std::nullopt;
    }
    if (std::isnan(number)) return std::nullopt;
    return number;
}

// Writes the plug-in's port directly, past the queue, so it must not overlap a render; restore()
// picks it for plug-ins that cannot be restored while rendering. soundEdits_ is left alone, as
// applyState() counts the whole restore once.
void Lv2Instance::setPortValue(const char* symbol, void* handle, const void* value, uint32_t size,
                               uint32_t type) {
    auto* self = static_cast<Lv2Instance*>(handle);
    const ControlPort* port = self->findControl(symbol);
    auto number = portNumber(value, size, type);
    if (!port || !number) return;
    const float clamped = clampToRange(*number, port->minimum, port->maximum);
    self->portValues_[port->index] = clamped;
    self->controlMirror_[static_cast<std::size_t>(port - self->controls_.data())] = clamped;
    ++self->controlWrites_;
}

// For a restore alongside rendering: the value goes through the queue, stamped with the generation
// that restore() has just raised, so it is not dropped as an old one.
void Lv2Instance::queuePortValue(const char* symbol, void* handle, const void* value, uint32_t size,
                                 uint32_t type) {
    auto* self = static_cast<Lv2Instance*>(handle);
    if (auto number = portNumber(value, size, type)) self->setControlValue(symbol, *number);
}

// Runs the plug-in's own save through lilv; control values come from portValue(). Null folders
// capture the state without file handling. The caller holds the world's lock and must free the
// result.
LilvState* Lv2Instance::captureLocked(const char* copyDir, const char* linkDir,
                                      const char* saveDir) {
    const std::string made = madeFiles_.string() + "/";
    return lilv_state_new_from_instance(
        plugin_, instance_, UridMap::shared().mapFeature(), copyDir ? made.c_str() : nullptr,
        copyDir, linkDir, saveDir, &Lv2Instance::portValue, this,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_->forState());
}

// Empty when lilv cannot write the state; callers take that as a failed save. The text lilv
// returns must be freed by lilv, hence the copy.
std::string Lv2Instance::textOf(const LilvState* state, const char* baseUri) const {
    UridMap& urids = UridMap::shared();
    char* serialised = lilv_state_to_string(world_->world(), urids.mapFeature(),
                                            urids.unmapFeature(), state, stateSubject, baseUri);
    std::string text = serialised ? serialised : "";
    lilv_free(serialised);
    return text;
}

// The write count can vouch only for a plug-in whose state is its control values. One with a state
// of its own may change without a write, so it is captured again.
bool Lv2Instance::unchangedSince(std::uint64_t writes) const {
    return !keepsOwnState_ && writes == controlWrites_;
}

// Does as little as it can: with no writes since the last call it returns the kept text; otherwise
// it captures and compares, and writes new text only for a different state. An unchanged sound
// thus gives exactly the same text again.
std::optional<PlistDictionary> Lv2Instance::fullState() {
    std::lock_guard lock(world_->mutex());
    if (lastState_ && unchangedSince(lastStateWrites_))
        return PlistDictionary{{uriKey, uri_}, {stateKey, lastStateText_}};
    // Read before the capture, so that a write arriving later makes the kept state look old
    // instead of being missed.
    const std::uint64_t writes = controlWrites_;
    LilvState* state = captureLocked(nullptr, nullptr, nullptr);
    if (!state) return std::nullopt;
    if (lastState_ && lilv_state_equals(lastState_, state)) {
        lilv_state_free(state);
        lastStateWrites_ = writes;
        return PlistDictionary{{uriKey, uri_}, {stateKey, lastStateText_}};
    }
    std::string text = textOf(state, nullptr);
    // The previous state is still in place at this point, so a failed write does not damage what
    // is kept.
    if (text.empty()) {
        lilv_state_free(state);
        return std::nullopt;
    }
    if (lastState_) lilv_state_free(lastState_);
    // Ownership passes to lastState_; the destructor or the next different state frees it.
    lastState_ = state;
    lastStateWrites_ = writes;
    lastStateText_ = std::move(text);
    return PlistDictionary{{uriKey, uri_}, {stateKey, lastStateText_}};
}

std::optional<PlistDictionary> Lv2Instance::fullStateWithFiles(const StateFilesFolder& files) {
    std::unique_lock lock(world_->mutex());
    const auto folder = lv2StateFiles::folderInside(world_->dataFolder(), files.folder);
    if (!folder) {
        // fullState() takes the same lock itself. A folder outside the data folder is not used,
        // and the state is given without one.
        lock.unlock();
        return fullState();
    }
    // Gathering moves files; otherwise the text follows from the state and the folder alone.
    const bool pure = !files.gather;
    const bool sameFolder = lastFilesState_ && lastFilesFolder_ == files.folder;
    // Needs the same folder as well as unchanged controls, since the text depends on both.
    if (pure && sameFolder && unchangedSince(lastFilesWrites_)) return lastFilesResult_;
    const std::uint64_t writes = controlWrites_;
    const std::string dir = folder->string() + "/";
    LilvState* state =
        captureLocked(dir.c_str(), files.gather ? dir.c_str() : nullptr, dir.c_str());
    if (!state) return std::nullopt;
    if (pure) lastFilesWrites_ = writes;
    if (pure && sameFolder && lilv_state_equals(lastFilesState_, state)) {
        lilv_state_free(state);
        return lastFilesResult_;
    }
    std::string text = textOf(state, nullptr);
    // A state that names no file stays exactly as fullState() gives it.
    const StateTextReferences named = referencesOfLocked(text);
    // When gathering, the files are first brought into the folder and the state read back with
    // their new places. If that cannot be done, the captured state is kept and names the files
    // where they are. The text is then written again with the folder as its base.
    if (named.files) {
        if (files.gather && linksSafely(named.absolutePaths)) {
            if (LilvState* saved = savedInto(*state, *folder)) {
                lilv_state_free(state);
                state = saved;
            }
        }
        text = textOf(state, lv2StateFiles::baseUri(*folder).c_str());
    }
    std::optional<PlistDictionary> result;
    if (!text.empty()) {
        result = PlistDictionary{{uriKey, uri_}, {stateKey, text}};
        // The folder is recorded only when the text has relative references, because
        // prepareFullState() rejects a state whose recorded folder it cannot use.
        if (referencesOfLocked(text).relative) result->emplace(filesKey, files.folder);
    }
    // A result without gathering is kept, including an absent one; the state's ownership moves
    // with it. A gathering call frees its state and leaves the kept result alone.
    if (pure) {
        if (lastFilesState_) lilv_state_free(lastFilesState_);
        lastFilesState_ = state;
        lastFilesFolder_ = files.folder;
        lastFilesResult_ = result;
    } else {
        lilv_state_free(state);
    }
    return result;
}

// Remembers the last few texts scanned, replacing the slots in turn. An empty slot never counts as
// a match. The reference returned points into a slot that later calls reuse, so
// fullStateWithFiles() takes a copy before it scans again.
const StateTextReferences& Lv2Instance::referencesOfLocked(const std::string& text) {
    for (const ScannedText& s : scanned_) {
        if (!s.text.empty() && s.text == text) return s.references;
    }
    ScannedText& slot = scanned_[nextScanned_];
    nextScanned_ = (nextScanned_ + 1) % scanned_.size();
    slot = {text, referencesOf(text)};
    return slot.references;
}

LilvState* Lv2Instance::savedInto(const LilvState& state, const std::filesystem::path& folder) {
    // lilv links every file from outside into the folder as it saves the state there as a
    // bundle; read back, the state names the files inside the folder.
    UridMap& urids = UridMap::shared();
    const std::filesystem::path file = folder / savedStateName;
    const std::filesystem::path manifest = folder / manifestName;
    std::error_code ignored;
    // Whatever has these names goes first (a link there would be written through).
    std::filesystem::remove(file, ignored);
    std::filesystem::remove(manifest, ignored);
    const int failed = lilv_state_save(world_->world(), urids.mapFeature(), urids.unmapFeature(),
                                       &state, stateSubject, folder.c_str(), savedStateName);
    // Done even after a failed save, which may have linked some files already.
    lv2StateFiles::replaceLinksWithFiles(folder);
    LilvState* saved = nullptr;
    if (!failed) {
        LilvNode* subject = lilv_new_uri(world_->world(), stateSubject);
        // Must be read before the removals below. Those take away lilv's two helper files and
        // leave the gathered ones.
        saved =
            lilv_state_new_from_file(world_->world(), urids.mapFeature(), subject, file.c_str());
        lilv_node_free(subject);
    }
    std::filesystem::remove(file, ignored);
    std::filesystem::remove(manifest, ignored);
    return saved;
}

// Prepares and applies in one go. Callers that want the slow parsing done ahead use
// prepareFullState() and call its result later; that call touches the plug-in and does not close
// the gate.
void Lv2Instance::setFullState(const PlistDictionary& dictionary) {
    prepareFullState(dictionary)();
}

// Checks and parses the state now and returns the step that applies it. A state that does not fit
// gives a step that does nothing, so the result can be called without a check. The step holds a
// bare `this` and must not outlive the instance.
std::function<void()> Lv2Instance::prepareFullState(const PlistDictionary& dictionary) {
    auto field = [&](const char* key) -> const std::string* {
        auto found = dictionary.find(key);
        return found == dictionary.end() ? nullptr : found->second.get<std::string>();
    };
    const std::string* uri = field(uriKey);
    const std::string* serialised = field(stateKey);
    const std::string* files = field(filesKey);
    // Only a different URI is caught here; a missing one fails the completeness test further down.
    if (uri && *uri != uri_) {
        diagnostic("Wtyczka " + name_ + ": stan innej wtyczki, zostaje obecny dźwięk");
        return [] {};
    }
    // Relative references resolve against the state's folder wherever the data folder is now.
    std::optional<std::string> base;
    if (files) {
        std::lock_guard lock(world_->mutex());
        if (auto folder = lv2StateFiles::folderInside(world_->dataFolder(), *files))
            base = lv2StateFiles::baseUri(*folder);
    }
    // A state that names a folder needs that folder to be usable, or its relative references would
    // lead nowhere.
    const bool complete =
        uri && serialised && (!files || base) &&
        (base ? isStateTextFor(*serialised, uri_, *base) : isStateTextFor(*serialised, uri_));
    if (!complete) {
        diagnostic("Wtyczka " + name_ + ": stan uszkodzony, zostaje obecny dźwięk");
        return [] {};
    }
    const std::string text = base ? "@base <" + *base + "> .\n" + *serialised : *serialised;

    UridMap& urids = UridMap::shared();
    // Shared because a std::function must be copyable; the last copy of the step frees the state.
    std::shared_ptr<LilvState> state;
    {
        // Parsing reads the world, which another instance's creation may hold a while.
        std::lock_guard lock(world_->mutex());
        state.reset(lilv_state_new_from_string(world_->world(), urids.mapFeature(), text.c_str()),
                    &lilv_state_free);
    }
    if (!state) return [] {};
    // The URI inside the text must match too, not just the dictionary's.
    const LilvNode* appliesTo = lilv_state_get_plugin_uri(state.get());
    if (!appliesTo || uri_ != lilv_node_as_uri(appliesTo)) return [] {};
    return [this, state] { restore(*state); };
}

void Lv2Instance::restore(const LilvState& state) {
    auto noWork = worker_.pauseWork(); // a restore runs alone, like instantiation
    // Control changes still queued belong to the sound being replaced.
    generation_.fetch_add(1, std::memory_order_acq_rel);
    // The generation has to be raised before this: if older changes carry 4, the restored values
    // are queued with 5, and applyControlChanges() then drops the 4s and keeps the 5s.
    lilv_state_restore(&state, instance_,
                       restoresWhileRendering() ? &Lv2Instance::queuePortValue
                                                : &Lv2Instance::setPortValue,
                       this, 0, features_->forState());
    // Editors learn the restored files from the plug-in's answer.
    if (patchParameters_) {
        // The answer comes back through a later render's collect() and reaches the editor in
        // Lv2Editor::update().
        lv2Patch::Buffer ask;
        lv2Patch::forgeGetAll(ask);
        messages_.send(ask.atom());
    }
}

// Restores while the instance may be playing. A plug-in that cannot be restored during run() is
// first shut off by the gate, and renders give silence meanwhile. False means a render did not end
// in time and the sound is unchanged.
bool Lv2Instance::applyState(const LilvState& state) {
    bool alone = true;
    if (!restoresWhileRendering()) {
        gate_.close();
        // A render under way ends within a period; one that does not is a plug-in stuck in
        // run(), and the window must not freeze with it.
        alone = gate_.waitUntilLeft(std::chrono::seconds(2));
    }
    if (alone) {
        restore(state);
        ++soundEdits_;
    }
    // Opened on both outcomes; left closed, it would keep the instance silent.
    if (!restoresWhileRendering()) gate_.open();
    return alone;
}

} // namespace tessiro
