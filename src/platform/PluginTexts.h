#pragma once

#include "util/Lang.h"

namespace tessiro::pluginTexts {

// Why an instrument did not load, as plug-in hosts and the host's loading report it.
inline constexpr Text couldNotLoad{"Couldn't load", "Nie udało się załadować"};
inline constexpr Text pluginNotAvailable{"Plug-in not available on this computer",
                                         "Wtyczka niedostępna w systemie"};
inline constexpr Text couldNotSavePreset{"Couldn't save the preset",
                                         "Nie udało się zapisać presetu"};

} // namespace tessiro::pluginTexts
