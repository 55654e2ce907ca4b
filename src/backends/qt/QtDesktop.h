#pragma once

#include "platform/Desktop.h"

namespace tessiro {

// Clipboard, browser and file manager over Qt and D-Bus. Main thread.
class QtDesktop final : public Desktop {
public:
    void copyToClipboard(const std::string& text) override;
    // Web addresses only: anything but http(s) is refused.
    void openUrl(const std::string& url) override;
    // Shows the folder in the file manager; nothing happens when it is not an existing folder.
    void revealFolder(const std::string& path) override;
    std::string osName() override { return "Linux"; }
    std::string osVersion() override; // the kernel release, e.g. "6.1.0-18-amd64"
    std::string cpuWord() override;

    // "x86_64" for the x86-64 family, "arm64" for 64-bit ARM, other names unchanged.
    static std::string cpuWordFor(const std::string& qtArchitecture);
    static bool isWebUrl(const std::string& url);
};

} // namespace tessiro
