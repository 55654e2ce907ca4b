/*
 * Collects the program's identity from the Qt application object and the build setting, and joins
 * it with the system's details into a one-line report. The report taking a Desktop only gathers
 * the values; the other overload formats what it is given and reads no global state.
 */
#include "ui/Credits.h"

#include "platform/Desktop.h"
#include "ui/AboutWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <charconv>
#include <vector>

namespace tessiro {

std::string Credits::appName() {
    QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty()) name = QCoreApplication::applicationName();
    if (name.isEmpty()) name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return name.toStdString();
}

std::string Credits::version() {
    QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? std::string("?") : v.toStdString();
}

std::optional<std::string> Credits::build() {
#ifdef TESSIRO_BUILD
    std::string b = TESSIRO_BUILD;
    if (!b.empty() && b != version()) return b;
#endif
    return std::nullopt;
}

std::string Credits::authorCredit() {
    return "Orlo, 2026";
}

std::string Credits::systemVersion(const std::string& release) {
    std::vector<unsigned long> numbers;
    const char* p = release.data();
    const char* end = p + release.size();
    while (numbers.size() < 3) {
        unsigned long n = 0;
        auto [next, ec] = std::from_chars(p, end, n);
        // Reached when no digit follows, as in "6.x", and also when a number is too large for the
        // type.
        if (ec != std::errc()) break;
        numbers.push_back(n);
        p = next;
        // The end has to be tested before the character is read, as the text may finish right
        // after a number.
        if (p == end || *p != '.') break;
        ++p;
    }
    // One number is not enough for major.minor, so "6" or "rolling" comes back as it was.
    if (numbers.size() < 2) return release;
    std::string text = std::to_string(numbers[0]);
    text += '.';
    text += std::to_string(numbers[1]);
    if (numbers.size() == 3 && numbers[2] != 0) {
        text += '.';
        text += std::to_string(numbers[2]);
    }
    return text;
}

std::string Credits::versionReport(const std::string& appName, const std::string& version,
                                   const std::optional<std::string>& build,
                                   const std::string& osName, const std::string& osVersion,
                                   const std::string& cpuWord) {
    std::string report = appName + " " + version;
    if (build) report += " (" + *build + ")";
    report += " · " + osName + " " + systemVersion(osVersion);
    report += " · " + cpuWord;
    return report;
}

std::string Credits::versionReport(Desktop& desktop) {
    return versionReport(appName(), version(), build(), desktop.osName(), desktop.osVersion(),
                         desktop.cpuWord());
}

void Credits::showAboutPanel(QWidget* parent) {
    AboutWindow about(parent);
    about.exec();
}

} // namespace tessiro
