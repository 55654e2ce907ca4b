#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessiro {

// Developer-facing lines on standard output (never shown to the user). Not for the render thread.
void diagnostic(std::string_view line);
// Several lines in order, in as few writes as they fit in: a chord's trace costs one.
void diagnostics(const std::vector<std::string>& lines);

// Tests capture the lines instead; pass an empty function to restore standard output.
void setDiagnosticSinkForTesting(std::function<void(std::string_view)> sink);

} // namespace tessiro
