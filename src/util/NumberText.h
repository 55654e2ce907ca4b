#pragma once

#include <string>

namespace tessiro {

// A number shown to the user, with `decimals` digits after the decimal separator of the
// language of this run: a comma in Polish ("4,0"), a point in English ("4.0"). The process
// locale plays no part (the window may run under any).
std::string decimalText(double value, int decimals);

} // namespace tessiro
