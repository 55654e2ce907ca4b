/*
 * Looks a plug-in's URI up in a short fixed list; only an exact match counts, so a variant needs
 * its own entry.
 */
#include "backends/lv2/Lv2Quirks.h"

#include <algorithm>
#include <array>

namespace tessiro::lv2Quirks {

bool keepsWorkApartFromRun(std::string_view pluginUri) {
    static constexpr std::array<std::string_view, 2> uris = {
        "http://samplv1.sourceforge.net/lv2",
        "http://drumkv1.sourceforge.net/lv2",
    };
    return std::find(uris.begin(), uris.end(), pluginUri) != uris.end();
}

} // namespace tessiro::lv2Quirks
