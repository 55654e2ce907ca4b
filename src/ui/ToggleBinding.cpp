/*
 * Keeps a checkable control and a boolean observable in step, with one template serving buttons
 * and actions. A toggle goes to write(), and show() then sets the control to whatever the
 * observable holds. The observable is captured by reference and has to outlive the binding.
 */
#include "ui/ToggleBinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QSignalBlocker>

#include <memory>

namespace tessiro {

namespace {

template <class Control>
Connection bind(Control& control, const Observable<bool>& state, std::function<void(bool)> write) {
    QPointer<Control> guarded(&control);
    auto show = [guarded, &state] {
        if (!guarded || guarded->isChecked() == state.get()) return;
        // Without the blocker, setChecked() would emit toggled and send the model's own value back
        // through write().
        QSignalBlocker quiet(guarded.data());
        guarded->setChecked(state.get());
    };
    show();
    auto link = QObject::connect(&control, &Control::toggled, &control,
                                 [show, write = std::move(write)](bool on) {
                                     write(on);
                                     // If write() left the flag as it was, no observer may fire,
                                     // so the control is set back here.
                                     show();
                                 });
    Connection observer = state.observe([show](bool) { show(); });
    // Shared ownership lets the closing lambda be copied without copying the observer.
    auto held = std::make_shared<Connection>(std::move(observer));
    return Connection([link, held] {
        QObject::disconnect(link);
        held->reset();
    });
}

} // namespace

Connection bindToggle(QAbstractButton& control, const Observable<bool>& state,
                      std::function<void(bool)> write) {
    return bind(control, state, std::move(write));
}

Connection bindToggle(QAction& control, const Observable<bool>& state,
                      std::function<void(bool)> write) {
    return bind(control, state, std::move(write));
}

} // namespace tessiro
