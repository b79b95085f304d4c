#pragma once
// A blocking client over plain POSIX sockets that speaks the frame format.
// Reads give up after a generous guard time so a fault fails the test instead
// of hanging it; no test asserts on how long anything takes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct ReceivedFrame {
    uint16_t headType = 0;
    std::string body;
};

class TestClient {
public:
    explicit TestClient(uint16_t port, int receiveBufferBytes = 0);
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // The client side's own port.
    uint16_t localPort() const;
    void sendRaw(std::string_view bytes);
    void sendFrame(uint16_t headType, std::string_view body);
    void sendRequest(int32_t commandId, std::string_view message);
    // The next frame, or nothing when the server closed the connection (or the
    // guard time passed).
    std::optional<ReceivedFrame> readFrame();
    // True when the server closed the connection (reads end of stream).
    bool waitForClose();
    void close();

private:
    bool readExact(char* out, std::size_t n);
    int fd_ = -1;
};

// Polls cond until it holds or a generous guard time has passed.
bool WaitUntil(const std::function<bool()>& cond);
