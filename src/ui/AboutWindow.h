#pragma once

#include <QDialog>

namespace tessiro {

// The About window: icon, name, version (and build) and the credits, centred.
class AboutWindow : public QDialog {
public:
    explicit AboutWindow(QWidget* parent = nullptr);
};

} // namespace tessiro
