#pragma once

#include <filesystem>
#include <functional>

namespace tessiro {

class MainLoop;
class Clock;
class Preferences;
class AudioSystem;
class MidiSystem;
class PluginHost;
class Dialogs;
class Desktop;
class ProcessInfo;
class EditorWindows;

// The services the host object is given: real ones in the application, simulated in tests.
struct Platform {
    MainLoop& mainLoop;
    Clock& clock;
    Preferences& preferences;
    AudioSystem& audio;
    MidiSystem& midi;
    PluginHost& plugins;
    Dialogs& dialogs;
    Desktop& desktop;
    // Where slot states and setups live (applicationSupportFolder() in the application).
    std::filesystem::path stateFolder;
    // Ends the process at once with the given status (the last step of quitting).
    std::function<void(int status)> exitProcess;
    // CPU time and memory of the process for the load figures; none: they are not measured.
    ProcessInfo* process = nullptr;
    // Where recordings go until the user chooses a folder (defaultRecordingsFolder() when empty).
    std::filesystem::path recordingsFolder;
    // Makes the plug-in windows; none: the window button does nothing.
    EditorWindows* editorWindows = nullptr;
};

} // namespace tessiro
