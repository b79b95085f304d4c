#pragma once
// The bytes a connection has read and not yet used. The socket reads
// straight into the free tail (no scratch buffer, no copy); whole frames are
// used from the front, and the front only moves an index until the bytes
// left are moved down once, when the tail needs the room. Small buffers
// grow by doubling; a large frame gets a buffer of its own size once its
// length is known (reserve), so that no buffer holds room that no frame
// admitted by the budget will fill. Large buffers are mapped from the
// system and given back to it when released: taken from the allocator,
// they would stay with the process (as freed room of its heaps) after
// their frame is gone.
//
// Thread contract: one thread (the network thread).

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include <sys/mman.h>

namespace net {

namespace input_buffer_detail {
struct Free {
    std::size_t mappedBytes = 0;  // 0: from new[]
    void operator()(char* p) const {
        if (mappedBytes > 0)
            ::munmap(p, mappedBytes);
        else
            delete[] p;
    }
};
}  // namespace input_buffer_detail

class InputBuffer {
public:
    std::size_t size() const { return end_ - begin_; }
    bool empty() const { return end_ == begin_; }
    const char* data() const { return storage_.get() + begin_; }
    std::string_view view() const { return {data(), size()}; }

    // Room for n more bytes at the tail; write them there, then commit.
    char* tail(std::size_t n) {
        if (capacity_ - end_ < n) {
            std::size_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_;
            while (capacity < size() + n) capacity *= 2;
            // Past the doubling range, a step at a time (a large frame was
            // given its size by reserve already).
            if (capacity > kDoublingLimit)
                capacity = std::max(size() + n, std::min(capacity, capacity_ + kDoublingLimit));
            moveTo(capacity);
        }
        return storage_.get() + end_;
    }
    // Room for total bytes in all, allocated at once and no more.
    void reserve(std::size_t total) {
        if (total > capacity_ - begin_)
            moveTo(std::max(total, capacity_));
    }
    std::size_t capacity() const { return capacity_; }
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

    // Buffers of at least this size are mapped.
    static constexpr std::size_t kMappedBytes = 1024 * 1024;

private:
    static constexpr std::size_t kFirstCapacity = 4096;
    static constexpr std::size_t kDoublingLimit = 1024 * 1024;

    using Storage = std::unique_ptr<char[], input_buffer_detail::Free>;

    static Storage allocate(std::size_t bytes) {
        if (bytes >= kMappedBytes) {
            void* mapped =
                ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED)
                throw std::bad_alloc();
            return Storage(static_cast<char*>(mapped), input_buffer_detail::Free{bytes});
        }
        return Storage(new char[bytes], input_buffer_detail::Free{});
    }

    // The bytes held to the front of a buffer of capacity bytes: the same
    // one when it is large enough.
    void moveTo(std::size_t capacity) {
        if (capacity > capacity_) {
            Storage grown = allocate(capacity);
            if (size() > 0)
                std::memcpy(grown.get(), data(), size());
            storage_ = std::move(grown);
            capacity_ = capacity;
        } else if (begin_ > 0 && size() > 0) {
            std::memmove(storage_.get(), data(), size());
        }
        end_ = size();
        begin_ = 0;
    }

    Storage storage_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace net
