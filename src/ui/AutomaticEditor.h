#pragma once

#include "host/ParameterTravel.h"
#include "platform/PluginEditor.h"
#include "util/RateGate.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace tessiro {

class FileParameterField;

// A control per input control port of a plug-in, grouped by its port groups: sliders over the
// port's range (on a log scale where the port asks), toggles, menus for enumerations; and a
// file chooser for each file the plug-in takes; below them, what the plug-in's output control
// ports show, at most 30 times a second.
class AutomaticEditor : public QWidget {
    Q_OBJECT
public:
    AutomaticEditor(PluginEditor* editor, EditorCallbacks callbacks, QWidget* parent = nullptr);

    // Shows the plug-in's current values (after a preset, a restored state or a setup).
    void refresh();

    // How a slider position maps to a value of the port and back.
    static constexpr int sliderSteps = ParameterTravel::sliderSteps;
    static int sliderPosition(const ParameterInfo& parameter, float value);
    static float sliderValue(const ParameterInfo& parameter, int position);
    static QString valueText(const ParameterInfo& parameter, float value);

    const std::vector<FileParameterField*>& fileFields() const { return files_; }
    // Each input control with the widget that shows it (a slider, a toggle or a menu).
    std::vector<std::pair<ParameterInfo, QWidget*>> parameterControls() const;
    // The value shown for an output port, by its name; empty when there is none.
    QString outputText(const QString& name) const;

private:
    struct Control {
        ParameterInfo parameter;
        QWidget* widget = nullptr; // QSlider, QCheckBox or QComboBox
        QLabel* value = nullptr;   // beside sliders
        float shown = 0.0f;
        bool known = false; // shown at least once
    };
    QWidget* makeControl(Control& control);
    void show(Control& control, float value);
    void changed(Control& control, float value);

    PluginEditor* editor_;
    std::function<void()> edited_;
    std::vector<Control> controls_;
    std::vector<FileParameterField*> files_;
    std::vector<Control> outputs_; // `value` shows them
    RateGate outputPace_{30};
    QElapsedTimer clock_;
};

} // namespace tessiro
