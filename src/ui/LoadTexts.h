/*
 * Holds, as compile-time constants, the short labels and longer explanations for DSP, CPU, RAM and
 * dropouts, each with its English wording first and the Polish one second. A swapped pair would
 * still compile and only show the wrong language.
 */
#pragma once

#include "util/Lang.h"

namespace tessiro::loadTexts {

inline constexpr Text dsp{"DSP", "DSP"};
inline constexpr Text cpu{"CPU", "CPU"};
inline constexpr Text ram{"RAM", "RAM"};
inline constexpr Text dropouts{"Dropouts", "Przerwy"};
inline constexpr Text inactive{"–", "–"}; // an en dash

// Adjacent string literals join into one, so only the comma between the two groups separates the
// languages; the blanks at the line ends keep words apart.
inline constexpr Text dspHelp{
    "How much of each buffer's time all plug-ins need to compute the sound. At 100% you will "
    "hear clicks – increase the buffer or switch off an instrument.",
    "Ile czasu jednego bufora zajmuje policzenie dźwięku przez wszystkie wtyczki. Przy 100% "
    "pojawiają się trzaski – wtedy zwiększ bufor albo wyłącz któryś instrument."};
inline constexpr Text cpuHelp{
    "How much of the whole computer's processor power the program uses (plug-ins running in a "
    "separate process are not included).",
    "Ile mocy procesora całego komputera zużywa program (bez wtyczek działających w osobnym "
    "procesie)."};
inline constexpr Text ramHelp{"How much memory the program uses, plug-ins included.",
                              "Ile pamięci zajmuje program razem z wtyczkami."};
inline constexpr Text dropoutsHelp{
    "How many times the computer couldn't compute the sound in time (a possible click). Click "
    "to reset.",
    "Ile razy komputer nie zdążył policzyć dźwięku na czas (możliwy trzask). Kliknij, aby "
    "wyzerować."};

} // namespace tessiro::loadTexts
