/*
 * Prepares help data for display, numbering the steps of a section and cutting a key row's text
 * into key caps and separators.
 */
#include "ui/HelpDoc.h"

namespace tessiro {

std::vector<int> stepNumbers(const std::vector<HelpItem>& items) {
    std::vector<int> numbers;
    numbers.reserve(items.size());
    int count = 0;
    for (const HelpItem& item : items)
        numbers.push_back(item.kind == HelpItem::Kind::step ? ++count : 0);
    return numbers;
}

std::vector<KeyToken> keyTokens(std::string_view keys) {
    std::vector<KeyToken> tokens;
    while (!keys.empty()) {
        size_t space = keys.find(' ');
        std::string_view piece = keys.substr(0, space);
        if (!piece.empty()) {
            bool separator = piece == "/" || piece == "…" || piece == "–";
            tokens.push_back({std::string(piece), separator});
        }
        if (space == std::string_view::npos) break;
        // Steps past the space just found. A doubled space yields an empty piece, which is dropped
        // above.
        keys.remove_prefix(space + 1);
    }
    return tokens;
}

} // namespace tessiro
