/*
 * Builds the main window in two stages: the constructor only stores the host factory and sets up
 * the frame, and the first show event creates the host and then the views on it. Until then the
 * commands for panic, quitting and the MIDI controls find no host and do nothing.
 */
#include "ui/MainWindow.h"

#include "host/TessiroManager.h"
#include "ui/AppHeader.h"
#include "ui/ContentView.h"
#include "ui/FocusRing.h"
#include "ui/Glyphs.h"
#include "ui/HelpButton.h"
#include "ui/KeyboardInput.h"
#include "ui/MidiControlsWindow.h"
#include "ui/MidiLearnMarks.h"
#include "ui/QtStrings.h"
#include "ui/StatusRow.h"
#include "ui/UiTexts.h"

#include <QLayout>
#include <QPushButton>

namespace tessiro {

MainWindow::MainWindow(HostFactory makeHost, QWidget* parent)
    : QMainWindow(parent), makeHost_(std::move(makeHost)) {
    setWindowTitle(qs(uiTexts::appName));
    setWindowIcon(applicationIcon());
    setObjectName(QStringLiteral("main"));
    // The window takes the size of its content and cannot be resized beyond it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

MainWindow::~MainWindow() {
    // Views first: they observe the host.
    keys_.reset();
    // Left to Qt, child widgets would go only in the base destructor, after host_ is destroyed.
    delete midiControls_;
    delete takeCentralWidget();
    content_ = nullptr;
    host_.reset();
}

void MainWindow::showEvent(QShowEvent* event) {
    // Show events come again after each hide; the check keeps the first host and content.
    if (!host_) build();
    QMainWindow::showEvent(event);
}

void MainWindow::build() {
    host_ = makeHost_();
    content_ = new ContentView(*host_, this);
    setCentralWidget(content_);
    connect(content_->header()->helpButton(), &HelpButton::clicked, this, [this] {
        // Read at the click, so onHelp may be set after the build.
        if (onHelp) onHelp();
    });
    connect(content_->header()->panicButton(), &QPushButton::clicked, this, [this] { panic(); });
    makeContentLearnable(*content_, *host_);
    QPushButton* startStop = content_->statusRow()->startStopButton();
    keys_ = std::make_unique<KeyboardInput>(*this, *host_, startStop);
    focusRing_ = new FocusRing(*this);
    // The first thing a musician does is start the host.
    startStop->setFocus(Qt::OtherFocusReason);
    // Applies the pending layout now, so the fixed size fits the new content before the base class
    // handles the show.
    layout()->activate();
}

void MainWindow::showMidiControls() {
    if (!host_) return;
    if (!midiControls_) midiControls_ = new MidiControlsWindow(*host_, this);
    midiControls_->show();
    midiControls_->raise();
    midiControls_->activateWindow();
}

void MainWindow::panic() {
    if (host_) host_->panic();
}

void MainWindow::quit() {
    if (host_) host_->quit();
}

} // namespace tessiro
