/*
 * Holds the host's messages as pairs, English first and Polish second. Many are fragments that
 * callers join with a name, number or error, so their leading and trailing spaces, colons,
 * brackets and quotes are part of the result. Changing one fragment means checking both languages
 * and the pieces it is joined to.
 */
#pragma once

#include "util/Lang.h"

namespace tessiro::texts {

inline constexpr Text chooseOutputDevice{"Choose an output device", "Wybierz urządzenie wyjściowe"};
// start() appends the output device's name.
inline constexpr Text runningOutput{"Running – output: ", "Działa – wyjście: "};
// Followed either by the reason the audio system is unavailable or by the engine's own start
// error. With no device and no such reason, start() reports chooseOutputDevice instead.
inline constexpr Text couldNotStartAudio{"Couldn't start audio: ",
                                         "Nie udało się uruchomić audio: "};
inline constexpr Text stopped{"Stopped", "Zatrzymano"};
inline constexpr Text couldNotStopAudio{"Couldn't stop audio: ", "Nie udało się zatrzymać audio: "};
// Reported after stop() has reported its own outcome, so this is the later of the two messages.
inline constexpr Text configurationChangedClickStart{
    "The audio device changed its configuration – click Start",
    "Urządzenie audio zmieniło konfigurację – kliknij Start"};
// latencyText() replaces exactly the text "%.1f", twice and in order: milliseconds, then kHz. With
// 256 frames at 48000 Hz the values are 5.3 and 48.0. A translation must keep that order, and a
// placeholder written differently would be shown as it stands.
inline constexpr Text latencyFormat{"≈ %.1f ms at %.1f kHz", "≈ %.1f ms przy %.1f kHz"};
// The bracket opened here is closed by latencyText() after the size, as in " (device set 512)". It
// is added only when the actual size differs from the chosen one.
inline constexpr Text deviceSet{" (device set ", " (urządzenie ustawiło "};
inline constexpr Text noAudioInput{"No audio input", "Brak wejścia audio"};
inline constexpr Text invalidSound{"Plug-in output invalid sound – silenced and reset",
                                   "Wtyczka wydała nieprawidłowy dźwięk – wyciszono i wyzerowano"};
inline constexpr Text pluginCrashedRestarting{"Plug-in crashed – restarting",
                                              "Wtyczka uległa awarii – ponowne uruchamianie"};
inline constexpr Text pluginCrashed{"Plug-in crashed", "Wtyczka uległa awarii"};
inline constexpr Text midiErrorClient{"MIDI error (client): ", "Błąd MIDI (klient): "};
inline constexpr Text midiErrorPort{"MIDI error (port): ", "Błąd MIDI (port): "};
inline constexpr Text sourceFallback{"Source ", "Źródło "};
inline constexpr Text midiOutputFallback{"MIDI output ", "Wyjście MIDI "};
inline constexpr Text startHostFirst{"Start the host first", "Najpierw uruchom hosta"};

// Setups
inline constexpr Text couldNotReadSetup{"Couldn't read setup ", "Nie udało się odczytać zestawu "};
inline constexpr Text setupWord{"Setup ", "Zestaw "};
// Starts with a space and a dash because it continues a sentence.
inline constexpr Text clickStart{" – click Start", " – kliknij Uruchom"};
inline constexpr Text saveSetupTitle{"Save setup ", "Zapisz zestaw "};
// Ends with an opening quote, which differs between the languages; replaceInfoEnd supplies the
// closing one.
inline constexpr Text replaceInfoStart{"This will replace the saved setup “",
                                       "Zastąpi zapisany zestaw „"};
inline constexpr Text replaceInfoEnd{"”.", "”."};
inline constexpr Text saveInfo{
    "Saves the current instruments, channels, levels and plug-in sounds.",
    "Zapisze obecne instrumenty, kanały, poziomy i brzmienia wtyczek."};
inline constexpr Text saveButton{"Save", "Zapisz"};
inline constexpr Text savedSetup{"Saved setup ", "Zapisano zestaw "};
inline constexpr Text couldNotSave{"Couldn't save the setup: ", "Nie udało się zapisać zestawu: "};
inline constexpr Text couldNotRename{"Couldn't rename the setup: ",
                                     "Nie udało się zmienić nazwy zestawu: "};
inline constexpr Text couldNotDelete{"Couldn't delete the setup: ",
                                     "Nie udało się usunąć zestawu: "};
inline constexpr Text renameTitle{"Rename setup ", "Zmień nazwę zestawu "};
inline constexpr Text renameButton{"Rename", "Zmień"};
inline constexpr Text deleteStart{"Delete setup ", "Usunąć zestaw "};
// Carries its own leading space, so the text before it should not end with one. The closing quote
// is in deleteEnd, together with the question mark.
inline constexpr Text openQuote{" “", " „"};
inline constexpr Text deleteEnd{"”?", "”?"};
inline constexpr Text deleteInfo{
    "The instruments on screen stay as they are – only the saved setup is deleted.",
    "Instrumenty na ekranie zostaną bez zmian – usuwany jest tylko zapisany zestaw."};
inline constexpr Text deleteButton{"Delete", "Usuń"};
inline constexpr Text cancelButton{"Cancel", "Anuluj"};
inline constexpr Text damagedSetup{"The setup file is damaged and cannot be read.",
                                   "Plik zestawu jest uszkodzony i nie da się go odczytać."};
inline constexpr Text oversizedSetup{"The setup file is too large to be a setup.",
                                     "Plik zestawu jest zbyt duży jak na zestaw."};
// Lower case in both languages, so it reads on after a lead-in.
inline constexpr Text couldNotKeepDamaged{"the damaged file could not be moved aside",
                                          "nie udało się odłożyć uszkodzonego pliku"};

} // namespace tessiro::texts
