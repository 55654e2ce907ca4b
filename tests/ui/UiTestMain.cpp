// The widget tests need one QApplication for the whole run, on the offscreen platform unless
// the environment asks for another.
#include "ui/Theme.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessiro"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orlo Tessiro"));
    QApplication::setApplicationVersion(QStringLiteral(TESSIRO_VERSION));
    tessiro::Theme::apply(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
