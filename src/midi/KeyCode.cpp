/*
 * Translates XKB keycodes into the position codes that the computer keyboard's tables are written
 * in, by searching one fixed table.
 */
#include "midi/KeyCode.h"

#include <utility>

namespace tessiro {

namespace {

using namespace keyCode;

// XKB keycode -> position. The evdev layout of a PC keyboard, row by row.
constexpr std::pair<unsigned, std::uint16_t> xkbPositions[] = {
    {9, escape},     {10, digit1},      {11, digit2},
    {12, digit3},    {13, digit4},      {14, digit5},
    {15, digit6},    {16, digit7},      {17, digit8},
    {18, digit9},    {19, digit0},      {20, minus},
    {21, equal},     {22, backspace},   {23, tab},
    {24, q},         {25, w},           {26, e},
    {27, r},         {28, t},           {29, y},
    {30, u},         {31, i},           {32, o},
    {33, p},         {34, leftBracket}, {35, rightBracket},
    {36, returnKey}, {38, a},           {39, s},
    {40, d},         {41, f},           {42, g},
    {43, h},         {44, j},           {45, k},
    {46, l},         {47, semicolon},   {48, quote},
    {49, grave},     {51, backslash},   {52, z},
    {53, x},         {54, c},           {55, v},
    {56, b},         {57, n},           {58, m},
    {59, comma},     {60, period},      {61, slash},
    {65, space},
};

} // namespace

// Takes the XKB number, not the raw evdev one: the A key is evdev 30, so 38 here, while passing 30
// would find U. The result is optional because 0 is a real position, that of A, and cannot stand
// for an unknown key. Left Shift (50), for example, has no entry.
std::optional<std::uint16_t> keyCodeForXkbKeycode(unsigned xkbKeycode) {
    for (const auto& [xkb, position] : xkbPositions) {
        if (xkb == xkbKeycode) return position;
    }
    return std::nullopt;
}

} // namespace tessiro
