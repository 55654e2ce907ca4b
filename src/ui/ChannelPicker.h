#pragma once

#include <QComboBox>

#include <functional>

namespace tessiro {

// A MIDI channel menu: "Channel 1" … "Channel 16", after "Omni" (0) where a slot offers it.
class ChannelPicker : public QComboBox {
  public:
    explicit ChannelPicker(bool withOmni, QWidget* parent = nullptr);
    void setChannel(int channel);
    int channel() const { return currentData().toInt(); }
    std::function<void(int)> onChange;
};

} // namespace tessiro
