#pragma once
// The error texts a reply carries that tell an outcome rather than a
// failure; the client reads them as such. Every command of the command list
// starts with one of them (its preset), and handlers answer with them.

namespace protocol {

namespace wire::outcome {

inline constexpr char kDone[] = "0";          // read or done, with nothing more to tell
inline constexpr char kNone[] = "";           // no error at all
inline constexpr char kNotPermitted[] = "1";  // no record of the user over the connection admits it
inline constexpr char kWritten[] = "request";  // master data: the change is written

}  // namespace wire::outcome

}  // namespace protocol
