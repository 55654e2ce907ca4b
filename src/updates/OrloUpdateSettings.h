#pragma once

#include "util/Signal.h"

namespace tessiro {

class Preferences;

// Whether Tessiro looks for a new version by itself after launch ("updates.automatic").
class OrloUpdateSettings {
public:
    static constexpr const char* automaticKey = "updates.automatic";

    explicit OrloUpdateSettings(Preferences& preferences);

    // True unless a boolean false is stored.
    Observable<bool> automatic;
    // Every assignment is written back, changed or not.
    void setAutomatic(bool on);

private:
    Preferences& preferences_;
};

} // namespace tessiro
