#pragma once

#include <QWidget>

class QPushButton;

namespace tessiro {

class HelpButton;

// The main window's header: level glyph, eyebrow line, brand name and subtitle, with the help
// and panic buttons at the top-trailing corner.
class AppHeader : public QWidget {
public:
    AppHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
    HelpButton* helpButton() const { return help_; }
    QPushButton* panicButton() const { return panic_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HelpButton* help_;
    QPushButton* panic_;
};

// The eyebrow style of both headers: small monospaced capitals in amber, spaced out.
QFont eyebrowFont();

} // namespace tessiro
