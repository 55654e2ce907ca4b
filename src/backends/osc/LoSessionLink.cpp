/*
 * Exchanges OSC messages with a session manager over one UDP socket. Connecting checks the URL,
 * resolves the manager to a numeric host:port, opens the socket and starts liblo's thread last.
 * That thread copies each message it can represent and posts the copy to the main loop, where the
 * receiver is called. The destructor undoes this in a fixed order, so that posted work never
 * reaches a link that is gone.
 */
#include "backends/osc/LoSessionLink.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>

namespace tessiro {

namespace {

// liblo reports socket errors here rather than on stderr; the caller sees the result.
void quietErrors(int, const char*, const char*) {}

// Uses the first address found and returns it in the host:port shape that onMessage gives a
// sender; an empty string means the lookup failed.
std::string numericEndpoint(const char* host, const char* port) {
    addrinfo hints = {};
    hints.ai_family = AF_INET; // liblo's UDP server socket is IPv4
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, port, &hints, &found) != 0 || !found) return {};
    char h[NI_MAXHOST] = {};
    char p[NI_MAXSERV] = {};
    int status = getnameinfo(found->ai_addr, found->ai_addrlen, h, sizeof h, p, sizeof p,
                             NI_NUMERICHOST | NI_NUMERICSERV);
    freeaddrinfo(found);
    if (status != 0) return {};
    return std::string(h) + ":" + p;
}

} // namespace

std::unique_ptr<LoSessionLink> LoSessionLink::connect(const std::string& url, MainLoop& loop,
                                                      std::string& error) {
    // A search from position 0 can only match at the start, so this is a prefix test.
    if (url.rfind("osc.udp://", 0) != 0) {
        error = "NSM_URL must be an osc.udp:// address";
        return nullptr;
    }
    lo_address address = lo_address_new_from_url(url.c_str());
    // atoi gives 0 for a port that is not a number, so such a port is refused here together with
    // 0.
    if (!address || lo_address_get_protocol(address) != LO_UDP ||
        !lo_address_get_hostname(address) || !lo_address_get_port(address) ||
        std::atoi(lo_address_get_port(address)) <= 0) {
        if (address) lo_address_free(address);
        error = "NSM_URL is not a valid osc.udp://host:port/ address";
        return nullptr;
    }
    std::string manager =
        numericEndpoint(lo_address_get_hostname(address), lo_address_get_port(address));
    if (manager.empty()) {
        lo_address_free(address);
        error = "the host in NSM_URL cannot be found";
        return nullptr;
    }
    lo_server_thread server = lo_server_thread_new_with_proto(nullptr, LO_UDP, quietErrors);
    if (!server) {
        lo_address_free(address);
        error = "no OSC socket could be opened for the session manager";
        return nullptr;
    }
    // From here the link owns both handles and its destructor frees them, so the failure below
    // just returns. The constructor is private, which rules out make_unique.
    auto link = std::unique_ptr<LoSessionLink>(
        new LoSessionLink(loop, address, server, std::move(manager)));
    // A null path and null types match every message. The method is added before the thread
    // starts, so no early message goes unhandled, and the raw pointer stays good when the
    // unique_ptr moves to the caller.
    lo_server_thread_add_method(server, nullptr, nullptr, &LoSessionLink::onMessage, link.get());
    if (lo_server_thread_start(server) != 0) {
        error = "the OSC socket for the session manager could not be served";
        return nullptr;
    }
    return link;
}

LoSessionLink::LoSessionLink(MainLoop& loop, lo_address address, lo_server_thread server,
                             std::string manager)
    : loop_(loop), address_(address), server_(server), manager_(std::move(manager)) {}

LoSessionLink::~LoSessionLink() {
    lo_server_thread_stop(server_); // joins liblo's thread: nothing more is posted
    // Posted work that runs after this finds its weak pointer expired and leaves the link alone.
    life_.reset();
    lo_server_thread_free(server_);
    lo_address_free(address_);
}

int LoSessionLink::port() const {
    return lo_server_thread_get_port(server_);
}

bool LoSessionLink::send(const std::string& path, const std::vector<OscArgument>& arguments) {
    lo_message message = lo_message_new();
    for (const OscArgument& a : arguments) {
        if (const auto* i = std::get_if<std::int32_t>(&a)) {
            lo_message_add_int32(message, *i);
        } else if (const auto* f = std::get_if<float>(&a)) {
            lo_message_add_float(message, *f);
        } else {
            lo_message_add_string(message, std::get<std::string>(a).c_str());
        }
    }
    int sent =
        lo_send_message_from(address_, lo_server_thread_get_server(server_), path.c_str(), message);
    lo_message_free(message);
    // True means only that the message was sent; UDP does not tell whether it arrived.
    return sent >= 0;
}

// The receiver is read by work on the main loop without a lock, so set it from that loop's thread.
// Messages delivered while none is set are dropped.
void LoSessionLink::setReceiver(std::function<void(const OscMessage&)> receiver) {
    receiver_ = std::move(receiver);
}

int LoSessionLink::onMessage(const char* path, const char* types, lo_arg** argv, int argc,
                             lo_message message, void* self) {
    auto* link = static_cast<LoSessionLink*>(self);
    OscMessage copy;
    copy.path = path ? path : "";
    for (int i = 0; i < argc; ++i) {
        switch (types[i]) {
        case LO_INT32:
            copy.arguments.emplace_back(argv[i]->i);
            break;
        case LO_FLOAT:
            copy.arguments.emplace_back(argv[i]->f);
            break;
        case LO_STRING:
            copy.arguments.emplace_back(std::string(&argv[i]->s));
            break;
        // One argument of another type drops the whole message, including the arguments already
        // copied.
        default:
            return 0; // no message of the protocol carries other types
        }
    }
    if (lo_address source = lo_message_get_source(message)) {
        const char* host = lo_address_get_hostname(source);
        const char* port = lo_address_get_port(source);
        if (host && port) copy.sender = std::string(host) + ":" + port;
    }
    // Reading life_ on liblo's thread needs no lock: the destructor joins this thread before it
    // resets the pointer.
    std::weak_ptr<int> life = link->life_;
    link->loop_.post([link, life, copy = std::move(copy)] {
        if (life.lock() && link->receiver_) link->receiver_(copy);
    });
    return 0;
}

} // namespace tessiro
