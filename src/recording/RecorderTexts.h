/*
 * Holds the recorder's wording in English and Polish. Some entries become folder or file names on
 * disk, so they must stay free of characters such as '/'; others are fragments that the recorder
 * joins with values.
 */
#pragma once

#include "util/Lang.h"

namespace tessiro::recorderTexts {

inline constexpr Text session{"Session", "Sesja"};
inline constexpr Text mixFile{"Mix.wav", "Suma.wav"};
inline constexpr Text instrument{"Instrument", "Instrument"};
inline constexpr Text savingPrevious{"One moment – saving the previous recording",
                                     "Chwila – zapisuję poprzednie nagranie"};
inline constexpr Text chooseFolderFirst{"Choose a folder for recordings to start recording",
                                        "Wybierz folder na nagrania, żeby nagrywać"};
// Ends in a space because the system's reason is appended directly.
inline constexpr Text couldNotCreateFolder{"Couldn't create the recording folder: ",
                                           "Nie udało się utworzyć folderu nagrania: "};
inline constexpr Text recording{"Recording: ", "Nagrywanie: "};
inline constexpr Text interrupted{"Recording interrupted: ", "Nagrywanie przerwane: "};
inline constexpr Text diskTooSlow{"the disk is not keeping up with the recording",
                                  "dysk nie nadąża z zapisem nagrania"};
inline constexpr Text saved{"Saved ", "Zapisano "};
// Opens a bracket that the recorder closes after the count, as in "Saved 1:05 – Session … (audio
// files: 3)".
inline constexpr Text audioFiles{" (audio files: ", " (plików audio: "};
inline constexpr Text chooseFolderMessage{
    "Choose the folder where Orlo Tessiro will save your recordings.",
    "Wybierz folder, w którym Orlo Tessiro będzie zapisywać nagrania."};

} // namespace tessiro::recorderTexts
