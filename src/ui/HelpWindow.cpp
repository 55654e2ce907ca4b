/*
 * Builds the help window around a HelpView, and lets an opener keep track of it. Closing the
 * window destroys it, which clears the opener's QPointer, so a later open() creates a new window
 * with a new document.
 */
#include "ui/HelpWindow.h"

#include "ui/Glyphs.h"
#include "ui/HelpContent.h"
#include "ui/HelpView.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QVBoxLayout>

namespace tessiro {

HelpWindow::HelpWindow(MainLoop& mainLoop, Desktop& desktop) {
    setObjectName(QStringLiteral("help"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(qs(uiTexts::helpWindowTitle));
    setWindowIcon(applicationIcon());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new HelpView(HelpContent::doc(), mainLoop, desktop, this);
    layout->addWidget(view_);
    setMinimumSize(HelpView::minimumWidth, HelpView::minimumHeight);
    resize(HelpView::idealWidth, HelpView::idealHeight);
}

HelpWindowOpener::HelpWindowOpener(MainLoop& mainLoop, Desktop& desktop)
    : mainLoop_(mainLoop), desktop_(desktop) {}

HelpWindowOpener::~HelpWindowOpener() {
    // The window has no parent to delete it. If it is already gone the pointer is null, and
    // deleting null does nothing.
    delete window_.data();
}

void HelpWindowOpener::open() {
    if (!window_) window_ = new HelpWindow(mainLoop_, desktop_);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace tessiro
