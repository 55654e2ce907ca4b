/*
 * Holds the words of the recording controls as constexpr Text constants, each an English string
 * followed by its Polish one. A new constant needs both, in that order.
 */
#pragma once

#include "util/Lang.h"

namespace tessiro::recordTexts {

inline constexpr Text record{"Record", "Nagraj"};
inline constexpr Text stop{"Stop", "Zakończ"};
inline constexpr Text stopTip{"Stop recording (Ctrl+R)", "Zakończ nagrywanie (Ctrl+R)"};
// The tip comes in three parts. The second begins with a comma and the third with a space, so they
// join without added separators: "Record the mix, separate tracks and MIDI to…".
inline constexpr Text recordTipStart{"Record the mix", "Nagraj sumę"};
inline constexpr Text recordTipStems{", separate tracks", ", osobne ślady"};
inline constexpr Text recordTipEnd{" and MIDI to a session folder (Ctrl+R)",
                                   " i MIDI do folderu sesji (Ctrl+R)"};
inline constexpr Text recordings{"Recordings", "Nagrania"};
inline constexpr Text separateTracks{"Separate track for each instrument",
                                     "Osobny ślad każdego instrumentu"};
inline constexpr Text recordingsFolder{"Recordings folder…", "Folder nagrań…"};
inline constexpr Text showInFileManager{"Show in file manager", "Pokaż w menedżerze plików"};
inline constexpr Text elapsed{"Recording time", "Czas nagrania"};

} // namespace tessiro::recordTexts
