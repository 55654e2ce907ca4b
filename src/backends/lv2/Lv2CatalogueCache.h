#pragma once

#include <lilv/lilv.h>

#include <filesystem>
#include <map>
#include <string>

namespace tessiro {

// What the catalogue learnt of each installed plug-in, kept between runs: reading every
// plug-in's description takes seconds with hundreds installed, and a start without changed
// bundles then reads none. An entry holds while the files lilv reads for that plug-in keep
// their paths, modification times and sizes. Main thread.
class Lv2CatalogueCache {
public:
    struct Entry {
        std::string signature;
        bool listed = false; // an instrument the catalogue shows
        std::string name;
        std::string maker;
        std::string missingFeature; // the URI of a required feature Tessiro does not offer
    };

    // Reads `file`; a missing or malformed one is an empty cache.
    explicit Lv2CatalogueCache(std::filesystem::path file);

    // Under the world's lock: the files that describe the plug-in, as the entry's key. Reads
    // no plug-in data, only the file system's records of the files.
    static std::string signatureOf(const LilvPlugin* plugin);

    // The entry of `uri` when its signature still matches.
    const Entry* find(const std::string& uri, const std::string& signature);
    void put(const std::string& uri, Entry entry);
    // Writes the entries found or put since reading, atomically, when they differ from what
    // was read. Errors are ignored: the next start scans again.
    void save();

private:
    std::filesystem::path file_;
    std::map<std::string, Entry> read_;
    std::map<std::string, Entry> kept_;
    bool changed_ = false;
};

} // namespace tessiro
