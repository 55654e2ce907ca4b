#pragma once

#include "ui/ThemedGroupBox.h"

#include <functional>
#include <vector>

namespace tessiro {

class InstrumentSlot;
class SlotRow;
class TessiroManager;

// "Instruments": the column header and one row per slot, divided by thin lines.
class InstrumentsGroup : public ThemedGroupBox {
public:
    InstrumentsGroup(TessiroManager& host, std::function<void(InstrumentSlot&)> showWindow,
                     QWidget* parent = nullptr);
    SlotRow* row(int slot) const { return rows_.at(size_t(slot)); }

private:
    std::vector<SlotRow*> rows_;
};

} // namespace tessiro
