#pragma once
// The send number, the client's handle for a parcel: year "-" MM "-" DD "-"
// sequence, e.g. 2017-06-05-007. Up to sequence 999 it has 14 characters, the
// only length the searches by send number accept; from 1000 on it grows.

#include <string>

#include "mox/Time.h"

namespace orders {

inline constexpr std::size_t kSearchableSendNumberLength = 14;

// "YYYY-MM-DD" of the given local date: every send number of that day and of
// any later day sorts after it, those of earlier days before it.
std::string SendNumberPrefix(const mox::LocalTime& day);
// n < 10 as "00n", n < 100 as "0n", otherwise plain.
std::string SequenceText(long long n);

}  // namespace orders
