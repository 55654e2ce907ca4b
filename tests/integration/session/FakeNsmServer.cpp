/*
 * Receives OSC messages over UDP and hands them to a test one at a time. Nothing runs in the
 * background: liblo calls onMessage while waitFor polls the socket, so messages are recorded and
 * queued on the test's own thread. Each message received also replaces the address that send()
 * answers to, so send() does nothing until a first message has been taken in through waitFor.
 */
#include "integration/session/FakeNsmServer.h"

#include <chrono>

namespace tessiro::test {

namespace {
void quiet(int, const char*, const char*) {}
} // namespace

FakeNsmServer::FakeNsmServer() {
    server_ = lo_server_new_with_proto(nullptr, LO_UDP, quiet);
    // A null path and a null type string match every message, so this one handler sees them all.
    if (server_) lo_server_add_method(server_, nullptr, nullptr, &FakeNsmServer::onMessage, this);
}

FakeNsmServer::~FakeNsmServer() {
    forgetClient();
    if (server_) lo_server_free(server_);
}

std::string FakeNsmServer::url() const {
    return "osc.udp://127.0.0.1:" + std::to_string(lo_server_get_port(server_)) + "/";
}

void FakeNsmServer::forgetClient() {
    if (client_) lo_address_free(client_);
    client_ = nullptr;
}

int FakeNsmServer::onMessage(const char* path, const char* types, lo_arg** argv, int argc,
                             lo_message message, void* self) {
    auto* server = static_cast<FakeNsmServer*>(self);
    OscMessage m;
    m.path = path;
    // Arguments of other types are skipped, which shifts the positions of those after them.
    for (int i = 0; i < argc; ++i) {
        if (types[i] == LO_INT32) m.arguments.emplace_back(argv[i]->i);
        if (types[i] == LO_FLOAT) m.arguments.emplace_back(argv[i]->f);
        if (types[i] == LO_STRING) m.arguments.emplace_back(std::string(&argv[i]->s));
    }
    lo_address source = lo_message_get_source(message);
    m.sender = std::string(lo_address_get_hostname(source)) + ":" + lo_address_get_port(source);
    server->forgetClient();
    server->client_ = lo_address_new(lo_address_get_hostname(source), lo_address_get_port(source));
    // Copied before the move below, which leaves m without its contents.
    server->pending_.push_back(m);
    server->seen_.push_back(std::move(m));
    return 0;
}

std::optional<OscMessage> FakeNsmServer::waitFor(const std::string& path, double timeoutSeconds) {
    return waitFor([&path](const OscMessage& m) { return m.path == path; }, timeoutSeconds);
}

std::optional<OscMessage>
FakeNsmServer::waitFor(const std::function<bool(const OscMessage&)>& wanted,
                       double timeoutSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(long(timeoutSeconds * 1000));
    for (;;) {
        while (!pending_.empty()) {
            OscMessage m = std::move(pending_.front());
            pending_.pop_front();
            // A rejected message has left the queue for good and no later waitFor finds it. Those
            // behind the match stay queued for the next call.
            if (wanted(m)) return m;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Checked after the queue is drained, so a message already queued is found even with a
        // time-out of zero.
        if (left.count() <= 0) return std::nullopt;
        // Waits at most 100 ms, or less near the deadline: with 40 ms left it waits 40.
        lo_server_recv_noblock(server_, int(std::min<long>(left.count(), 100)));
    }
}

void FakeNsmServer::send(const std::string& path, const std::vector<OscArgument>& arguments) {
    if (!client_) return;
    lo_message message = lo_message_new();
    for (const auto& a : arguments) {
        if (const auto* i = std::get_if<std::int32_t>(&a)) lo_message_add_int32(message, *i);
        if (const auto* f = std::get_if<float>(&a)) lo_message_add_float(message, *f);
        if (const auto* s = std::get_if<std::string>(&a))
            lo_message_add_string(message, s->c_str());
    }
    lo_send_message_from(client_, server_, path.c_str(), message);
    lo_message_free(message);
}

} // namespace tessiro::test
