#pragma once

#include <optional>
#include <string>

class QWidget;

namespace tessiro {

class Desktop;

// The program's name, version and build as the application states them, and the one-line
// version report for bug reports.
struct Credits {
    static std::string appName();              // display name, else name, else the process name
    static std::string version();              // "?" when unknown
    static std::optional<std::string> build(); // absent when there is none or it equals version
    static std::string authorCredit();

    // "Orlo Tessiro 1.2 (45) · Linux 6.1 · x86_64".
    static std::string versionReport(Desktop& desktop);
    static std::string versionReport(const std::string& appName, const std::string& version,
                                     const std::optional<std::string>& build,
                                     const std::string& osName, const std::string& osVersion,
                                     const std::string& cpuWord);
    // The leading major.minor.patch numbers of a release string, the patch only when it is not
    // 0: "6.1.0-18-amd64" → "6.1", "6.5.3" → "6.5.3"; unchanged when it does not start with one.
    static std::string systemVersion(const std::string& release);

    static void showAboutPanel(QWidget* parent);
};

} // namespace tessiro
