#include "util/PlistCodec.h"

#include "util/Utf8.h"

#include <plist/plist.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tessiro {

namespace {

constexpr std::size_t maxInputSize = std::size_t{64} << 20;
constexpr int maxDepth = 512;
constexpr std::size_t maxValues = std::size_t{1} << 20;
// plist_free recurses once per level; far below what the stack holds.
constexpr std::size_t maxXmlContainers = 10000;

struct NodeFree {
    void operator()(void* node) const { plist_free(node); }
};
using NodePtr = std::unique_ptr<void, NodeFree>;

struct MallocFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using MallocPtr = std::unique_ptr<T, MallocFree>;

std::uint64_t readBigEndian(const std::uint8_t* p, unsigned size) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i)
        v = v << 8 | p[i];
    return v;
}

constexpr std::size_t binaryHeaderSize = 8, binaryTrailerSize = 32;

// Where a binary property list keeps its objects, from the trailer at its end.
struct BinaryTrailer {
    unsigned offsetSize = 0, refSize = 0;
    std::uint64_t objects = 0, root = 0, table = 0;
};

// The header and a trailer whose offset table and root lie inside the file.
std::optional<BinaryTrailer> readBinaryTrailer(const Bytes& d) {
    if (d.size() < binaryHeaderSize + 1 + binaryTrailerSize ||
        std::memcmp(d.data(), "bplist00", 8) != 0) {
        return {};
    }
    const std::uint8_t* trailer = d.data() + d.size() - binaryTrailerSize;
    const BinaryTrailer t{trailer[6], trailer[7], readBigEndian(trailer + 8, 8),
                          readBigEndian(trailer + 16, 8), readBigEndian(trailer + 24, 8)};
    // libplist writes 3-byte offsets too. It reads odd sizes as 8 bytes, which the trailer
    // behind every table and reference keeps inside the buffer.
    if (t.offsetSize < 1 || t.offsetSize > 8 || t.refSize < 1 || t.refSize > 8) return {};
    const std::uint64_t tableEnd = d.size() - binaryTrailerSize;
    if (t.objects == 0 || t.root >= t.objects || t.table < binaryHeaderSize || t.table >= tableEnd)
        return {};
    if (t.objects > (tableEnd - t.table) / t.offsetSize) return {};
    return t;
}

// Visits every object libplist will reach from the root, as often as it will reach it, and
// checks its marker and size, that its payload ends before the offset table, the depth, and
// the number of values the whole expands to.
class BinaryObjectWalk {
public:
    BinaryObjectWalk(const Bytes& d, const BinaryTrailer& trailer) : d_(d), t_(trailer) {}

    bool withinLimits() {
        pending_.push_back({t_.root, 0, false});
        while (!pending_.empty()) {
            const Pending object = pending_.back();
            pending_.pop_back();
            if (!visit(object)) return false;
        }
        return true;
    }

private:
    struct Pending {
        std::uint64_t index;
        int depth;
        bool isKey;
    };

    bool visit(const Pending& object) {
        if (object.depth > maxDepth) return false;
        std::uint64_t pos =
            readBigEndian(d_.data() + t_.table + object.index * t_.offsetSize, t_.offsetSize);
        if (pos < binaryHeaderSize || pos >= t_.table) return false;
        const std::uint8_t marker = d_[pos++];
        const unsigned type = marker >> 4;
        if (object.isKey && type != 0x5 && type != 0x6) return false;
        if (type == 0xA || type == 0xD) return queueReferences(object, marker, pos);
        return scalarWithinLimits(marker, pos);
    }

    // Object payloads must end before the offset table.
    bool fits(std::uint64_t pos, std::uint64_t count, std::uint64_t unit) const {
        return count <= (t_.table - pos) / unit;
    }

    // The length in the marker, or the integer that follows it; `pos` moves past that.
    std::optional<std::uint64_t> readCount(unsigned info, std::uint64_t& pos) const {
        if (info != 0xF) return info;
        if (pos >= t_.table) return {};
        const std::uint8_t sizeMarker = d_[pos++];
        if (sizeMarker >> 4 != 0x1 || (sizeMarker & 0xF) > 3) return {};
        const unsigned size = 1u << (sizeMarker & 0xF);
        if (!fits(pos, size, 1)) return {};
        const std::uint64_t n = readBigEndian(&d_[pos], size);
        pos += size;
        return n;
    }

    bool scalarWithinLimits(std::uint8_t marker, std::uint64_t pos) const {
        const unsigned info = marker & 0xF;
        switch (marker >> 4) {
        case 0x0: // false, true; null and fill are not values
            return marker == 0x08 || marker == 0x09;
        case 0x1: // 1, 2, 4 or 8 bytes; 16-byte integers do not fit int64_t
            return info <= 3 && fits(pos, 1u << info, 1);
        case 0x2:
            return (info == 2 || info == 3) && fits(pos, 1u << info, 1);
        case 0x3: { // libplist 2.2 holds dates as 32-bit seconds and garbles any others
            if (info != 3 || !fits(pos, 8, 1)) return false;
            const double seconds = std::bit_cast<double>(readBigEndian(&d_[pos], 8));
            return seconds > INT32_MIN - 1.0 && seconds < INT32_MAX + 1.0;
        }
        case 0x4: {
            auto n = readCount(info, pos);
            return n && fits(pos, *n, 1);
        }
        case 0x5: { // libplist would cut the string at a NUL
            auto n = readCount(info, pos);
            return n && fits(pos, *n, 1) && !std::memchr(&d_[pos], 0, *n);
        }
        case 0x6: {
            auto n = readCount(info, pos);
            if (!n || !fits(pos, *n, 2)) return false;
            for (std::uint64_t i = 0; i < *n; ++i) {
                if (d_[pos + 2 * i] == 0 && d_[pos + 2 * i + 1] == 0) return false;
            }
            return true;
        }
        default: // UIDs, sets and markers without a meaning
            return false;
        }
    }

    // An array's items, or a dictionary's keys and then its values, to be visited.
    bool queueReferences(const Pending& object, std::uint8_t marker, std::uint64_t pos) {
        const bool dictionary = marker >> 4 == 0xD;
        const std::uint64_t refsPerEntry = dictionary ? 2 : 1;
        auto n = readCount(marker & 0xF, pos);
        if (!n || !fits(pos, *n, refsPerEntry * t_.refSize)) return false;
        const std::uint64_t refs = *n * refsPerEntry;
        if (refs > maxValues - values_) return false;
        values_ += refs;
        for (std::uint64_t i = 0; i < refs; ++i) {
            const std::uint64_t ref = readBigEndian(&d_[pos + i * t_.refSize], t_.refSize);
            if (ref >= t_.objects) return false;
            pending_.push_back({ref, object.depth + 1, dictionary && i < *n});
        }
        return true;
    }

    const Bytes& d_;
    const BinaryTrailer t_;
    std::vector<Pending> pending_;
    std::size_t values_ = 1;
};

// libplist 2.2 trusts a binary property list too much: it recurses once per nesting level,
// parses a shared object again at every reference (a small file can expand without bound) and
// checks few sizes. So every object it will reach is checked here first.
bool binaryWithinLimits(const Bytes& d) {
    auto trailer = readBinaryTrailer(d);
    return trailer && BinaryObjectWalk(d, *trailer).withinLimits();
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

// An XML date as Apple writes it, "YYYY-MM-DDTHH:MM:SSZ", naming a real moment that fits the
// 32-bit seconds since 2001 libplist keeps (as binary dates must). libplist itself takes
// months, days and years beyond their ranges and computes wrong dates from them.
bool validXmlDate(std::string_view date) {
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    if (date.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = date[i] >= '0' && date[i] <= '9';
        if (shape[i] == 'd' ? !digit : date[i] != shape[i]) return false;
    }
    auto number = [&](std::size_t at, std::size_t length) {
        unsigned v = 0;
        for (std::size_t i = at; i < at + length; ++i)
            v = v * 10 + unsigned(date[i] - '0');
        return v;
    };
    const unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const unsigned hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr unsigned monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day < 1 || day > monthDays[month - 1] + (month == 2 && leap)) return false;
    const std::int64_t seconds =
        (daysFromCivil(year, month, day) - daysFromCivil(2001, 1, 1)) * 86400 + hour * 3600 +
        minute * 60 + second;
    return seconds >= INT32_MIN && seconds <= INT32_MAX;
}

// Every <date> element of the text holds a valid date; other forms of the tag are refused.
bool xmlDatesWithinLimits(std::string_view text) {
    constexpr std::string_view open = "<date", close = "</date>";
    for (std::size_t at = text.find(open); at != std::string_view::npos;
         at = text.find(open, at + 1)) {
        const std::size_t after = at + open.size();
        if (after >= text.size()) return false;
        const char next = text[after];
        if (next != '>') {
            // "<dates…" is another tag; "<date/>" or "<date attr…>" no date we can check.
            if (next == '/' || next == ' ' || next == '\t' || next == '\n' || next == '\r')
                return false;
            continue;
        }
        const std::size_t end = text.find('<', after + 1);
        if (end == std::string_view::npos || text.substr(end, close.size()) != close) return false;
        if (!validXmlDate(text.substr(after + 1, end - after - 1))) return false;
    }
    return true;
}

// libplist 2.2 parses XML without recursion but frees the tree (also after a syntax error)
// recursively. Every container begins with "<array" or "<dict" somewhere in the text, so
// counting those bounds the depth whatever the parser makes of comments, quotes or errors.
// A NUL byte (never valid XML) would trip an assertion in libplist's string getters.
bool xmlWithinLimits(const Bytes& d) {
    std::string_view text(reinterpret_cast<const char*>(d.data()), d.size());
    if (text.find('\0') != std::string_view::npos) return false;
    std::size_t containers = 0, tags = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos;
         at = text.find('<', at + 1)) {
        if (++tags > 2 * maxValues) return false;
        std::string_view rest = text.substr(at + 1);
        if (rest.starts_with("array") || rest.starts_with("dict")) {
            if (++containers > maxXmlContainers) return false;
        }
    }
    return xmlDatesWithinLimits(text);
}

bool validText(std::string_view s) {
    return s.find('\0') == std::string_view::npos && isValidUtf8(s);
}

bool fromNode(plist_t node, int depth, PlistValue& out) {
    if (depth > maxDepth) return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = b != 0;
        return true;
    }
    case PLIST_UINT: {
        std::uint64_t v = 0;
        plist_get_uint_val(node, &v);
        out = std::bit_cast<std::int64_t>(v);
        return true;
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        out = v;
        return true;
    }
    case PLIST_STRING: {
        char* raw = nullptr;
        plist_get_string_val(node, &raw);
        MallocPtr<char> s(raw);
        if (!s || !isValidUtf8(s.get())) return false;
        out = std::string(s.get());
        return true;
    }
    case PLIST_DATE: {
        std::int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // libplist 2.2 hands out the fraction without its sign; before 2001 it counts back.
        // (Within the first second before 2001 the sign is lost for good.)
        if (usec <= -1000000 || usec >= 1000000) return false;
        const double fraction = std::abs(usec) / 1e6;
        out = PlistDate{sec < 0 ? sec - fraction : sec + fraction};
        return true;
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        MallocPtr<char> p(raw);
        if (!p && length > 0) return false;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(p.get());
        out = Bytes(bytes, bytes + length);
        return true;
    }
    case PLIST_ARRAY: {
        PlistArray array;
        array.reserve(plist_array_get_size(node));
        plist_array_iter rawIter = nullptr;
        plist_array_new_iter(node, &rawIter);
        MallocPtr<void> iter(rawIter);
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, iter.get(), &item);
            if (!item) break;
            if (!fromNode(item, depth + 1, array.emplace_back())) return false;
        }
        out = std::move(array);
        return true;
    }
    case PLIST_DICT: {
        PlistDictionary dict;
        plist_dict_iter rawIter = nullptr;
        plist_dict_new_iter(node, &rawIter);
        MallocPtr<void> iter(rawIter);
        for (;;) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter.get(), &rawKey, &item);
            MallocPtr<char> key(rawKey);
            if (!item) break;
            if (!key || !isValidUtf8(key.get())) return false;
            PlistValue value;
            if (!fromNode(item, depth + 1, value)) return false;
            dict.emplace(key.get(), std::move(value));
        }
        out = std::move(dict);
        return true;
    }
    default: // keys out of place, UIDs and anything newer than we know
        return false;
    }
}

// libplist strings are C strings, and its binary writer reads past the end of malformed UTF-8.
NodePtr toNode(const PlistValue& value, int depth);

NodePtr toNode(const PlistDictionary& dict, int depth) {
    NodePtr node(plist_new_dict());
    for (const auto& [key, item] : dict) {
        if (!validText(key)) return {};
        NodePtr child = toNode(item, depth + 1);
        if (!child) return {};
        plist_dict_set_item(node.get(), key.c_str(), child.release());
    }
    return node;
}

NodePtr toNode(const PlistValue& value, int depth) {
    if (depth > maxDepth) return {};
    const auto& v = value.storage();
    if (auto* dict = std::get_if<PlistDictionary>(&v)) return toNode(*dict, depth);
    if (auto* array = std::get_if<PlistArray>(&v)) {
        NodePtr node(plist_new_array());
        for (const auto& item : *array) {
            NodePtr child = toNode(item, depth + 1);
            if (!child) return {};
            plist_array_append_item(node.get(), child.release());
        }
        return node;
    }
    if (auto* s = std::get_if<std::string>(&v)) {
        if (!validText(*s)) return {};
        return NodePtr(plist_new_string(s->c_str()));
    }
    if (auto* i = std::get_if<std::int64_t>(&v)) {
        return NodePtr(plist_new_uint(std::bit_cast<std::uint64_t>(*i)));
    }
    if (auto* d = std::get_if<double>(&v)) return NodePtr(plist_new_real(*d));
    if (auto* b = std::get_if<bool>(&v)) return NodePtr(plist_new_bool(*b));
    if (auto* bytes = std::get_if<Bytes>(&v)) {
        return NodePtr(plist_new_data(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }
    if (auto* date = std::get_if<PlistDate>(&v)) {
        // libplist 2.2 keeps dates as 32-bit seconds plus microseconds.
        constexpr double first = INT32_MIN, last = INT32_MAX;
        if (!std::isfinite(date->seconds)) return {};
        double whole = std::trunc(date->seconds);
        auto usec = std::llround((date->seconds - whole) * 1e6);
        if (usec == 1000000 || usec == -1000000) {
            whole += usec > 0 ? 1 : -1;
            usec = 0;
        }
        if (whole < first || whole > last) return {};
        return NodePtr(plist_new_date(std::int32_t(whole), std::int32_t(usec)));
    }
    return {};
}

std::optional<Bytes> serialise(NodePtr node) {
    if (!node) return {};
    char* raw = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(node.get(), &raw, &length);
    if (!raw) return {};
    Bytes out(reinterpret_cast<const std::uint8_t*>(raw),
              reinterpret_cast<const std::uint8_t*>(raw) + length);
    plist_to_bin_free(raw);
    if (out.empty()) return {};
    return out;
}

} // namespace

std::optional<Bytes> encodeBinaryPlist(const PlistValue& value) {
    return serialise(toNode(value, 0));
}

std::optional<Bytes> encodeBinaryPlist(const PlistDictionary& dictionary) {
    return serialise(toNode(dictionary, 0));
}

std::optional<PlistValue> decodePlist(const Bytes& data) {
    if (data.size() < 8 || data.size() > maxInputSize) return {};
    const bool binary = std::memcmp(data.data(), "bplist", 6) == 0;
    if (binary ? !binaryWithinLimits(data) : !xmlWithinLimits(data)) return {};
    plist_t raw = nullptr;
    if (binary) {
        plist_from_bin(reinterpret_cast<const char*>(data.data()), std::uint32_t(data.size()),
                       &raw);
    } else {
        // A terminating NUL keeps the XML parser's string compares inside the buffer.
        const std::string text(reinterpret_cast<const char*>(data.data()), data.size());
        plist_from_memory(text.c_str(), std::uint32_t(text.size()), &raw);
    }
    NodePtr root(raw);
    if (!root) return {};
    PlistValue value;
    if (!fromNode(root.get(), 0, value)) return {};
    return value;
}

std::optional<PlistDictionary> decodePlistDictionary(const Bytes& data) {
    auto value = decodePlist(data);
    if (!value) return {};
    if (auto* dict = value->get<PlistDictionary>()) return std::move(*dict);
    return {};
}

} // namespace tessiro
