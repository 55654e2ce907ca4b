#pragma once

#include <QPointer>
#include <QWidget>

namespace tessiro {

class Desktop;
class HelpView;
class MainLoop;

// The help window ("help"): the user guide in the language of this run. It exists only while
// open.
class HelpWindow : public QWidget {
public:
    HelpWindow(MainLoop& mainLoop, Desktop& desktop);
    HelpView* view() const { return view_; }

private:
    HelpView* view_;
};

// Opens the one help window, or brings it to the front when it is already open.
class HelpWindowOpener {
public:
    HelpWindowOpener(MainLoop& mainLoop, Desktop& desktop);
    ~HelpWindowOpener();
    HelpWindowOpener(const HelpWindowOpener&) = delete;
    HelpWindowOpener& operator=(const HelpWindowOpener&) = delete;

    void open();
    // Null while closed.
    HelpWindow* window() const { return window_; }

private:
    MainLoop& mainLoop_;
    Desktop& desktop_;
    QPointer<HelpWindow> window_;
};

} // namespace tessiro
