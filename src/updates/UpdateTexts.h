/*
 * Holds the English and Polish wording of the update check, English first in each pair. Sentences
 * around a name or version are split into pieces which the caller joins, so the spaces at their
 * edges are part of the text.
 */
#pragma once

#include "util/Lang.h"

namespace tessiro::updateTexts {

inline constexpr Text checkForUpdates{"Check for Updates…", "Sprawdź uaktualnienia…"};
inline constexpr Text checkAutomatically{"Check Automatically", "Sprawdzaj automatycznie"};

// "A new version of " + name + " is available: " + version
inline constexpr Text newVersionStart{"A new version of ", "Dostępna jest nowa wersja "};
// In Polish the version directly follows the name, so a single space is enough.
inline constexpr Text newVersionMiddle{" is available: ", " "};
// "You have version " + current + "."
inline constexpr Text youHaveStart{"You have version ", "Masz wersję "};
inline constexpr Text youHaveEnd{".", "."};
// The alert offers these three in this order and reads the answer by position.
inline constexpr Text download{"Download", "Pobierz"};
inline constexpr Text later{"Later", "Później"};
inline constexpr Text skipThisVersion{"Skip This Version", "Pomiń tę wersję"};

inline constexpr Text couldNotCheck{"Couldn't check for updates", "Nie udało się sprawdzić"};
inline constexpr Text checkConnection{"Check your internet connection and try again.",
                                      "Sprawdź połączenie z internetem i spróbuj ponownie."};
inline constexpr Text upToDate{"You're up to date", "Masz najnowszą wersję"};
// name + " " + current + " is the latest version."
inline constexpr Text latestEnd{" is the latest version.", " jest aktualny."};

} // namespace tessiro::updateTexts
