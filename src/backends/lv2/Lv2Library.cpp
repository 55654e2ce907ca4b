/*
 * Loads one plug-in's shared object, searches it for the descriptor with the wanted URI, and
 * returns an owner that keeps the library loaded for as long as the descriptor is in use. Opening
 * and destruction each hold the process-wide mutex from start to end, so they wait for one
 * another.
 */
#include "backends/lv2/Lv2Library.h"

#include "backends/lv2/Lv2Texts.h"
#include "platform/PluginTexts.h"
#include "util/Lang.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

namespace tessiro {

namespace {

// LV2's discovery functions never run at the same time as each other. Opening a library runs
// its constructors too: only other openings wait for them, never a restore or a cycle.
std::mutex& discoveryMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::unique_ptr<Lv2Library> Lv2Library::open(const std::string& libraryPath,
                                             const std::string& bundlePath,
                                             const std::string& pluginUri,
                                             const LV2_Feature* const* features,
                                             std::string& error) {
    std::lock_guard lock(discoveryMutex());
    // Clears an error left by some earlier call, so that the text read after a failure belongs to
    // this dlopen.
    dlerror();
    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = lv2Texts::libraryNotOpened.str() + (reason ? reason : libraryPath);
        return nullptr;
    }
    const LV2_Lib_Descriptor* library = nullptr;
    const LV2_Descriptor* found = nullptr;
    // This entry point is asked first. If it is absent or returns null, the loop below falls back
    // to lv2_descriptor.
    if (auto describeLibrary =
            reinterpret_cast<LV2_Lib_Descriptor_Function>(dlsym(handle, "lv2_lib_descriptor"))) {
        library = describeLibrary(bundlePath.c_str(), features);
    }
    auto describe = reinterpret_cast<LV2_Descriptor_Function>(dlsym(handle, "lv2_descriptor"));
    // A null descriptor ends either enumeration. With neither entry point the body never runs and
    // `found` stays null.
    for (std::uint32_t i = 0; library || describe; ++i) {
        const LV2_Descriptor* d = library ? library->get_plugin(library->handle, i) : describe(i);
        if (!d) break;
        if (d->URI && std::strcmp(d->URI, pluginUri.c_str()) == 0) {
            found = d;
            break;
        }
    }
    if (!found || !found->instantiate || !found->connect_port || !found->run || !found->cleanup) {
        // The library's own cleanup is code inside the shared object, so it has to run before
        // dlclose.
        if (library && library->cleanup) library->cleanup(library->handle);
        dlclose(handle);
        error = pluginTexts::couldNotLoad.str();
        return nullptr;
    }
    return std::unique_ptr<Lv2Library>(new Lv2Library(handle, library, found));
}

Lv2Library::~Lv2Library() {
    std::lock_guard lock(discoveryMutex());
    if (library_ && library_->cleanup) library_->cleanup(library_->handle);
    dlclose(handle_);
}

} // namespace tessiro
