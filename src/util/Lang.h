#pragma once

#include <string>
#include <string_view>

namespace tessiro {

// Decided once per process from the user's preferred UI languages; a test can set it.
class Lang {
public:
    static bool isPolish();
    static void setPolishForTesting(bool polish);
    // The decision rule on its own, for tests: LANGUAGE list, else LC_ALL, LC_MESSAGES, LANG.
    static bool decidePolish(const char* language, const char* lcAll, const char* lcMessages,
                             const char* lang);
};

// One user-visible text in both languages.
struct Text {
    std::string_view english;
    std::string_view polish;

    std::string_view get() const { return Lang::isPolish() ? polish : english; }
    std::string str() const { return std::string(get()); }
    operator std::string() const { return str(); }
};

} // namespace tessiro
