/*
 * Builds a group box with a heading line and one SlotRow for each of the host's slots, all within
 * the constructor. The headings take their spacing and fixed widths from SlotRow's constants, so
 * they stay above the controls they name. One MeterOverlay comes last and is given the level bar
 * and activity dot of each row. The row callbacks hold plain slot pointers, so the slots must live
 * as long as the rows can call them.
 */
#include "ui/InstrumentsGroup.h"

#include "host/TessiroManager.h"
#include "ui/ActivityDot.h"
#include "ui/LevelBar.h"
#include "ui/MeterOverlay.h"
#include "ui/QtStrings.h"
#include "ui/SlotRow.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace tessiro {

namespace {

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::caption());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Theme::secondary());
    l->setPalette(p);
    return l;
}

// The line is nothing but the frame's background in the Window colour, so it needs
// autoFillBackground to show at all.
QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, Theme::lineSoft());
    line->setPalette(p);
    return line;
}

} // namespace

InstrumentsGroup::InstrumentsGroup(TessiroManager& host,
                                   std::function<void(InstrumentSlot&)> showWindow, QWidget* parent)
    : ThemedGroupBox(qs(uiTexts::instruments), parent) {
    QVBoxLayout* column = content();
    column->setSpacing(5);

    auto* header = new QHBoxLayout;
    header->setSpacing(SlotRow::spacing);
    auto* hash = heading(QStringLiteral("#"), this);
    hash->setFixedWidth(SlotRow::numberWidth);
    hash->setAlignment(Qt::AlignCenter);
    header->addWidget(hash);
    // Stretch 1 gives this column the width that the fixed columns leave over.
    header->addWidget(heading(qs(uiTexts::pluginColumn), this), 1);
    auto* input = heading(qs(uiTexts::midiInputColumn), this);
    input->setFixedWidth(SlotRow::inputWidth);
    header->addWidget(input);
    auto* channel = heading(qs(uiTexts::midiChannelColumn), this);
    channel->setFixedWidth(SlotRow::channelWidth);
    header->addWidget(channel);
    auto* keys = heading(qs(uiTexts::keysColumn), this);
    keys->setFixedWidth(SlotRow::zoneWidth);
    header->addWidget(keys);
    auto* level = heading(qs(uiTexts::levelColumn), this);
    level->setFixedWidth(SlotRow::levelWidth);
    header->addWidget(level);
    // A spacer takes no layout spacing before it, unlike the row's trailing controls.
    header->addSpacing(SlotRow::spacing + SlotRow::trailingWidth);
    column->addLayout(header);

    for (const auto& slot : host.slots()) {
        InstrumentSlot* s = slot.get();
        // The callback runs long after the constructor has returned, so it copies both the
        // function and the slot pointer instead of referring to locals.
        auto* r = new SlotRow(
            host, *s,
            [showWindow, s] {
                if (showWindow) showWindow(*s);
            },
            this);
        // Rows are kept in the order of host.slots(), and row() looks them up by that position,
        // not by slot id.
        rows_.push_back(r);
        column->addWidget(r);
        // The test is on the id: slots 0 to 6 get a line below them and slot 7 gets none, so eight
        // slots numbered from 0 end without a line.
        if (s->id <= 6) column->addWidget(divider(this));
    }
    // Last of the group's children: it lies above the rows.
    auto* overlay = new MeterOverlay(*this);
    for (SlotRow* r : rows_) {
        overlay->add(*r->levelBar(), *r->levelBar());
        overlay->add(*r->activityDot(), *r->activityDot());
    }
}

} // namespace tessiro
