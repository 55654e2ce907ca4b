#pragma once

#include <lilv/lilv.h>

#include <string>

namespace tessiro {

// A lilv node made for one query and freed with it.
class OwnedLilvNode {
public:
    OwnedLilvNode(LilvWorld* world, const char* uri) : node_(lilv_new_uri(world, uri)) {}
    explicit OwnedLilvNode(LilvNode* owned) : node_(owned) {}
    ~OwnedLilvNode() { lilv_node_free(node_); }
    OwnedLilvNode(const OwnedLilvNode&) = delete;
    OwnedLilvNode& operator=(const OwnedLilvNode&) = delete;
    operator const LilvNode*() const { return node_; }
    explicit operator bool() const { return node_ != nullptr; }

private:
    LilvNode* node_;
};

// The node's text; empty for none.
inline std::string lilvText(const LilvNode* node) {
    const char* text = node ? lilv_node_as_string(node) : nullptr;
    return text ? text : "";
}

} // namespace tessiro
