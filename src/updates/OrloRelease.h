#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessiro {

// One application's entry in the release feed.
struct OrloReleaseInfo {
    std::string version;
    std::string url; // the download page, opened in the browser
    std::optional<std::string> notesPl;
    std::optional<std::string> notesEn;

    bool operator==(const OrloReleaseInfo&) const = default;
};

// The release feed: application key → its published release.
struct OrloReleaseFeed {
    std::map<std::string, OrloReleaseInfo> apps;
};

// Decoded as a whole: absent when the body is not JSON or any entry lacks a string `version` or
// `url` (or has notes that are not strings). Unknown members are ignored.
std::optional<OrloReleaseFeed> decodeReleaseFeed(std::string_view body);

// This application's entry of a feed body; absent when the body does not decode, has no entry
// under `appKey`, or the entry's version is not a plain version text (the feed is outside
// input, and the version ends up in an alert).
std::optional<OrloReleaseInfo> releaseEntry(std::string_view body, const std::string& appKey);

// Digits, letters and ". + -", 1 to 32 characters: "1.4.2", "2.0b", "1.0-rc1".
bool isPlainVersionText(std::string_view version);

// Release notes as an alert may show them: control characters other than line breaks and tabs
// dropped, at most `maxBytes` of UTF-8 (cut at a character boundary, marked with "…").
std::string displayableNotes(std::string_view notes, std::size_t maxBytes = 2000);

} // namespace tessiro
