#pragma once

#include "ui/HelpDoc.h"

#include <QScrollArea>

namespace tessiro {

class Desktop;
class MainLoop;

// The user guide as the help window shows it: header, one block per section, the credits
// footer; scrolls vertically, texts wrap to the width.
class HelpView : public QScrollArea {
public:
    static constexpr int minimumWidth = 520;
    static constexpr int minimumHeight = 420;
    static constexpr int idealWidth = 600;
    static constexpr int idealHeight = 720;

    HelpView(const HelpDoc& doc, MainLoop& mainLoop, Desktop& desktop, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {idealWidth, idealHeight}; }
};

} // namespace tessiro
