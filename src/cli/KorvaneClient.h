#pragma once
// A client's end of one server connection: connect, send request frames,
// wait for reply frames. Blocking calls with time-outs, for korvane-cli, the
// benchmark and the end-to-end tests.
//
// Thread contract: one thread per object, except that send and receive may be
// called from two different threads (one sender, one receiver).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/Command.h"

namespace cli {

class KorvaneClient {
public:
    KorvaneClient() = default;
    ~KorvaneClient();
    KorvaneClient(const KorvaneClient&) = delete;
    KorvaneClient& operator=(const KorvaneClient&) = delete;
    KorvaneClient(KorvaneClient&& other) noexcept;
    KorvaneClient& operator=(KorvaneClient&& other) noexcept;

    // Resolves host and connects within timeoutMs, from sourceAddress when
    // one is given (a numeric address of this machine, e.g. 127.0.0.2, so
    // that one machine can stand for several clients). False (and error()
    // says why) when no connection could be made.
    bool connect(const std::string& host, uint16_t port, int timeoutMs,
                 const std::string& sourceAddress = {});
    bool isConnected() const { return fd_ >= 0; }
    // The socket, for callers that write to it without blocking; -1 when
    // not connected.
    int fd() const { return fd_; }
    void close();
    const std::string& error() const { return error_; }

    // Sends one request envelope: command id and the encoded message.
    bool sendRequest(int32_t commandId, std::string_view message);
    // Sends bytes as they are (tests of framing faults).
    bool sendRaw(std::string_view bytes);

    enum class Wait {
        Frame,    // a reply frame arrived
        Timeout,  // nothing complete within the time-out
        Closed,   // the server closed the connection (or a read failed)
        Garbled,  // the server sent something that is not a frame
    };
    // Waits up to timeoutMs for the next reply envelope.
    Wait receiveReply(protocol::CCmdKorvaneReply& reply, int timeoutMs);
    // The next frame of any head type; body excludes the head type.
    Wait receiveFrame(uint16_t& headType, std::string& body, int timeoutMs);

private:
    bool writeAll(std::string_view bytes);

    int fd_ = -1;
    std::string buffer_;  // received bytes not yet handed out
    std::string error_;
};

}  // namespace cli
