#pragma once

#include <QAbstractButton>

#include <optional>

namespace tessiro {

// One of the ten setup places: its number and name, filled while it is the active setup, ringed
// in amber while it is the selected (but not active) place.
class SetupButton : public QAbstractButton {
public:
    explicit SetupButton(int index, QWidget* parent = nullptr);

    void show(const std::optional<QString>& name, bool isActive, bool isSelected, bool modified);
    // A place whose file is there but cannot be used: marked, and the tooltip says why.
    void showDamage(const std::optional<QString>& why);
    bool isActive() const { return active_; }
    bool showsRing() const { return selected_ && !active_; }
    // "3 Piano •", "4 —", "5 ⚠ damaged".
    QString label() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int index_;
    std::optional<QString> name_;
    bool active_ = false;
    bool selected_ = false;
    bool modified_ = false;
    bool damaged_ = false;
};

} // namespace tessiro
