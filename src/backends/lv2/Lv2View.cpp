/*
 * Opens a plug-in's own X11 editor through suil and carries values both ways. create() prepares
 * the features, starts the editor and tells it the current control values. After that idle() has
 * to be called repeatedly: it passes on port notifications, inputs changed elsewhere and messages,
 * then lets the editor work. The editor speaks back through static callbacks, which find the view
 * in their controller or handle pointer. told_ keeps, by port index, the value the editor last
 * gave or was given, so tellControls() sends only differences.
 */
#include "backends/lv2/Lv2View.h"

#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2World.h"
#include "backends/lv2/UridMap.h"
#include "util/Diagnostics.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace tessiro {

Lv2View::Lv2View(Lv2Instance& instance, Lv2Editor& editor, EditorCallbacks callbacks)
    : instance_(instance), editor_(editor), callbacks_(std::move(callbacks)),
      eventTransfer_(UridMap::shared().map(LV2_ATOM__eventTransfer)),
      objectType_(UridMap::shared().map(LV2_ATOM__Object)),
      patchGet_(UridMap::shared().map(LV2_PATCH__Get)),
      sampleRate_(static_cast<float>(instance.sampleRate())) {
    // Undone by the destructor, also when create() gives up and drops the view.
    editor_.viewOpened(true);
}

std::unique_ptr<Lv2View> Lv2View::create(Lv2Instance& instance, Lv2Editor& editor,
                                         const Lv2Editor::ViewDescription& description,
                                         std::uintptr_t parent, EditorCallbacks callbacks) {
    // On the heap from the start: options, features and suil get pointers into the object, so it
    // must not move.
    std::unique_ptr<Lv2View> self(new Lv2View(instance, editor, std::move(callbacks)));
    UridMap& urids = UridMap::shared();
    const LV2_URID floatType = urids.map(LV2_ATOM__Float);
    self->options_[0] = {LV2_OPTIONS_INSTANCE, 0,         urids.map(LV2_PARAMETERS__sampleRate),
                         sizeof(float),        floatType, &self->sampleRate_};
    self->options_[1] = {LV2_OPTIONS_INSTANCE, 0,         urids.map(LV2_UI__updateRate),
                         sizeof(float),        floatType, &self->updateRate_};
    // The zero key and null value end the list, as LV2 options require.
    self->options_[2] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    self->resizeFeature_ = {self.get(), &Lv2View::resize};
    LilvInstance* lilvInstance = instance.lilvInstance();
    self->dataAccess_.data_access = lilv_instance_get_descriptor(lilvInstance)->extension_data;

    self->features_ = {
        {LV2_URID__map, urids.mapFeature()},
        {LV2_URID__unmap, urids.unmapFeature()},
        {LV2_UI__parent, reinterpret_cast<void*>(parent)},
        {LV2_UI__resize, &self->resizeFeature_},
        {LV2_UI__idleInterface, nullptr},
        {LV2_OPTIONS__options, self->options_.data()},
        {LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle(lilvInstance)},
        {LV2_DATA_ACCESS_URI, &self->dataAccess_},
    };
    // The list points into features_, which must not be refilled from here on. The null after the
    // loop ends it.
    for (const LV2_Feature& feature : self->features_)
        self->featureList_.push_back(&feature);
    self->featureList_.push_back(nullptr);

    // The two nulls are the subscribe and unsubscribe callbacks: an editor's requests to follow a
    // port are not handled.
    self->host_ = suil_host_new(&Lv2View::write, &Lv2View::portIndex, nullptr, nullptr);
    // Host and editor both X11: suil loads no toolkit wrapper module.
    self->ui_ =
        suil_instance_new(self->host_, self.get(), LV2_UI__X11UI, instance.pluginUri().c_str(),
                          description.uri.c_str(), LV2_UI__X11UI, description.bundlePath.c_str(),
                          description.binaryPath.c_str(), self->featureList_.data());
    if (!self->ui_) {
        diagnostic("Wtyczka " + instance.pluginName() + ": nie udało się otworzyć jej okna");
        return nullptr;
    }
    // Null when the editor has no idle interface, which idle() checks for.
    self->idle_ = static_cast<const LV2UI_Idle_Interface*>(
        suil_instance_extension_data(self->ui_, LV2_UI__idleInterface));
    // NaN equals nothing, so the first tellControls() sends every control port.
    self->told_.assign(lilv_plugin_get_num_ports(instance.lilvPlugin()), std::nanf(""));
    self->tellControls();
    return self;
}

Lv2View::~Lv2View() {
    // The editor goes before the host, whose callbacks it uses.
    if (ui_) suil_instance_free(ui_);
    if (host_) suil_host_free(host_);
    editor_.viewOpened(false);
}

std::uintptr_t Lv2View::nativeWindow() const {
    // For an X11 editor the widget is the window's number itself, not a pointer to it.
    return ui_ ? reinterpret_cast<std::uintptr_t>(suil_instance_get_widget(ui_)) : 0;
}

void Lv2View::tellControls() {
    for (const Lv2Instance::ControlPort& port : instance_.controlPorts()) {
        const float value = instance_.controlValue(port.symbol).value_or(0.0f);
        if (value == told_[port.index]) continue;
        // Noted before the call: if the editor writes from inside it, write() updates told_, and
        // noting the older value afterwards would undo that.
        told_[port.index] = value;
        suil_instance_port_event(ui_, port.index, sizeof(float), 0, &value);
    }
}

void Lv2View::idle() {
    if (!ui_) return;
    Lv2Instance::PortNotification notification;
    // At most one cycle's worth per port reaches the editor: it shows the latest anyway.
    while (instance_.takeNotification(notification)) {
        if (notification.portIndex >= told_.size()) continue;
        // Noted here too, so tellControls() below does not send the same value again.
        told_[notification.portIndex] = notification.value;
        suil_instance_port_event(ui_, notification.portIndex, sizeof(float), 0,
                                 &notification.value);
    }
    // Presets, restored states and the automatic editor change inputs behind the editor's back.
    tellControls();
    tellMessages();
    // Last, so the editor works with what it has just been told.
    if (idle_) idle_->idle(suil_instance_get_handle(ui_));
}

void Lv2View::tellMessages() {
    using Seconds = std::chrono::duration<double>;
    const double now = Seconds(std::chrono::steady_clock::now().time_since_epoch()).count();
    // While the gate does not pass, nothing is taken from editor_.
    if (!messageGate_.pass(now)) return;
    editor_.update();
    for (const Lv2Messages::Message& message : editor_.takeViewMessages()) {
        suil_instance_port_event(ui_, message.port, message.bytes, eventTransfer_, &message.atom());
    }
}

// Takes two protocols: event transfer, with a whole atom in the buffer, and 0, with a single
// float. Anything else is dropped.
void Lv2View::write(SuilController controller, uint32_t portIndex, uint32_t bufferSize,
                    uint32_t protocol, const void* buffer) {
    auto* self = static_cast<Lv2View*>(controller);
    if (protocol == self->eventTransfer_) {
        // Editors speak to the plug-in's control input, whichever atom port they name.
        const auto* atom = static_cast<const LV2_Atom*>(buffer);
        // The atom's size is read only once the buffer is known to hold a header. That header
        // takes 8 bytes, so a buffer of 20 may claim a body of at most 12.
        if (!atom || bufferSize < sizeof(LV2_Atom) || sizeof(LV2_Atom) + atom->size > bufferSize) {
            return;
        }
        // Asking the plug-in for its values changes nothing of the sound.
        const bool question =
            atom->type == self->objectType_ && atom->size >= sizeof(LV2_Atom_Object_Body) &&
            reinterpret_cast<const LV2_Atom_Object*>(atom)->body.otype == self->patchGet_;
        // send() stands first so that questions are sent as well; they only skip the report of an
        // edit.
        if (self->instance_.messages().send(*atom) && !question && self->callbacks_.edited) {
            self->callbacks_.edited();
        }
        return;
    }
    if (protocol != 0 || bufferSize != sizeof(float) || !buffer) return;
    const Lv2Instance::ControlPort* port = self->instance_.controlAt(portIndex);
    if (!port) return;
    float value;
    // Copied bytewise, as the buffer need not be aligned for a float.
    std::memcpy(&value, buffer, sizeof value);
    if (!self->instance_.setControlValue(port->symbol, value)) return;
    // told_ is still empty while suil creates the editor, which may already write then.
    if (portIndex < self->told_.size()) {
        // Notes what the instance now holds, so the next tellControls() does not echo the editor's
        // own change.
        self->told_[portIndex] = self->instance_.controlValue(port->symbol).value_or(value);
    }
    if (self->callbacks_.edited) self->callbacks_.edited();
}

// Finds control ports only; the symbol of another port gets the invalid index.
uint32_t Lv2View::portIndex(SuilController controller, const char* symbol) {
    auto* self = static_cast<Lv2View*>(controller);
    for (const Lv2Instance::ControlPort& port : self->instance_.controlPorts()) {
        if (port.symbol == symbol) return port.index;
    }
    return LV2UI_INVALID_PORT_INDEX;
}

int Lv2View::resize(LV2UI_Feature_Handle handle, int width, int height) {
    auto* self = static_cast<Lv2View*>(handle);
    self->size_ = {width, height};
    if (self->callbacks_.resized) self->callbacks_.resized(self->size_);
    // Zero means success in LV2's resize feature.
    return 0;
}

} // namespace tessiro
