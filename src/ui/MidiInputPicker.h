#pragma once

#include "midi/MIDISourceInfo.h"

#include "ui/NamedComboBox.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tessiro {

// A slot's MIDI input: all inputs, the computer keyboard, or one source; a remembered source
// that is unplugged stays selected as "Disconnected device".
class MidiInputPicker : public NamedComboBox {
public:
    explicit MidiInputPicker(QWidget* parent = nullptr);

    void show(std::optional<std::int32_t> selection, const std::vector<MIDISourceInfo>& sources);
    std::function<void(std::optional<std::int32_t>)> onChange;

    std::optional<std::int32_t> tagAt(int index) const;

private:
    std::optional<std::int32_t> selection_;
    std::vector<MIDISourceInfo> sources_;
    bool built_ = false;
};

} // namespace tessiro
