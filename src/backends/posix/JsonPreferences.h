#pragma once

#include "platform/MainLoop.h"
#include "platform/Preferences.h"

#include <cstdint>
#include <filesystem>
#include <map>

namespace tessiro {

// The preference store as one JSON object in a file, key → value with its type kept: integers
// without a fraction, doubles always with a fraction or exponent, data as {"base64": "…"}.
// Changes are written atomically: at once, or, given a main loop, once changes have paused for
// a moment (a dragged slider changes a value many times a second) and always on flush() and
// destruction. An unreadable file is renamed aside and the store starts empty. Main thread only.
class JsonPreferences final : public Preferences {
public:
    explicit JsonPreferences(std::filesystem::path file, MainLoop* writeBehind = nullptr);
    ~JsonPreferences() override;
    JsonPreferences(const JsonPreferences&) = delete;
    JsonPreferences& operator=(const JsonPreferences&) = delete;

    static constexpr double writeDelaySeconds = 0.5;
    // No real preference file comes near this; a larger one counts as unreadable.
    static constexpr std::uintmax_t fileLimit = 4 << 20;

    // $XDG_CONFIG_HOME/Tessiro/preferences.json (~/.config when the variable is unset).
    static std::filesystem::path defaultPath();

    std::optional<PreferenceValue> value(const std::string& key) const override;
    void setValue(const std::string& key, PreferenceValue value) override;
    void remove(const std::string& key) override;
    void flush() override;

    const std::filesystem::path& path() const { return path_; }

private:
    void load();
    void setAside();
    void save() const;
    void changed();

    std::filesystem::path path_;
    std::map<std::string, PreferenceValue> values_;
    MainLoop* loop_;
    TaskId pendingWrite_ = 0;
};

} // namespace tessiro
