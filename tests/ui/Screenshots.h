#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace tessiro::test {

// Where a test leaves a picture to be looked at: <build>/screenshots/NAME. Empty when the
// folder cannot be made, so the picture's save fails and says so.
inline QString screenshotPath(const QString& name) {
    QDir folder(QCoreApplication::applicationDirPath() + "/../screenshots");
    if (!folder.mkpath(".")) return {};
    return folder.filePath(name);
}

} // namespace tessiro::test
