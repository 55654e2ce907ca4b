#pragma once

#include <functional>
#include <string_view>

namespace tessiro {

// Developer-facing lines on standard output (never shown to the user). Not for the render thread.
void diagnostic(std::string_view line);

// Tests capture the lines instead; pass an empty function to restore standard output.
void setDiagnosticSinkForTesting(std::function<void(std::string_view)> sink);

} // namespace tessiro
