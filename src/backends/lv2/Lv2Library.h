#pragma once

#include <lv2/core/lv2.h>

#include <memory>
#include <string>

namespace tessiro {

// A plug-in's shared object, opened by us rather than by lilv: lilv keeps its open libraries
// in the world, so its instantiation could only run under the world's lock, and a plug-in
// that takes long in instantiate() would hold back everyone else who reads the world (a
// slot's sound change among them). Any thread but the render thread.
class Lv2Library {
public:
    // The library at `libraryPath` with the descriptor of `pluginUri`; null with `error` set
    // (to the loader's words when the file cannot be opened) otherwise.
    static std::unique_ptr<Lv2Library> open(const std::string& libraryPath,
                                            const std::string& bundlePath,
                                            const std::string& pluginUri,
                                            const LV2_Feature* const* features, std::string& error);
    // After every instance made from it was cleaned up.
    ~Lv2Library();
    Lv2Library(const Lv2Library&) = delete;
    Lv2Library& operator=(const Lv2Library&) = delete;

    const LV2_Descriptor& descriptor() const { return *descriptor_; }

private:
    Lv2Library(void* handle, const LV2_Lib_Descriptor* library, const LV2_Descriptor* descriptor)
        : handle_(handle), library_(library), descriptor_(descriptor) {}

    void* handle_;
    const LV2_Lib_Descriptor* library_; // when the library describes itself this way
    const LV2_Descriptor* descriptor_;
};

} // namespace tessiro
