/*
 * Keeps a table from widget to spoken value and lets Qt's accessibility layer read from it.
 * setAccessibleValue fills the table and, on its first call, installs a factory; when Qt asks for
 * a widget's interface, the factory answers for widgets in the table with an object that looks its
 * data up afresh on each query. Entries leave the table when their widget is destroyed.
 */
#include "ui/AccessibleValue.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

#include <mutex>
#include <unordered_map>

namespace tessiro {

namespace {

// What a readout says. Kept beside the widget, not in dynamic properties: meters change their
// value a few times a second, and each property set is an event sent to the widget.
struct Readout {
    QAccessible::Role role = QAccessible::NoRole;
    QString text;
    std::optional<double> number;
    double minimum = 0;
    double maximum = 0;
};

// Main thread only, as widgets are.
std::unordered_map<const QObject*, Readout>& readouts() {
    static std::unordered_map<const QObject*, Readout> table;
    return table;
}

// Null means the object has no entry. The pointer survives later insertions, because an
// unordered_map does not move its elements when it grows.
const Readout* readoutOf(const QObject* object) {
    auto it = readouts().find(object);
    return it == readouts().end() ? nullptr : &it->second;
}

class AccessibleReadout final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    AccessibleReadout(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            const Readout* r = readoutOf(widget());
            return r ? r->text : QString();
        }
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        const Readout* r = readoutOf(widget());
        // The value interface is offered only once a number is stored; a readout with text alone
        // exposes just its text.
        if (type == QAccessible::ValueInterface && r && r->number) {
            // With two base classes the cast adjusts the address, which a bare void* of this would
            // not do.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return field(&Readout::number); }
    void setCurrentValue(const QVariant&) override {} // read-only
    QVariant maximumValue() const override { return field(&Readout::maximum); }
    QVariant minimumValue() const override { return field(&Readout::minimum); }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    QVariant field(double Readout::*member) const {
        const Readout* r = readoutOf(widget());
        // The limits mean nothing without a number, so they stay invalid until one is stored.
        return r && r->number ? QVariant(r->*member) : QVariant();
    }
    QVariant field(std::optional<double> Readout::*member) const {
        const Readout* r = readoutOf(widget());
        return r && (r->*member) ? QVariant(*(r->*member)) : QVariant();
    }
};

QAccessibleInterface* readoutFactory(const QString&, QObject* object) {
    const Readout* r = readoutOf(object);
    if (r && object->isWidgetType()) {
        return new AccessibleReadout(static_cast<QWidget*>(object), r->role);
    }
    // Null leaves the object to Qt's other factories and its default interfaces.
    return nullptr;
}

} // namespace

void setAccessibleValue(QWidget& widget, QAccessible::Role role, const QString& text,
                        std::optional<double> number, double minimum, double maximum) {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(readoutFactory); });
    auto [it, added] = readouts().try_emplace(&widget);
    if (added) {
        // Without this a new widget at the same address would inherit the old entry. The pointer
        // serves only as a key here, as the widget part is already gone.
        QObject::connect(&widget, &QObject::destroyed,
                         [](QObject* gone) { readouts().erase(gone); });
    }
    Readout& r = it->second;
    // Compared before the assignments below overwrite the old text.
    bool changed = r.text != text;
    r.role = role;
    r.text = text;
    if (number) {
        changed = changed || r.number != number;
        r.number = number;
        r.minimum = minimum;
        r.maximum = maximum;
    }
    // An event is built only for a real change while accessibility is in use; repeating the same
    // text and number costs no notification.
    if (changed && number && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(&widget, *number);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace tessiro
