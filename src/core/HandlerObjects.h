#pragma once
// The objects of the handler families that need more than the command's
// context: their options, a lock they share with another family, a sender.
// The host builds each family once, with what it needs, and lists it here; a
// command-table row whose handler is a member function finds the object to
// call it on here, by the family's type.
//
// Thread contract: filled once by the host before any lane runs, then only
// read; the families' handlers are const, so every lane calls the same
// objects.

#include <stdexcept>
#include <vector>

namespace core {

class HandlerObjects {
public:
    // What identifies family H among the others: the address of a variable
    // of its own.
    template <class H>
    static const void* KeyOf() {
        return &kKey<H>;
    }

    // The object must outlive every dispatcher that reads this list.
    template <class H>
    HandlerObjects& Add(const H& object) {
        entries_.push_back({KeyOf<H>(), &object});
        return *this;
    }

    bool Has(const void* key) const {
        for (const Entry& entry : entries_)
            if (entry.key == key)
                return true;
        return false;
    }

    // Throws std::logic_error when no object of family H was added; the
    // dispatcher checks its table against the list when it is made, so a
    // request never gets that far.
    template <class H>
    const H& Get() const {
        for (const Entry& entry : entries_)
            if (entry.key == KeyOf<H>())
                return *static_cast<const H*>(entry.object);
        throw std::logic_error("a handler family the command table names was not built");
    }

private:
    template <class H>
    static inline const char kKey = 0;

    struct Entry {
        const void* key;
        const void* object;
    };
    std::vector<Entry> entries_;
};

}  // namespace core
