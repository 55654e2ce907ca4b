#pragma once

#include <string_view>

namespace tessiro::lv2Quirks {

// Plug-ins whose work() must not run beside run(), although LV2 allows it. samplv1 and drumkv1
// load a chosen sample in work(): they reset their voices and swap the sample run() plays from,
// and read the file's path from the host's atom input, which the next cycle rewrites. Beside
// run(), about one load in three left them silent for good.
bool keepsWorkApartFromRun(std::string_view pluginUri);

} // namespace tessiro::lv2Quirks
