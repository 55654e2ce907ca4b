#pragma once

#include "util/Signal.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QAbstractButton;

namespace tessiro {

class LoadMonitor;

// The load strip of the status row: DSP, CPU, RAM and dropouts of the monitor, greyed with
// dashes while it is not measuring. Clicking the dropouts resets them. Repaints only when a
// shown text or colour changes.
// Q_OBJECT so that the window's tests can find it among its children.
class LoadMeterView : public QWidget {
    Q_OBJECT

public:
    LoadMeterView(LoadMonitor& monitor, bool showCPUAndRAM, QWidget* parent = nullptr);

    // What each item shows now (null items are not shown).
    QLabel* dspValue() const { return dsp_.value; }
    QLabel* cpuValue() const { return cpu_.value; }
    QLabel* ramValue() const { return ram_.value; }
    QLabel* dropoutsValue() const { return dropouts_.value; }
    QAbstractButton* dropoutsButton() const { return dropoutsButton_; }
    QLabel* readyValue() const { return ready_.value; }
    // The memory the setups kept ready hold; the item shows only while some do.
    void showReadyMemory(std::uint64_t bytes);

    // 0.125 -> "13%": hundredths rounded half away from zero.
    static QString percentText(double share);
    // Whole megabytes below a gigabyte, else gigabytes with one decimal.
    static QString memoryText(std::uint64_t bytes);
    static QColor dspColour(double dsp);

private:
    struct Item {
        QWidget* box = nullptr;
        QLabel* title = nullptr;
        QLabel* value = nullptr;
    };
    Item makeItem(QWidget* box, const QString& title, const QString& tooltip);
    void showAll();
    void showItem(const Item& item, const QString& text, const QColor& colour);

    LoadMonitor& monitor_;
    Item dsp_, cpu_, ram_, ready_, dropouts_;
    QAbstractButton* dropoutsButton_ = nullptr;
    std::vector<Connection> observers_;
};

} // namespace tessiro
