/*
 * Reads the switch for automatic checks from the preferences once, at construction, and writes it
 * back on each setAutomatic().
 */
#include "updates/OrloUpdateSettings.h"

#include "platform/Preferences.h"

#include <variant>

namespace tessiro {

namespace {

bool storedAutomatic(const Preferences& preferences) {
    auto stored = preferences.value(OrloUpdateSettings::automaticKey);
    // A stored value of another type counts as unset.
    if (stored && std::holds_alternative<bool>(*stored)) return std::get<bool>(*stored);
    return true;
}

} // namespace

OrloUpdateSettings::OrloUpdateSettings(Preferences& preferences)
    : automatic(storedAutomatic(preferences)), preferences_(preferences) {}

void OrloUpdateSettings::setAutomatic(bool on) {
    automatic.set(on);
    preferences_.setBool(automaticKey, on);
}

} // namespace tessiro
