/*
 * Hands text, web addresses and folders to the desktop, and names the kernel and the processor.
 * Addresses and folders are checked first, and one that fails is dropped without a message. A
 * folder goes to the file manager over D-Bus, with the desktop's default opener as the fallback.
 */
#include "backends/qt/QtDesktop.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>
#include <QUrl>

namespace tessiro {

void QtDesktop::copyToClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

bool QtDesktop::isWebUrl(const std::string& url) {
    // Strict parsing rejects a malformed address instead of repairing it; openUrl() parses in the
    // same mode, so it opens what was checked here.
    QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return false;
    QString scheme = parsed.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

void QtDesktop::openUrl(const std::string& url) {
    if (!isWebUrl(url)) return;
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

void QtDesktop::revealFolder(const std::string& path) {
    QFileInfo info(QString::fromStdString(path));
    if (!info.exists() || !info.isDir()) return;
    const QUrl folder = QUrl::fromLocalFile(info.absoluteFilePath());
    // Holds the URL by value, because the D-Bus answer comes after this method has returned.
    auto openFolder = [folder] { QDesktopServices::openUrl(folder); };

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems shows an item selected within its parent folder, whereas the fallback opens the
    // folder itself. The second argument is a startup id, left empty.
    call << QStringList{folder.toString()} << QString();
    // Asynchronous: a file manager that is slow to start must not stall the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolder](QDBusPendingCallWatcher* w) {
                         // A missing file manager service and 5 seconds without an answer both end
                         // here as errors.
                         if (w->isError()) openFolder();
                         // The watcher is still emitting its signal, so it must not be deleted
                         // directly.
                         w->deleteLater();
                     });
}

std::string QtDesktop::osVersion() {
    return QSysInfo::kernelVersion().toStdString();
}

std::string QtDesktop::cpuWordFor(const std::string& qtArchitecture) {
    if (qtArchitecture == "x86_64" || qtArchitecture == "amd64") return "x86_64";
    if (qtArchitecture == "arm64" || qtArchitecture == "aarch64") return "arm64";
    return qtArchitecture;
}

std::string QtDesktop::cpuWord() {
    return cpuWordFor(QSysInfo::currentCpuArchitecture().toStdString());
}

} // namespace tessiro
