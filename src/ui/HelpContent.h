#pragma once

#include "ui/HelpDoc.h"

namespace tessiro {

// The user guide, in the language of this run.
struct HelpContent {
    // A new document on every call.
    static HelpDoc doc();
};

} // namespace tessiro
