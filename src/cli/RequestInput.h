#pragma once
// Where korvane-cli takes a request from: the JSON on the command line, "-"
// for standard input, "@FILE" for a file. A large request (an import of
// thousands of orders) does not fit on a command line, so it comes from one
// of the other two.

#include <fstream>
#include <istream>
#include <optional>
#include <string>

namespace cli {

// Whether argument names a stream ("-" or "@FILE") rather than being the text.
bool NamesStream(const std::string& argument);

// The stream argument names ("-" or "@FILE"); file holds it open. nullptr,
// with error set, when the file cannot be opened.
std::istream* OpenRequestStream(const std::string& argument, std::ifstream& file,
                                std::string& error);

// The request text of argument: the argument itself, or everything on
// standard input or in the file. nullopt, with error set, when it cannot be
// read.
std::optional<std::string> ReadRequestText(const std::string& argument, std::string& error);

}  // namespace cli
