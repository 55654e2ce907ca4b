/*
 * Holds message texts in English and Polish, in that order, each left open where a detail is to be
 * joined on.
 */
#pragma once

#include "util/Lang.h"

namespace tessiro::lv2Texts {

inline constexpr Text missingFeature{"The plug-in needs the LV2 feature ",
                                     "Wtyczka wymaga funkcji LV2 "};
// Ends the sentence missingFeature begins; the feature goes between them, hence the leading comma.
inline constexpr Text missingFeatureEnd{", which Tessiro does not offer",
                                        ", której Tessiro nie oferuje"};
inline constexpr Text libraryNotOpened{"The plug-in's library cannot be opened: ",
                                       "Nie można otworzyć biblioteki wtyczki: "};
inline constexpr Text unknownPort{"The plug-in has a port Tessiro cannot connect: ",
                                  "Wtyczka ma port, którego Tessiro nie umie podłączyć: "};

} // namespace tessiro::lv2Texts
