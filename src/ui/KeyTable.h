#pragma once

#include "ui/HelpDoc.h"

#include <QWidget>

#include <vector>

namespace tessiro {

// One key drawn as a small rounded cap.
class KeyCap : public QWidget {
    Q_OBJECT

public:
    explicit KeyCap(const QString& label, QWidget* parent = nullptr);
    QString label() const { return label_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
};

// Rows of keys and what they do, each row underlined by a soft line.
class KeyTable : public QWidget {
    Q_OBJECT

public:
    static constexpr int keysWidth = 270;

    explicit KeyTable(const std::vector<HelpKeyRow>& rows, QWidget* parent = nullptr);
};

} // namespace tessiro
