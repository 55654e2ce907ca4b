#pragma once

#include <cstdint>
#include <optional>

namespace tessiro {

// Physical key positions of a PC/ANSI keyboard, numbered as the classic ANSI virtual key codes
// and named by what the key carries on a US layout. The computer keyboard's tables use them, so
// playing works the same whatever layout the user types with.
namespace keyCode {
inline constexpr std::uint16_t a = 0x00;
inline constexpr std::uint16_t s = 0x01;
inline constexpr std::uint16_t d = 0x02;
inline constexpr std::uint16_t f = 0x03;
inline constexpr std::uint16_t h = 0x04;
inline constexpr std::uint16_t g = 0x05;
inline constexpr std::uint16_t z = 0x06;
inline constexpr std::uint16_t x = 0x07;
inline constexpr std::uint16_t c = 0x08;
inline constexpr std::uint16_t v = 0x09;
inline constexpr std::uint16_t b = 0x0B;
inline constexpr std::uint16_t q = 0x0C;
inline constexpr std::uint16_t w = 0x0D;
inline constexpr std::uint16_t e = 0x0E;
inline constexpr std::uint16_t r = 0x0F;
inline constexpr std::uint16_t y = 0x10;
inline constexpr std::uint16_t t = 0x11;
inline constexpr std::uint16_t digit1 = 0x12;
inline constexpr std::uint16_t digit2 = 0x13;
inline constexpr std::uint16_t digit3 = 0x14;
inline constexpr std::uint16_t digit4 = 0x15;
inline constexpr std::uint16_t digit6 = 0x16;
inline constexpr std::uint16_t digit5 = 0x17;
inline constexpr std::uint16_t equal = 0x18;
inline constexpr std::uint16_t digit9 = 0x19;
inline constexpr std::uint16_t digit7 = 0x1A;
inline constexpr std::uint16_t minus = 0x1B;
inline constexpr std::uint16_t digit8 = 0x1C;
inline constexpr std::uint16_t digit0 = 0x1D;
inline constexpr std::uint16_t rightBracket = 0x1E;
inline constexpr std::uint16_t o = 0x1F;
inline constexpr std::uint16_t u = 0x20;
inline constexpr std::uint16_t leftBracket = 0x21;
inline constexpr std::uint16_t i = 0x22;
inline constexpr std::uint16_t p = 0x23;
inline constexpr std::uint16_t returnKey = 0x24;
inline constexpr std::uint16_t l = 0x25;
inline constexpr std::uint16_t j = 0x26;
inline constexpr std::uint16_t quote = 0x27;
inline constexpr std::uint16_t k = 0x28;
inline constexpr std::uint16_t semicolon = 0x29;
inline constexpr std::uint16_t backslash = 0x2A;
inline constexpr std::uint16_t comma = 0x2B;
inline constexpr std::uint16_t slash = 0x2C;
inline constexpr std::uint16_t n = 0x2D;
inline constexpr std::uint16_t m = 0x2E;
inline constexpr std::uint16_t period = 0x2F;
inline constexpr std::uint16_t tab = 0x30;
inline constexpr std::uint16_t space = 0x31;
inline constexpr std::uint16_t grave = 0x32;
inline constexpr std::uint16_t backspace = 0x33;
inline constexpr std::uint16_t escape = 0x35;
} // namespace keyCode

// The position of an X11/XKB keycode (evdev code + 8, what Qt reports as the native scan code)
// on a PC keyboard; absent for keys outside the main block of letters, digits and punctuation.
std::optional<std::uint16_t> keyCodeForXkbKeycode(unsigned xkbKeycode);

} // namespace tessiro
