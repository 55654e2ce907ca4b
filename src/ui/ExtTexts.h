/*
 * Holds the English and Polish wording for an external instrument slot as compile-time pairs,
 * English first. Being inline constants in a header, they can be included from several sources
 * without duplicate definitions.
 */
#pragma once

#include "util/Lang.h"

namespace tessiro::extTexts {

inline constexpr Text title{"EXT IN", "EXT IN"};
// Adjacent literals join into one string per language, so the comma after the English text is all
// that separates the pair.
inline constexpr Text description{
    "External instrument: notes go out over MIDI (e.g. to an iPad or a synth), the sound comes "
    "back through an audio input and plays like any other slot.",
    "Instrument zewnętrzny: nuty wychodzą przez MIDI (np. do iPada albo syntezatora), dźwięk "
    "wraca wejściem audio i gra jak każdy inny slot."};
inline constexpr Text audioInput{"Audio input", "Wejście audio"};
inline constexpr Text channels{"Channels", "Kanały"};
inline constexpr Text midiOutput{"MIDI output", "Wyjście MIDI"};
inline constexpr Text systemDefaultInput{"System default input", "Domyślne wejście systemu"};
inline constexpr Text disconnectedDevice{"Disconnected device", "Niepodłączone urządzenie"};
// The dashes set this entry apart from the names of real ports.
inline constexpr Text noMidiOutput{"— none (audio only) —", "— brak (tylko dźwięk) —"};
inline constexpr Text note{
    "Notes for EXT IN are chosen like for a plug-in: with the MIDI input and channel in the slot "
    "row. The lowest latency comes from using the same audio interface for input and output.",
    "Nuty dla EXT IN wybierasz jak dla wtyczki: wejściem MIDI i kanałem w wierszu slotu. "
    "Najniższe opóźnienie daje wejście i wyjście na tym samym interfejsie audio."};

} // namespace tessiro::extTexts
