#pragma once

#include "midi/ControlMappings.h"

#include <QString>

class QWidget;

namespace tessiro {

class ContentView;
class MidiLearn;
class TessiroManager;

// What a target is called in the list of mappings ("Level 2", "Setup 3").
QString controlTargetName(ControlTargetRef target);
// Where a mapping comes from ("CC 7, channel 1, Desk").
QString controlSourceText(const ControlSource& source, TessiroManager& host);

// Makes `widget` learnable: a context menu (mouse or menu key) with "Learn MIDI control" and,
// once mapped, "Forget MIDI control"; a mark while learning, a small mark once mapped (hollow
// while a fader waits for pickup) and the source in the tooltip and accessible description.
// Esc cancels learning. Lives as long as the widget.
void makeLearnable(QWidget& widget, TessiroManager& host, ControlTargetRef target);
// Every learnable control of the main window: each slot's level, mute and hold, the master
// volume, the ten setup buttons, Start/Stop and the panic button.
void makeContentLearnable(ContentView& content, TessiroManager& host);

} // namespace tessiro
