#pragma once

#include "platform/MainLoop.h"
#include "platform/SessionLink.h"

#include <lo/lo.h>

#include <memory>
#include <string>

namespace tessiro {

// SessionLink over liblo: one UDP socket served by liblo's thread, whose messages are posted
// to the main loop; every message is sent from that same socket, so the manager knows us by it.
class LoSessionLink final : public SessionLink {
public:
    // Null with `error` set when the URL is not an osc.udp:// address with a host and a port
    // that resolves, or no socket can be made.
    static std::unique_ptr<LoSessionLink> connect(const std::string& url, MainLoop& loop,
                                                  std::string& error);
    ~LoSessionLink() override;
    LoSessionLink(const LoSessionLink&) = delete;
    LoSessionLink& operator=(const LoSessionLink&) = delete;

    std::string manager() const override { return manager_; }
    bool send(const std::string& path, const std::vector<OscArgument>& arguments) override;
    void setReceiver(std::function<void(const OscMessage&)> receiver) override;

    // The port our socket listens on (for tests).
    int port() const;

private:
    LoSessionLink(MainLoop& loop, lo_address address, lo_server_thread server, std::string manager);
    // liblo's thread.
    static int onMessage(const char* path, const char* types, lo_arg** argv, int argc,
                         lo_message message, void* self);

    MainLoop& loop_;
    lo_address address_;
    lo_server_thread server_;
    std::string manager_;
    std::function<void(const OscMessage&)> receiver_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0); // posted work holds it weakly
};

} // namespace tessiro
