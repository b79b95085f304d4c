#pragma once
// The bytes a connection has read and not yet used. The socket reads
// straight into the free tail (no scratch buffer, no copy); whole frames are
// used from the front, and the front only moves an index until the bytes
// left are moved down once, when the tail needs the room.
//
// Thread contract: one thread (the network thread).

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

class InputBuffer {
public:
    std::size_t size() const { return end_ - begin_; }
    bool empty() const { return end_ == begin_; }
    const char* data() const { return storage_.get() + begin_; }
    std::string_view view() const { return {data(), size()}; }

    // Room for n more bytes at the tail; write them there, then commit.
    char* tail(std::size_t n) {
        if (capacity_ - end_ < n) {
            if (begin_ > 0 && capacity_ - size() >= n) {
                std::memmove(storage_.get(), data(), size());
            } else {
                std::size_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_;
                while (capacity < size() + n) capacity *= 2;
                auto grown = std::make_unique_for_overwrite<char[]>(capacity);
                if (size() > 0)
                    std::memcpy(grown.get(), data(), size());
                storage_ = std::move(grown);
                capacity_ = capacity;
            }
            end_ = size();
            begin_ = 0;
        }
        return storage_.get() + end_;
    }
    void commit(std::size_t n) { end_ += n; }
    void consume(std::size_t n) {
        begin_ += n < size() ? n : size();
        if (begin_ == end_)
            begin_ = end_ = 0;
    }

    // Gives a large buffer back once it is empty again, so that an idle
    // connection holds little.
    void releaseIfLarge(std::size_t keep) {
        if (empty() && capacity_ > keep)
            release();
    }
    void release() {
        storage_.reset();
        capacity_ = begin_ = end_ = 0;
    }

private:
    static constexpr std::size_t kFirstCapacity = 4096;

    std::unique_ptr<char[]> storage_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};
