#pragma once

#include "util/Lang.h"

#include <QString>

#include <string>

namespace tessiro {

// A text in the language of this run.
inline QString qs(const Text& text) {
    auto view = text.get();
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace tessiro
