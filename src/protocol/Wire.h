#pragma once
// Byte-level encoding of the wire protocol: explicit little-endian Put/Get for
// every field type, independent of the host's byte order. docs/protocol.md
// describes the same format for client writers.
//
// Put* append to a std::string or write through a raw pointer (the codec sizes
// its buffer first and writes without per-field capacity checks).
// Reader never reads past the end of its input: the first field that does not
// fit marks it failed, and every later Get leaves its target untouched.
// Not thread-safe per object; distinct objects may be used on any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace protocol {

namespace wire {

// A text whose bytes are carried as they are (not necessarily UTF-8; may hold
// zero bytes). Encoded exactly like a text.
struct ByteText : std::string {
    using std::string::string;
    ByteText() = default;
    ByteText(const std::string& s) : std::string(s) {}
    ByteText(std::string&& s) : std::string(std::move(s)) {}
};

// A 16-byte identifier (peer-server id), all zero meaning "none".
using Id16 = std::array<uint8_t, 16>;

// ---- writing through a pointer; each returns the position after the field

inline char* PutU8(char* p, uint8_t v) {
    p[0] = static_cast<char>(v);
    return p + 1;
}

inline char* PutU16(char* p, uint16_t v) {
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>(v >> 8);
    return p + 2;
}

inline char* PutU32(char* p, uint32_t v) {
    p[0] = static_cast<char>(v & 0xff);
    p[1] = static_cast<char>((v >> 8) & 0xff);
    p[2] = static_cast<char>((v >> 16) & 0xff);
    p[3] = static_cast<char>(v >> 24);
    return p + 4;
}

inline char* PutI32(char* p, int32_t v) {
    return PutU32(p, static_cast<uint32_t>(v));
}

inline char* PutI64(char* p, int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    p = PutU32(p, static_cast<uint32_t>(u & 0xffffffffu));
    return PutU32(p, static_cast<uint32_t>(u >> 32));
}

inline char* PutBool(char* p, bool v) {
    return PutU8(p, v ? 1 : 0);
}

inline char* PutFloat(char* p, float v) {
    static_assert(sizeof(float) == 4, "IEEE-754 single expected");
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return PutU32(p, bits);
}

inline char* PutBytes(char* p, std::string_view bytes) {
    const char* s = bytes.data();
    const std::size_t n = bytes.size();
    // Most texts are short: two overlapping fixed-size copies beat a call to
    // memcpy and never touch a byte outside [s, s + n).
    if (n >= 8 && n <= 16) {
        std::memcpy(p, s, 8);
        std::memcpy(p + n - 8, s + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(p, s, 4);
        std::memcpy(p + n - 4, s + n - 4, 4);
    } else if (n > 0 && n < 4) {
        p[0] = s[0];
        p[n / 2] = s[n / 2];
        p[n - 1] = s[n - 1];
    } else if (n > 16) {
        std::memcpy(p, s, n);
    }
    return p + n;
}

// u32 byte count, then the bytes.
inline char* PutText(char* p, std::string_view text) {
    p = PutU32(p, static_cast<uint32_t>(text.size()));
    return PutBytes(p, text);
}

// ---- appending to a string

inline void PutU8(std::string& out, uint8_t v) {
    out.push_back(static_cast<char>(v));
}

inline void PutU16(std::string& out, uint16_t v) {
    char b[2];
    PutU16(b, v);
    out.append(b, 2);
}

inline void PutU32(std::string& out, uint32_t v) {
    char b[4];
    PutU32(b, v);
    out.append(b, 4);
}

inline void PutI32(std::string& out, int32_t v) {
    PutU32(out, static_cast<uint32_t>(v));
}

inline void PutI64(std::string& out, int64_t v) {
    char b[8];
    PutI64(b, v);
    out.append(b, 8);
}
inline void PutBool(std::string& out, bool v) {
    PutU8(out, v ? 1 : 0);
}

inline void PutFloat(std::string& out, float v) {
    char b[4];
    PutFloat(b, v);
    out.append(b, 4);
}

inline void PutText(std::string& out, std::string_view text) {
    PutU32(out, static_cast<uint32_t>(text.size()));
    out.append(text);
}

// ---- reading

class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}

    bool failed() const { return failed_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    // The bytes not read yet.
    std::string_view rest() const { return data_.substr(pos_); }

    bool GetU8(uint8_t& v) {
        if (!take(1))
            return false;
        v = static_cast<uint8_t>(byte(pos_ - 1));
        return true;
    }

    bool GetU16(uint16_t& v) {
        if (!take(2))
            return false;
        const std::size_t at = pos_ - 2;
        v = static_cast<uint16_t>(byte(at) | (byte(at + 1) << 8));
        return true;
    }

    bool GetU32(uint32_t& v) {
        if (!take(4))
            return false;
        const std::size_t at = pos_ - 4;
        v = static_cast<uint32_t>(byte(at)) | (static_cast<uint32_t>(byte(at + 1)) << 8) |
            (static_cast<uint32_t>(byte(at + 2)) << 16) |
            (static_cast<uint32_t>(byte(at + 3)) << 24);
        return true;
    }

    bool GetI32(int32_t& v) {
        uint32_t u;
        if (!GetU32(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }

    bool GetI64(int64_t& v) {
        if (!take(8))
            return false;
        uint64_t u = 0;
        for (std::size_t k = 0; k < 8; ++k)
            u |= static_cast<uint64_t>(byte(pos_ - 8 + k)) << (8 * k);
        v = static_cast<int64_t>(u);
        return true;
    }

    bool GetBool(bool& v) {
        uint8_t b;
        if (!GetU8(b))
            return false;
        v = b != 0;
        return true;
    }

    bool GetFloat(float& v) {
        uint32_t bits;
        if (!GetU32(bits))
            return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }

    // Exactly n raw bytes.
    bool GetBytes(std::size_t n, std::string_view& bytes) {
        if (!take(n))
            return false;
        bytes = data_.substr(pos_ - n, n);
        return true;
    }

    // u32 byte count and the bytes. A count beyond the input fails without
    // touching (or allocating) the target.
    template <class S>
    bool GetText(S& text) {
        std::string_view bytes;
        if (!GetTextView(bytes))
            return false;
        text.assign(bytes.data(), bytes.size());
        return true;
    }

    // The same, as a view into the input.
    bool GetTextView(std::string_view& bytes) {
        if (failed_)
            return false;
        const std::size_t start = pos_;
        uint32_t n;
        if (!GetU32(n) || !GetBytes(n, bytes)) {
            pos_ = start;
            return false;
        }
        return true;
    }

    // A list's u32 element count. Fails unless the rest of the input can hold
    // count elements of at least minElementBytes each, so a forged count never
    // leads to a large allocation.
    bool GetCount(uint32_t& count, std::size_t minElementBytes) {
        if (failed_)
            return false;
        const std::size_t start = pos_;
        uint32_t n;
        if (!GetU32(n))
            return false;
        const std::size_t perElement = minElementBytes == 0 ? 1 : minElementBytes;
        if (n > remaining() / perElement) {
            pos_ = start;
            failed_ = true;
            return false;
        }
        count = n;
        return true;
    }

    // Marks the reader failed (used when a caller rejects a value it read).
    void fail() { failed_ = true; }

private:
    bool take(std::size_t n) {
        if (failed_ || n > remaining()) {
            failed_ = true;
            return false;
        }
        pos_ += n;
        return true;
    }
    uint32_t byte(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }

    std::string_view data_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace wire

}  // namespace protocol
