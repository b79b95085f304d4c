#include <CLI/CLI.hpp>
#include <iostream>

#include "DbTool.h"

int main(int argc, char** argv) {
    CLI::App app{"korvane-dbtool: database set-up for Korvane Server"};
    app.require_subcommand(1);
    dbtool::InitOptions options;
    auto* init =
        app.add_subcommand("init", "create the tables of the database a data-link file names");
    init->add_option("--udl", options.dataLinkFile, "data-link file (.udl)")->required();
    init->add_flag("--demo", options.demo,
                   "also add demo data with two users whose passwords are printed once");
    CLI11_PARSE(app, argc, argv);
    return dbtool::init(options, std::cout, std::cerr);
}
