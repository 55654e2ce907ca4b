#include "ui/ThemedGroupBox.h"

#include "ui/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessiro {

ThemedGroupBox::ThemedGroupBox(const QString& title, QWidget* parent) : QFrame(parent) {
    setAccessibleName(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(8);

    title_ = new QLabel(title, this);
    title_->setFont(Theme::subheadline(QFont::DemiBold));
    QPalette p = title_->palette();
    p.setColor(QPalette::WindowText, Theme::text2());
    title_->setPalette(p);
    outer->addWidget(title_);

    content_ = new QVBoxLayout;
    content_->setContentsMargins(4, 4, 4, 4);
    content_->setSpacing(8);
    outer->addLayout(content_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThemedGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    p.fillPath(shape, Theme::withAlpha(Theme::surface(), 0.9));
    p.setPen(QPen(Theme::line(), 1));
    p.drawPath(shape);
}

} // namespace tessiro
