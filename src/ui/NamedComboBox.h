#pragma once

#include <QComboBox>

namespace tessiro {

// A menu picker that screen readers know by its accessible name ("Plug-in 1"), its current entry
// being its value. Qt on Linux would name a combo box by its current entry.
class NamedComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit NamedComboBox(QWidget* parent = nullptr);
};

} // namespace tessiro
