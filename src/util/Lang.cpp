#include "util/Lang.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace tessiro {

namespace {

// -1 undecided, 0 English, 1 Polish.
std::atomic<int> decided{-1};

bool offered(std::string_view tag) {
    // "C" and "POSIX" are no language: they fall through to the next source.
    return !tag.empty() && tag != "C" && tag != "POSIX";
}

} // namespace

bool Lang::decidePolish(const char* language, const char* lcAll, const char* lcMessages,
                        const char* lang) {
    // LANGUAGE is a colon-separated list; the first entry Tessiro offers (any language,
    // since English is the fallback for all of them) decides.
    if (language && *language) {
        std::string_view list(language);
        while (!list.empty()) {
            auto colon = list.find(':');
            std::string_view entry = list.substr(0, colon);
            if (offered(entry)) return entry.rfind("pl", 0) == 0;
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value && offered(value)) return std::string_view(value).rfind("pl", 0) == 0;
    }
    return false;
}

bool Lang::isPolish() {
    int value = decided.load(std::memory_order_acquire);
    if (value < 0) {
        value = decidePolish(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                             std::getenv("LC_MESSAGES"), std::getenv("LANG"))
                    ? 1
                    : 0;
        int expected = -1;
        if (!decided.compare_exchange_strong(expected, value)) value = expected;
    }
    return value == 1;
}

void Lang::setPolishForTesting(bool polish) {
    decided.store(polish ? 1 : 0);
}

} // namespace tessiro
