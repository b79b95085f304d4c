#include "cli/RequestInput.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <iterator>

namespace cli {

// Only a lone "-" means standard input, so "-5" is plain text, as is an empty argument.
bool NamesStream(const std::string& argument) {
    return argument == "-" || (!argument.empty() && argument.front() == '@');
}

// Call this only when NamesStream() holds, since the first character is cut off unchecked. The
// result may point to file, which must outlive its use.
std::istream* OpenRequestStream(const std::string& argument, std::ifstream& file,
                                std::string& error) {
    if (argument == "-")
        return &std::cin;
    const std::string path = argument.substr(1);
    file.open(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return &file;
}

std::optional<std::string> ReadRequestText(const std::string& argument, std::string& error) {
    if (!NamesStream(argument))
        return argument;
    std::ifstream file;
    std::istream* in = OpenRequestStream(argument, file, error);
    if (!in)
        return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>()};
    if (in->bad()) {
        error = "reading " +
                (argument == "-" ? std::string("standard input") : argument.substr(1)) + " failed";
        return std::nullopt;
    }
    return text;
}

}  // namespace cli
