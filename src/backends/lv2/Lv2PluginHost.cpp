/*
 * Lists the instruments lilv finds and creates instances of them on background threads. Listing
 * holds the world's lock throughout and can take a plug-in's details from a cache file instead of
 * its description. Each instantiation gets its own thread, which loads the plug-in in this process
 * or through the bridge and then calls the completion itself. Those threads work on copies and
 * shared pointers rather than on the host, and the host joins them later, at the latest in its
 * destructor.
 */
#include "backends/lv2/Lv2PluginHost.h"

#include "backends/bridge/BridgeInstance.h"
#include "backends/lv2/Lv2CatalogueCache.h"
#include "backends/lv2/Lv2Features.h"
#include "backends/lv2/Lv2Instance.h"
#include "backends/lv2/Lv2Texts.h"
#include "backends/lv2/Lv2World.h"
#include "platform/PluginTexts.h"
#include "util/Fnv1a.h"
#include "util/Lang.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace tessiro {

namespace {

// Owns one lilv node and frees it.
struct Node {
    // The converting constructor takes over a node that the caller owns, so a lilv result can be
    // wrapped as a temporary and read in one expression. Borrowed nodes must not be put in here.
    LilvNode* node;
    Node(LilvNode* owned) : node(owned) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() { lilv_node_free(node); }
    std::string text() const {
        const char* value = node ? lilv_node_as_string(node) : nullptr;
        return value ? value : "";
    }
};

bool isOrDescendsFrom(const LilvPluginClasses* classes, const LilvNode* type,
                      const LilvNode* wanted) {
    // Classes form a tree; the bound keeps a broken bundle's cycle from hanging the scan.
    for (int depth = 0; type && depth < 32; ++depth) {
        // The type itself is compared before its parents, so a plug-in typed directly as the
        // wanted class matches at depth 0. A type lilv does not know as a plug-in class ends the
        // climb.
        if (lilv_node_equals(type, wanted)) return true;
        const LilvPluginClass* cls = lilv_plugin_classes_get_by_uri(classes, type);
        if (!cls) return false;
        type = lilv_plugin_class_get_parent_uri(cls);
    }
    return false;
}

bool isInstrument(LilvWorld* world, const Lv2World::Nodes& nodes, const LilvPlugin* plugin) {
    const LilvPluginClasses* classes = lilv_world_get_plugin_classes(world);
    LilvNodes* types = lilv_plugin_get_value(plugin, nodes.rdfType);
    bool instrument = false;
    // A plug-in may state several types; one that leads to the instrument class is enough.
    LILV_FOREACH(nodes, i, types) {
        if (isOrDescendsFrom(classes, lilv_nodes_get(types, i), nodes.instrumentPlugin)) {
            instrument = true;
            break;
        }
    }
    lilv_nodes_free(types);
    return instrument;
}

// Prefers the author's name, then the name of the project the plug-in belongs to. An empty name
// counts as absent, so the result is never empty.
std::string makerOf(LilvWorld* world, const Lv2World::Nodes& nodes, const LilvPlugin* plugin) {
    std::string maker = Node{lilv_plugin_get_author_name(plugin)}.text();
    if (!maker.empty()) return maker;
    Node project{lilv_plugin_get_project(plugin)};
    if (project.node) {
        maker = Node{lilv_world_get(world, project.node, nodes.doapName, nullptr)}.text();
        if (!maker.empty()) return maker;
    }
    return "Unknown";
}

std::string bridgeBesideExecutable() {
    std::error_code ec;
    // The link leads to the running executable, whatever the working directory is. If it cannot be
    // read, the bare program name is returned without a folder.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("tessiro-bridge") : (self.parent_path() / "tessiro-bridge").string();
}

} // namespace

Lv2PluginHost::Lv2PluginHost(const std::optional<std::string>& lv2Path,
                             std::optional<std::string> bridgePath,
                             std::optional<std::filesystem::path> catalogueCache)
    : world_(std::make_shared<Lv2World>(lv2Path)), lv2Path_(lv2Path),
      catalogueCache_(std::move(catalogueCache)),
      bridgePath_(bridgePath ? std::move(*bridgePath) : bridgeBesideExecutable()) {}

void Lv2PluginHost::setUnavailableHandler(UnavailableHandler handler) {
    // Jobs call the handler with this same mutex held. Once the lock is obtained here, no job is
    // still inside the former handler, and the new one must not call back into this method.
    std::lock_guard lock(unavailable_->mutex);
    unavailable_->handler = std::move(handler);
}

void Lv2PluginHost::setFilesFolder(const std::string& folder) {
    std::lock_guard lock(world_->mutex());
    world_->setFilesFolder(folder);
}

void Lv2PluginHost::setDataFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(world_->mutex());
    world_->setDataFolder(folder);
}

Lv2PluginHost::~Lv2PluginHost() {
    // Waits for every job, including its completion, so a slow plug-in delays destruction. A
    // completion must not itself wait for the thread that destroys the host.
    for (Job& job : jobs_)
        job.thread.join();
}

// Returns the instruments only, but keeps those with a missing feature in the list, with the
// reason they are unavailable. The lock is held to the end because the lilv objects are borrowed
// from the world.
std::vector<PluginComponent> Lv2PluginHost::instruments() {
    std::lock_guard lock(world_->mutex());
    LilvWorld* world = world_->world();
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    std::optional<Lv2CatalogueCache> cache;
    if (catalogueCache_) cache.emplace(*catalogueCache_);
    std::vector<PluginComponent> result;
    LILV_FOREACH(plugins, i, plugins) {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, i);
        const std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
        // Everything but the signature reads the plug-in's own description: the slow part.
        std::string signature = cache ? Lv2CatalogueCache::signatureOf(plugin) : std::string();
        // The lookup takes the signature as well as the URI, so that an entry learnt from a
        // different state of the plug-in need not be used.
        const Lv2CatalogueCache::Entry* known = cache ? cache->find(uri, signature) : nullptr;
        Lv2CatalogueCache::Entry learnt;
        if (!known) {
            learnt.signature = std::move(signature);
            // The checks run in order and stop at the first failure. Name, maker and features are
            // read only for plug-ins that will be listed.
            learnt.listed =
                lilv_plugin_verify(plugin) && isInstrument(world, world_->nodes(), plugin);
            if (learnt.listed) {
                learnt.name = Node{lilv_plugin_get_name(plugin)}.text();
                learnt.maker = makerOf(world, world_->nodes(), plugin);
                learnt.missingFeature = Lv2Features::firstMissing(*world_, plugin).value_or("");
            }
            // Rejected plug-ins are stored too, with `listed` false, so that a later scan can skip
            // them without examining them again.
            if (cache) cache->put(uri, learnt);
            // Points at a local of this round, so `known` must not be kept beyond it.
            known = &learnt;
        }
        if (!known->listed) continue;
        PluginComponent component;
        component.uri = uri;
        component.name = known->name.empty() ? uri : known->name;
        component.manufacturerName = known->maker;
        component.type = instrumentType;
        // Numeric identifiers are derived by hashing, so the same strings give the same numbers in
        // every run. Two strings can share a hash; the URI remains the exact key.
        component.subtype = fnv1a32(component.uri);
        component.manufacturer = fnv1a32(component.manufacturerName);
        component.sandboxSafe = true;
        if (!known->missingFeature.empty()) {
            component.unavailableReason = Lv2Features::missingText(known->missingFeature);
        }
        result.push_back(std::move(component));
    }
    if (cache) cache->save();
    return result;
}

// Returns without waiting for the plug-in. The completion runs on the job's thread, with either an
// instance or an error text, never both. The list of jobs has no lock, so calls must not overlap.
void Lv2PluginHost::instantiate(const PluginComponent& component, bool outOfProcess,
                                double sampleRate, Completion completion) {
    joinFinishedJobs();
    Job job;
    BridgeInstance::Launch launch{bridgePath_, lv2Path_, component.uri,  sampleRate,
                                  {},          {},       nominalFrames_, world_};
    {
        // The folders are copied under the lock, before the thread starts, so that the job has its
        // own strings even if the folders are changed afterwards.
        std::lock_guard lock(world_->mutex());
        launch.filesFolder = world_->filesFolder().string();
        launch.dataFolder = world_->dataFolder().string();
    }
    // The lambda captures no `this`. The shared pointers keep the world, the handler's holder and
    // the flag alive for the job, and `mutable` lets it move the launch data and the completion's
    // arguments out.
    job.thread = std::thread([world = world_, uri = component.uri, sampleRate, outOfProcess,
                              nominalFrames = nominalFrames_, unavailable = unavailable_,
                              launch = std::move(launch), completion = std::move(completion),
                              done = job.done]() mutable {
        std::unique_ptr<PluginInstance> instance;
        std::string error;
        try {
            if (outOfProcess) {
                instance = BridgeInstance::create(std::move(launch), error);
            } else {
                instance = Lv2Instance::create(world, uri, sampleRate, error, nominalFrames);
                // A library that cannot be opened now never will in this run.
                if (!instance && error.starts_with(lv2Texts::libraryNotOpened.str())) {
                    // The prefix is the one Lv2Library::open puts before the loader's words when
                    // dlopen fails. Its failure to find a usable descriptor carries another text
                    // and is not reported to the handler.
                    std::lock_guard lock(unavailable->mutex);
                    if (unavailable->handler) unavailable->handler(uri, error);
                }
            }
        } catch (const std::exception&) {
            // An exception that left the thread function would end the process, so a standard one
            // is turned into an ordinary load error.
            instance.reset();
            error = pluginTexts::couldNotLoad.str();
        }
        if (instance) {
            completion(std::move(instance), std::nullopt);
        } else {
            completion(nullptr, std::move(error));
        }
        // Set last, after the completion has returned, so that joining a finished job takes hardly
        // any time. The release pairs with the acquire in joinFinishedJobs().
        done->store(true, std::memory_order_release);
    });
    jobs_.push_back(std::move(job));
}

void Lv2PluginHost::joinFinishedJobs() {
    std::erase_if(jobs_, [](Job& job) {
        // Jobs still at work are left alone, so the caller is not held up. A finished one is
        // joined before it is erased, because destroying a joinable std::thread ends the program.
        if (!job.done->load(std::memory_order_acquire)) return false;
        job.thread.join();
        return true;
    });
}

} // namespace tessiro
