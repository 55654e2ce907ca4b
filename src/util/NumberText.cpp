#include "util/NumberText.h"

#include "util/Lang.h"

#include <algorithm>
#include <charconv>

namespace tessiro {

std::string decimalText(double value, int decimals) {
    char buf[400]; // the longest fixed double with a few decimals fits
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                   std::max(decimals, 0));
    std::string text = ec == std::errc() ? std::string(buf, end) : std::string("0");
    if (Lang::isPolish()) std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

} // namespace tessiro
