#pragma once

#include <string>

namespace tessiro {

// Desktop services. Main thread.
class Desktop {
public:
    virtual ~Desktop() = default;

    virtual void copyToClipboard(const std::string& text) = 0;
    virtual void openUrl(const std::string& url) = 0;
    virtual void revealFolder(const std::string& path) = 0;
    virtual std::string osName() = 0;    // "Linux"
    virtual std::string osVersion() = 0; // kernel or distribution version
    virtual std::string cpuWord() = 0;   // "x86_64", "arm64"
};

} // namespace tessiro
