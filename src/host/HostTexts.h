#pragma once

#include "util/Lang.h"

namespace tessiro::texts {

inline constexpr Text chooseOutputDevice{"Choose an output device", "Wybierz urządzenie wyjściowe"};
inline constexpr Text runningOutput{"Running – output: ", "Działa – wyjście: "};
inline constexpr Text couldNotStartAudio{"Couldn't start audio: ",
                                         "Nie udało się uruchomić audio: "};
inline constexpr Text stopped{"Stopped", "Zatrzymano"};
inline constexpr Text configurationChangedClickStart{
    "The audio device changed its configuration – click Start",
    "Urządzenie audio zmieniło konfigurację – kliknij Start"};
inline constexpr Text latencyFormat{"≈ %.1f ms at %.1f kHz", "≈ %.1f ms przy %.1f kHz"};
inline constexpr Text deviceSet{" (device set ", " (urządzenie ustawiło "};
inline constexpr Text pluginNotAvailable{"Plug-in not available on this computer",
                                         "Wtyczka niedostępna w systemie"};
inline constexpr Text extInNotAvailable{"EXT IN is not available yet",
                                        "EXT IN nie jest jeszcze dostępne"};
inline constexpr Text invalidSound{"Plug-in output invalid sound – silenced and reset",
                                   "Wtyczka wydała nieprawidłowy dźwięk – wyciszono i wyzerowano"};
inline constexpr Text couldNotLoad{"Couldn't load", "Nie udało się załadować"};
inline constexpr Text pluginCrashedRestarting{"Plug-in crashed – restarting",
                                              "Wtyczka uległa awarii – ponowne uruchamianie"};
inline constexpr Text pluginCrashed{"Plug-in crashed", "Wtyczka uległa awarii"};
inline constexpr Text midiErrorClient{"MIDI error (client): ", "Błąd MIDI (klient): "};
inline constexpr Text midiErrorPort{"MIDI error (port): ", "Błąd MIDI (port): "};
inline constexpr Text sourceFallback{"Source ", "Źródło "};
inline constexpr Text midiOutputFallback{"MIDI output ", "Wyjście MIDI "};

} // namespace tessiro::texts
