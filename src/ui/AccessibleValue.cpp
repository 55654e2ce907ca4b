#include "ui/AccessibleValue.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

#include <mutex>

namespace tessiro {

namespace {

constexpr const char* roleKey = "tessiroAccessibleRole";
constexpr const char* textKey = "tessiroAccessibleText";
constexpr const char* numberKey = "tessiroAccessibleNumber";
constexpr const char* minimumKey = "tessiroAccessibleMinimum";
constexpr const char* maximumKey = "tessiroAccessibleMaximum";

class AccessibleReadout final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleReadout(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Role(w->property(roleKey).toInt())) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return widget()->property(textKey).toString();
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && widget()->property(numberKey).isValid()) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return widget()->property(numberKey); }
    void setCurrentValue(const QVariant&) override {} // read-only
    QVariant maximumValue() const override { return widget()->property(maximumKey); }
    QVariant minimumValue() const override { return widget()->property(minimumKey); }
    QVariant minimumStepSize() const override { return 0.0; }
};

QAccessibleInterface* readoutFactory(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->property(roleKey).isValid()) {
        return new AccessibleReadout(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void setAccessibleValue(QWidget& widget, QAccessible::Role role, const QString& text,
                        std::optional<double> number, double minimum, double maximum) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(readoutFactory); });
    bool changed = widget.property(textKey).toString() != text;
    widget.setProperty(roleKey, int(role));
    widget.setProperty(textKey, text);
    if (number) {
        changed = changed || widget.property(numberKey).toDouble() != *number;
        widget.setProperty(numberKey, *number);
        widget.setProperty(minimumKey, minimum);
        widget.setProperty(maximumKey, maximum);
    }
    if (changed && number && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(&widget, *number);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace tessiro
