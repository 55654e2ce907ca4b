#pragma once

#include "util/Lang.h"
#include "util/NumberText.h"

#include <QLocale>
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

// For widgets that write and read numbers themselves (spin boxes): the language's decimal
// separator, as decimalText() writes it, whatever the process locale.
inline QLocale numberLocale() {
    QLocale locale = Lang::isPolish() ? QLocale(QLocale::Polish, QLocale::Poland)
                                      : QLocale(QLocale::English, QLocale::UnitedStates);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace tessiro
