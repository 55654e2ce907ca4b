#pragma once

#include "util/Signal.h"

#include <functional>

class QAbstractButton;
class QAction;

namespace tessiro {

// Ties a checkable control to a model flag by its toggled state, so that every way of flipping
// it (mouse, Space, an accessibility action, setChecked) reaches the model through `write`, and
// the model's own changes reach the control without being written back. When the model refuses
// a change, the control returns to the model's value.
[[nodiscard]] Connection bindToggle(QAbstractButton& control, const Observable<bool>& state,
                                    std::function<void(bool)> write);
[[nodiscard]] Connection bindToggle(QAction& control, const Observable<bool>& state,
                                    std::function<void(bool)> write);

} // namespace tessiro
