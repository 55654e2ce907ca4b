#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

namespace tessiro {

// The typed tempo. It takes the keyboard focus only when clicked (never by Tab or as the
// window's first focus), so that the computer keyboard keeps playing notes. Enter, a click
// elsewhere or any other loss of focus commits a number, clamped; Esc puts the shown tempo back.
class TempoField : public QLineEdit {
public:
    explicit TempoField(QWidget* parent = nullptr);
    ~TempoField() override;

    // The tempo shown while not editing; what is being typed is never overwritten.
    void setTempo(int tempo);
    int tempo() const { return tempo_; }
    // Called with the committed value, already clamped.
    std::function<void(int)> onCommit;

    // Trimmed decimal integer with an optional sign, clamped to the tempo range; absent for
    // anything else.
    static std::optional<int> parse(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endEditing();
    void watchClicks(bool on);

    int tempo_ = 120;
    bool cancelled_ = false;
    bool watching_ = false;
};

} // namespace tessiro
