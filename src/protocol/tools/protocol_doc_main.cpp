// korvane-protocol-doc [FILE]: rewrites the generated command section of the
// protocol document (default docs/protocol.md of the source tree) from the
// message library, or with --print writes the section to standard output.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "protocol/ProtocolDoc.h"

int main(int argc, char** argv) {
    std::string path = KORVANE_PROTOCOL_DOC;
    bool print = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--print") {
            print = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << "usage: korvane-protocol-doc [--print] [FILE]\n"
                         "Rewrites the command section of FILE (default "
                      << KORVANE_PROTOCOL_DOC << ") between its markers.\n";
            return 0;
        } else {
            path = arg;
        }
    }
    const std::string section = protocol::wire::GenerateCommandSection();
    if (print) {
        std::cout << section;
        return 0;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const auto updated = protocol::wire::ReplaceCommandSection(buffer.str(), section);
    if (!updated) {
        std::cerr << path << " has no generated-section markers\n";
        return 1;
    }
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << *updated;
        if (!out) {
            std::cerr << "cannot write " << tmp << "\n";
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::cerr << "cannot replace " << path << "\n";
        return 1;
    }
    return 0;
}
