#pragma once

#include "ui/NamedComboBox.h"

#include <functional>

namespace tessiro {

// A MIDI channel menu: "Channel 1" … "Channel 16", after "Omni" (0) where a slot offers it.
class ChannelPicker : public NamedComboBox {
public:
    explicit ChannelPicker(bool withOmni, QWidget* parent = nullptr);
    void setChannel(int channel);
    int channel() const { return currentData().toInt(); }
    std::function<void(int)> onChange;
};

} // namespace tessiro
