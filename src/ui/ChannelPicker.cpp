/*
 * Fills the menu with the channel number as each item's data, so callers deal in channels and not
 * in rows.
 */
#include "ui/ChannelPicker.h"

#include "ui/QtStrings.h"
#include "ui/UiTexts.h"

namespace tessiro {

ChannelPicker::ChannelPicker(bool withOmni, QWidget* parent) : NamedComboBox(parent) {
    if (withOmni) addItem(qs(uiTexts::omni), 0);
    for (int n = 1; n <= 16; ++n)
        addItem(qs(uiTexts::channelPrefix) + QString::number(n), n);
    setMaxVisibleItems(17);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (onChange && index >= 0) onChange(itemData(index).toInt());
    });
}

void ChannelPicker::setChannel(int channel) {
    // A channel with no item makes findData return -1, which clears the selection; channel() then
    // gives 0.
    QSignalBlocker quiet(this);
    setCurrentIndex(findData(channel));
}

} // namespace tessiro
