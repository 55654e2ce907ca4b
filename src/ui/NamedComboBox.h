#pragma once

#include <QComboBox>

namespace tessiro {

// A menu picker that screen readers know by its accessible name ("Plug-in 1"), its current entry
// being its value. Qt on Linux would name a combo box by its current entry. An entry longer than
// the box is cut with an ellipsis clear of the arrow; the tooltip shows it whole.
class NamedComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit NamedComboBox(QWidget* parent = nullptr);
    // The current entry as drawn at the present width.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessiro
