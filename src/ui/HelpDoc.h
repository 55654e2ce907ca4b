#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessiro {

// One row of a key table: the keys ("Z / X") and what they do.
struct HelpKeyRow {
    std::string keys;
    std::string action;
};

// One paragraph of a help section. Texts are inline Markdown (bold and italic only).
struct HelpItem {
    enum class Kind { step, bullet, note, keys };

    Kind kind;
    std::string text;             // step, bullet, note
    std::vector<HelpKeyRow> rows; // keys

    static HelpItem step(std::string text) { return {Kind::step, std::move(text), {}}; }
    static HelpItem bullet(std::string text) { return {Kind::bullet, std::move(text), {}}; }
    static HelpItem note(std::string text) { return {Kind::note, std::move(text), {}}; }
    static HelpItem keys(std::vector<HelpKeyRow> rows) { return {Kind::keys, {}, std::move(rows)}; }
};

struct HelpSection {
    std::string id; // fresh for every section value; identifies it in a list, nothing more
    std::string title;
    std::vector<HelpItem> items;
};

struct HelpDoc {
    std::string title;
    std::string lead;
    std::vector<HelpSection> sections;
};

// The number shown before each item: the steps of the section counted so far (1, 2, 3 …),
// 0 for the other kinds, which neither advance nor reset the count.
std::vector<int> stepNumbers(const std::vector<HelpItem>& items);

// A key-table row's keys split at spaces: "/", "…" and "–" are separators, the rest key caps.
struct KeyToken {
    std::string text;
    bool separator;

    bool operator==(const KeyToken&) const = default;
};
std::vector<KeyToken> keyTokens(std::string_view keys);

} // namespace tessiro
