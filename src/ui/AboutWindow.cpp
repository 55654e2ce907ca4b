/*
 * Fills a dialog once, in its constructor, with a single column of centred rows and an Ok button;
 * nothing is updated afterwards. The text rows all go through one helper, which sets font, colour
 * and object name, and Qt parenthood makes the dialog own its widgets.
 */
#include "ui/AboutWindow.h"

#include "ui/Credits.h"
#include "ui/Glyphs.h"
#include "ui/QtStrings.h"
#include "ui/Theme.h"
#include "ui/UiTexts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessiro {

namespace {

QLabel* centred(const QString& text, const QFont& font, const QColor& colour, QWidget* parent,
                const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    // Plain text keeps characters such as < or & in a name or credit from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    // palette() gives a copy to edit; only setting it back colours the label.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

} // namespace

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("about"));
    setWindowTitle(qs(uiTexts::aboutApp));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 22, 28, 18);
    column->setSpacing(6);

    auto* icon = new QLabel(this);
    icon->setPixmap(applicationIcon().pixmap(QSize(64, 64)));
    icon->setAlignment(Qt::AlignHCenter);
    column->addWidget(icon);
    column->addSpacing(4);
    column->addWidget(centred(qs(Credits::appName()), Theme::font(15, QFont::Bold), Theme::text(),
                              this, "aboutName"));
    QString version = qs(uiTexts::versionWord) + qs(Credits::version());
    // The build is optional: with build 42 the row ends in " (42)", without one the version stands
    // alone.
    if (auto build = Credits::build()) version += QStringLiteral(" (%1)").arg(qs(*build));
    column->addWidget(centred(version, Theme::caption(), Theme::muted(), this, "aboutVersion"));
    column->addSpacing(10);
    column->addWidget(
        centred(qs(uiTexts::ideaAndConcept) + QStringLiteral(": ") + qs(Credits::authorCredit()),
                Theme::caption(), Theme::text2(), this, "aboutCredits"));
    column->addSpacing(8);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    column->addWidget(buttons);
    setMinimumWidth(280);
    // The dialog follows its layout's size hint, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace tessiro
