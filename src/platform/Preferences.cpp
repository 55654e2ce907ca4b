/*
 * Reads stored preference values as the type a caller wants. The boolean and number reads share
 * one conversion to double, numeric(), while the text and byte reads pick the variant's
 * alternatives themselves. Nothing is cached here, so each read depends only on what the virtual
 * value() returns at that moment.
 */
#include "platform/Preferences.h"

#include <charconv>
#include <cmath>

namespace tessiro {

namespace {

template <class... Fs> struct Overload : Fs... { using Fs::operator()...; };
// clang before 17 deduces no aggregate templates by itself.
template <class... Fs> Overload(Fs...) -> Overload<Fs...>;

std::optional<double> numeric(const PreferenceValue& v) {
    return std::visit(Overload{
                          [](bool b) -> std::optional<double> { return b ? 1.0 : 0.0; },
                          [](std::int64_t i) -> std::optional<double> { return double(i); },
                          [](double d) -> std::optional<double> { return d; },
                          [](const std::string& s) -> std::optional<double> {
                              // The whole string must be a number: "12" gives 12, but "12 dB" and
                              // an empty string give nothing. from_chars ignores the locale, so
                              // the decimal separator is a point on every system.
                              double d = 0;
                              auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
                              if (ec != std::errc() || ptr != s.data() + s.size()) return {};
                              return d;
                          },
                          [](const Bytes&) -> std::optional<double> { return {}; },
                      },
                      v);
}

} // namespace

bool Preferences::boolean(const std::string& key) const {
    auto v = value(key);
    if (!v) return false;
    if (auto* s = std::get_if<std::string>(&*v)) {
        return *s == "true" || *s == "YES" || *s == "yes" || numeric(*v).value_or(0) != 0;
    }
    return numeric(*v).value_or(0) != 0;
}

std::int64_t Preferences::integer(const std::string& key) const {
    auto v = value(key);
    if (!v) return 0;
    // Returned directly, because a double cannot hold every integer above 2^53.
    if (auto* i = std::get_if<std::int64_t>(&*v)) return *i;
    auto d = numeric(*v);
    // Casting a double outside the int64 range (about 9.22e18) is undefined, so larger values read
    // as 0; within it the fraction is cut, -2.7 giving -2.
    if (!d || !std::isfinite(*d) || std::fabs(*d) > 9.2e18) return 0;
    return static_cast<std::int64_t>(*d);
}

double Preferences::number(const std::string& key) const {
    auto v = value(key);
    if (!v) return 0;
    return numeric(*v).value_or(0);
}

std::optional<double> Preferences::finiteNumber(const std::string& key) const {
    auto v = value(key);
    if (!v) return {};
    auto d = numeric(*v);
    if (!d || !std::isfinite(*d)) return {};
    return d;
}

std::optional<std::string> Preferences::string(const std::string& key) const {
    auto v = value(key);
    if (!v) return {};
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(&*v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&*v)) {
        char buf[32];
        // Without a format to_chars writes the shortest text that reads back as the same double,
        // which fits in 32 characters.
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        return std::string(buf, ptr);
    }
    // A stored boolean has no text form and reads as absent, like bytes.
    return {};
}

std::optional<Bytes> Preferences::data(const std::string& key) const {
    auto v = value(key);
    if (!v) return {};
    if (auto* b = std::get_if<Bytes>(&*v)) return *b;
    return {};
}

} // namespace tessiro
