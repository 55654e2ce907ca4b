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
    // Each dynamic property set is an event to the widget: only what differs is set.
    auto set = [&widget](const char* key, const QVariant& value) {
        if (widget.property(key) == value) return false;
        widget.setProperty(key, value);
        return true;
    };
    set(roleKey, int(role));
    bool changed = set(textKey, text);
    if (number) {
        changed = set(numberKey, *number) || changed;
        set(minimumKey, minimum);
        set(maximumKey, maximum);
    }
    if (changed && number && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(&widget, *number);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace tessiro
