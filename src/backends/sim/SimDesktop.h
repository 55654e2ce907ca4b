/*
 * Stores requests in public fields and opens nothing: URLs and folders pile up in call order,
 * while the clipboard keeps only the last text. A test can replace the version and CPU strings
 * before they are read.
 */
#pragma once

#include "platform/Desktop.h"

#include <string>
#include <vector>

namespace tessiro {

// Records what was asked of the desktop.
class SimDesktop final : public Desktop {
public:
    void copyToClipboard(const std::string& text) override { clipboard = text; }
    void openUrl(const std::string& url) override { openedUrls.push_back(url); }
    void revealFolder(const std::string& path) override { revealed.push_back(path); }
    std::string osName() override { return "Linux"; }
    std::string osVersion() override { return version; }
    std::string cpuWord() override { return cpu; }

    std::string clipboard;
    std::vector<std::string> openedUrls;
    std::vector<std::string> revealed;
    std::string version = "6.1.0";
    std::string cpu = "x86_64";
};

} // namespace tessiro
