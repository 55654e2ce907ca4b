#pragma once

#include "midi/ControlMappings.h"

#include <QString>

class QWidget;

namespace tessiro {

class AutomaticEditor;
class ContentView;
class MidiLearn;
class PluginEditor;
class TessiroManager;

// What a target is called in the list of mappings ("Level 2", "Setup 3", "2: Overdrive").
QString controlTargetName(ControlTargetRef target);
QString controlTargetName(ControlTargetRef target, TessiroManager& host);
// Where a mapping comes from ("CC 7, channel 1, Desk"), and without its input.
QString controlSourceText(const ControlSource& source, TessiroManager& host);
QString controlNumberText(const ControlSource& source);
// What an input is called: its name, or its number while it is not connected.
QString midiInputName(std::int32_t sourceUID, TessiroManager& host);

// Makes `widget` learnable: a context menu (mouse or menu key) with "Learn MIDI control" and,
// once mapped, "Forget MIDI control"; a mark while learning, a small mark once mapped (hollow
// while a fader waits for pickup) and the source in the tooltip and accessible description.
// Esc cancels learning. Lives as long as the widget.
void makeLearnable(QWidget& widget, TessiroManager& host, ControlTargetRef target);
// Every learnable control of the main window: each slot's level, mute and hold, the master
// volume, the ten setup buttons, Start/Stop and the panic button.
void makeContentLearnable(ContentView& content, TessiroManager& host);
// Every control of an automatic editor, when `editor` belongs to a slot's plug-in.
void makeParametersLearnable(AutomaticEditor& view, PluginEditor* editor, TessiroManager& host);

} // namespace tessiro
