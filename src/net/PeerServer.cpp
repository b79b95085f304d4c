/*
 * Converts peer server records to and from the two body layouts and tells whether a record belongs
 * to a registered peer. The encoders append fields to a string; the decoders pull them through a
 * BodyReader, whose failure flag sticks, so one check after the last field covers the whole body.
 * No state outlives a call.
 */
#include "net/PeerServer.h"

#include <algorithm>
#include <cstring>

#include "mox/Frame.h"

namespace {

// Reads fields front to back; the first one that does not fit fails the read.
class BodyReader {
public:
    explicit BodyReader(std::string_view data) : data_(data) {}
    bool ok() const { return ok_; }

    void u8(uint8_t& v) {
        if (take(1))
            v = static_cast<uint8_t>(data_[pos_ - 1]);
    }
    void u16(uint16_t& v) {
        if (take(2))
            v = mox::GetU16(data_.data() + pos_ - 2);
    }
    void id(std::array<uint8_t, 16>& v) {
        if (take(v.size()))
            std::memcpy(v.data(), data_.data() + pos_ - v.size(), v.size());
    }
    // A count larger than the rest fails the read and leaves v as it was: a prefix of 5 followed
    // by 3 bytes consumes the prefix, then fails.
    void text(mox::String_T& v) {
        if (!take(4))
            return;
        const uint32_t n = mox::GetU32(data_.data() + pos_ - 4);
        if (take(n))
            v.assign(data_.data() + pos_ - n, n);
    }

private:
    // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could overflow
    // for a huge n. With 10 bytes, pos_ 8 and n 4, 4 > 2 fails and pos_ stays 8.
    bool take(std::size_t n) {
        if (!ok_ || n > data_.size() - pos_) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }

    std::string_view data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

void putText(std::string& out, std::string_view text) {
    mox::PutU32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

void putId(std::string& out, const std::array<uint8_t, 16>& id) {
    out.append(reinterpret_cast<const char*>(id.data()), id.size());
}

}  // namespace

bool PeerServerInfo::isRegistered() const {
    return std::any_of(serverId.begin(), serverId.end(), [](uint8_t b) { return b != 0; });
}

bool DecodePeerRegistration(std::string_view body, PeerServerInfo& info) {
    PeerServerInfo read;
    BodyReader r(body);
    r.u8(read.kind);
    r.id(read.serverId);
    r.text(read.name);
    r.text(read.ip);
    r.u16(read.port);
    r.text(read.version);
    // Only a short body is refused; bytes after the version are ignored.
    if (!r.ok())
        return false;
    info = std::move(read);
    return true;
}

std::string EncodePeerRegistration(const PeerServerInfo& info) {
    std::string out;
    out.push_back(static_cast<char>(info.kind));
    putId(out, info.serverId);
    putText(out, info.name);
    putText(out, info.ip);
    mox::PutU16(out, info.port);
    putText(out, info.version);
    return out;
}

std::string EncodeServerFadeNotify(const PeerServerInfo& info) {
    std::string out;
    out.push_back(static_cast<char>(info.kind));
    putId(out, info.serverId);
    // The version precedes the name here, so the registration decoder cannot read this body.
    putText(out, info.version);
    putText(out, info.name);
    putText(out, info.ip);
    mox::PutU16(out, info.port);
    return out;
}

bool DecodeServerFadeNotify(std::string_view body, PeerServerInfo& info) {
    PeerServerInfo read;
    BodyReader r(body);
    r.u8(read.kind);
    r.id(read.serverId);
    r.text(read.version);
    r.text(read.name);
    r.text(read.ip);
    r.u16(read.port);
    if (!r.ok())
        return false;
    info = std::move(read);
    return true;
}
