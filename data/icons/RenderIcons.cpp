// Build tool: draws the application icon (the one the window shows) as PNG files for the icon
// theme, one per size: render-icons OUTPUT_FOLDER SIZE...  writes OUTPUT_FOLDER/SIZE.png.
#include "ui/Glyphs.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: render-icons OUTPUT_FOLDER SIZE...\n");
        return 2;
    }
    QDir out(args[1]);
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args[1]));
        return 1;
    }
    const QIcon icon = tessiro::applicationIcon();
    for (qsizetype i = 2; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "not an icon size: %s\n", qPrintable(args[i]));
            return 2;
        }
        const QString file = out.filePath(QStringLiteral("%1.png").arg(size));
        if (!icon.pixmap(QSize(size, size)).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
