/*
 * Fills a combo box with MIDI inputs and keeps each entry's source id as its item data, where no
 * data means all inputs. show() sets the entries and the selection from outside; a choice by the
 * user goes out through onChange.
 */
#include "ui/MidiInputPicker.h"

#include "platform/SharedTypes.h"
#include "ui/QtStrings.h"
#include "ui/UiTexts.h"

#include <algorithm>

namespace tessiro {

namespace {
QVariant tag(std::optional<std::int32_t> uid) {
    return uid ? QVariant(qlonglong(*uid)) : QVariant();
}
} // namespace

MidiInputPicker::MidiInputPicker(QWidget* parent) : NamedComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (onChange && index >= 0) onChange(tagAt(index));
    });
}

std::optional<std::int32_t> MidiInputPicker::tagAt(int index) const {
    QVariant value = itemData(index);
    if (!value.isValid()) return std::nullopt;
    return std::int32_t(value.toLongLong());
}

void MidiInputPicker::show(std::optional<std::int32_t> selection,
                           const std::vector<MIDISourceInfo>& sources) {
    // built_ is needed because a first call with no selection and no sources equals the initial
    // members and would otherwise leave the menu empty.
    if (built_ && selection == selection_ && sources == sources_) return;
    built_ = true;
    selection_ = selection;
    sources_ = sources;

    QSignalBlocker quiet(this);
    clear();
    addItem(qs(uiTexts::allInputs), QVariant());
    addItem(qs(uiTexts::computerKeyboard), tag(keyboardSourceUID));
    bool listed = std::any_of(sources.begin(), sources.end(), [&](const MIDISourceInfo& s) {
        return selection && s.id == *selection;
    });
    // With sources 3 and 5 and selection 7, an extra entry carrying 7 is added, so the loop at the
    // end still finds the selection.
    if (selection && *selection != keyboardSourceUID && !listed) {
        addItem(qs(uiTexts::disconnectedDevice), tag(selection));
    }
    insertSeparator(count());
    for (const auto& s : sources)
        addItem(qs(s.name), tag(s.id));

    // "All inputs" comes first, so an absent selection finds it before any separator.
    for (int i = 0; i < count(); ++i) {
        if (tagAt(i) == selection) {
            setCurrentIndex(i);
            break;
        }
    }
}

} // namespace tessiro
