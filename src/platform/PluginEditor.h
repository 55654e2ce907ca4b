#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessiro {

// One input control of a plug-in, as an automatic editor shows it.
struct ParameterInfo {
    struct Choice {
        float value;
        std::string label;
    };
    std::uint32_t index = 0; // the plug-in's own port number
    std::string symbol;
    std::string name;
    std::string unit;  // a short symbol such as "dB" or "Hz"; empty when none
    std::string group; // the port group's name; empty when the plug-in names none
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    bool toggle = false;
    bool integer = false;
    bool logarithmic = false;
    std::vector<Choice> choices; // an enumeration when not empty
};

// A file the plug-in takes through a parameter of its own (a sample, a sound font, a kit).
struct FileParameterInfo {
    std::string uri; // the parameter's URI, which names it in messages to the plug-in
    std::string label;
    std::vector<std::string> extensions; // without the dot, such as "wav"; empty: any file
};

struct PresetInfo {
    std::string uri;
    std::string name;
};

struct ViewSize {
    int width = 0;
    int height = 0;
    bool operator==(const ViewSize&) const = default;
};

// What an editor tells the window that holds it. Main thread.
struct EditorCallbacks {
    std::function<void(ViewSize)> resized; // the plug-in's view changed its size
    std::function<void()> edited;          // the user changed the sound
    // The folder a file chooser opens in (empty: the home folder), and the one chosen last.
    std::function<std::string()> lastFolder;
    std::function<void(const std::string&)> folderChosen;
};

// The plug-in's own editor embedded in a native window. Main thread.
class PluginView {
public:
    virtual ~PluginView() = default;
    // The size the view asks for; zero when it does not say.
    virtual ViewSize preferredSize() const = 0;
    // The editor's own native window inside the parent; 0 when it has none.
    virtual std::uintptr_t nativeWindow() const = 0;
    // Every 30 ms while the window lives: lets the editor run and hands it the plug-in's news.
    virtual void idle() = 0;
};

// What an instance offers for editing. Main thread, unless a member says otherwise.
class PluginEditor {
public:
    virtual ~PluginEditor() = default;

    virtual std::vector<ParameterInfo> parameters() const = 0;
    // The output control ports (meters, what the plug-in reports): shown, never set.
    virtual std::vector<ParameterInfo> outputs() const { return {}; }
    // Of an input or an output control port.
    virtual float parameterValue(std::uint32_t index) const = 0;
    // Reaches the plug-in at the start of its next cycle; the render thread never waits for it.
    virtual void setParameter(std::uint32_t index, float value) = 0;

    // Files the plug-in takes; the value is the file it last reported, or the one last sent
    // to it until it answers (empty when none).
    virtual std::vector<FileParameterInfo> fileParameters() const { return {}; }
    virtual std::string fileParameterValue(const std::string& uri) const {
        (void)uri;
        return {};
    }
    // Reaches the plug-in at the start of its next cycle. False when it cannot be sent.
    virtual bool setFileParameter(const std::string& uri, const std::string& path) {
        (void)uri;
        (void)path;
        return false;
    }
    // From the window's timer: takes in what the plug-in sent since.
    virtual void update() {}

    virtual std::vector<PresetInfo> presets() const = 0;
    // False when the preset cannot be read.
    virtual bool applyPreset(const std::string& uri) = 0;
    // Saves the current sound as a user preset named `name`, listed by presets() from now on
    // (and by other programs that read presets); an error text for the user when it fails.
    virtual bool canSavePresets() const { return false; }
    virtual std::optional<std::string> savePreset(const std::string& name) = 0;

    // True when the plug-in has an editor of its own that can live in a native window.
    virtual bool hasOwnView() const = 0;
    // Creates that editor inside the native window `parent`; null when it fails.
    virtual std::unique_ptr<PluginView> createView(std::uintptr_t parent,
                                                   EditorCallbacks callbacks) = 0;
};

} // namespace tessiro
