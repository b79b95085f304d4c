#pragma once
// The server's version text: "1.0.0-" and the time stamp of the build, as in
// "1.0.0-Mon Jun 27 09:55:21 2022".

#include <string>

namespace host {

// The build time stamp in the C library's date form ("Www Mmm dd hh:mm:ss
// yyyy", the day padded with a blank) from the compiler's __DATE__
// ("Mmm dd yyyy") and __TIME__ ("hh:mm:ss") texts. Texts it cannot read are
// passed through as "<date> <time>".
std::string BuildStampFrom(const char* date, const char* time);
// The stamp of this build.
std::string BuildStamp();
std::string VersionText();

}  // namespace host
