/*
 * Parses the command line into one options struct per group of commands, then hands that struct
 * and the standard streams to the dbtool function of the chosen subcommand, whose result becomes
 * the exit code. All subcommands are declared and bound to the structs before the parse, which
 * fills them in. For user add and user passwd the function that reads the password is handed over
 * uncalled, so nothing is asked for until the options have parsed and the command wants it.
 */
#include <CLI/CLI.hpp>
#include <iostream>

#include <unistd.h>

#include "Copy.h"
#include "DbTool.h"
#include "mox/PasswordInput.h"

namespace {

constexpr const char* kPasswordVariable = "KORVANE_PASSWORD";

// From the environment, or typed twice at the terminal.
std::optional<std::string> ReadNewPassword(const std::string& account) {
    // The account is part of the prompt, so that someone at a terminal sees whose password is
    // being set.
    std::optional<std::string> password =
        mox::ReadPassword(kPasswordVariable, "New password for " + account + ": ");
    if (!password) {
        std::cerr << "korvane-dbtool: no password: set " << kPasswordVariable
                  << " or run at a terminal\n";
        return std::nullopt;
    }
    // Only a typed password can hold an unseen slip, so one from the environment is not asked for
    // twice. The comparison is between optionals: if the second reading yields nothing, it differs
    // from the first and is refused too.
    if (mox::PasswordFromTerminal(kPasswordVariable) &&
        mox::ReadPassword(kPasswordVariable, "Again: ") != password) {
        std::cerr << "korvane-dbtool: the two passwords differ\n";
        return std::nullopt;
    }
    return password;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "korvane-dbtool: database set-up, accounts, warehouses, backups and copies of Korvane "
        "Server"};
    // Exactly one subcommand must be given. The dispatch at the end relies on this, and on the
    // same rule for user and warehouse.
    app.require_subcommand(1);
    dbtool::InitOptions options;
    auto* init =
        app.add_subcommand("init", "create the tables of the database a data-link file names");
    init->add_option("--udl", options.dataLinkFile, "data-link file (.udl)")->required();
    init->add_flag("--demo", options.demo,
                   "also add demo data with two users whose passwords are printed once");

    // The four user commands share this one struct, which works because a run carries out just one
    // of them. Fields whose options a command does not declare keep their defaults.
    dbtool::UserOptions users;
    auto* user = app.add_subcommand("user", "login accounts; the password comes from " +
                                                std::string(kPasswordVariable) +
                                                " or the terminal, never from the command line");
    user->require_subcommand(1);
    auto* add = user->add_subcommand("add", "add an account");
    auto* passwd = user->add_subcommand("passwd", "set the password of an account");
    auto* list = user->add_subcommand("list", "list the accounts (no passwords, no hashes)");
    auto* remove = user->add_subcommand("remove", "remove an account");
    // Every user command needs a database, but list takes no account, hence the two loops with
    // different sets.
    for (CLI::App* command : {add, passwd, list, remove})
        command->add_option("--udl", users.dataLinkFile, "data-link file (.udl)")->required();
    for (CLI::App* command : {add, passwd, remove})
        command->add_option("--account", users.user.account, "the account")->required();
    add->add_option("--uid", users.user.uid, "user id")->required();
    add->add_option("--authority", users.user.authority, "authority level")->required();
    add->add_option("--repertory", users.user.repertory, "warehouse id")->required();

    dbtool::WarehouseOptions warehouses;
    auto* warehouse = app.add_subcommand("warehouse", "the warehouses users belong to");
    warehouse->require_subcommand(1);
    auto* warehouseSet =
        warehouse->add_subcommand("set", "add a warehouse or change it (only the fields given)");
    auto* warehouseList = warehouse->add_subcommand("list", "list the warehouses");
    for (CLI::App* command : {warehouseSet, warehouseList})
        command->add_option("--udl", warehouses.dataLinkFile, "data-link file (.udl)")->required();
    // The express options are bound to std::optional fields, which stay empty when the option is
    // left out. That is how setWarehouse tells "keep the old value" from an empty text given on
    // purpose.
    auto& change = warehouses.change;
    warehouseSet->add_option("--id", change.id, "warehouse id (1, 2, 3 have stock figures)")
        ->required();
    warehouseSet->add_option("--name", change.name, "warehouse name")->required();
    warehouseSet->add_option("--express-address-1", change.expressAddress1, "sender's address 1");
    warehouseSet->add_option("--express-address-2", change.expressAddress2, "sender's address 2");
    warehouseSet->add_option("--express-address-3", change.expressAddress3, "sender's address 3");
    warehouseSet->add_option("--express-phone", change.expressPhone, "sender's phone");
    warehouseSet->add_option("--express-info", change.expressAddressInfo,
                             "sender's address information");

    // Both commands keep their copy in the same field: backup fills file from --to as the target,
    // restore from --from as the source.
    dbtool::BackupOptions backups;
    auto* backup = app.add_subcommand(
        "backup",
        "a consistent copy of the database, also while the server runs (PostgreSQL: "
        "by pg_dump)");
    auto* restore = app.add_subcommand(
        "restore", "put a SQLite copy back in place of the database (the server stopped)");
    for (CLI::App* command : {backup, restore})
        command->add_option("--udl", backups.dataLinkFile, "data-link file (.udl)")->required();
    backup->add_option("--to", backups.file, "the new file of the copy")->required();
    restore->add_option("--from", backups.file, "the copy made by backup")->required();
    restore->add_option("--workdir", backups.workDirectory,
                        "the server's work directory (default: the data-link file's folder)");

    dbtool::CopyOptions copies;
    auto* copy = app.add_subcommand(
        "copy", "copy every table from one database into another one that init made");
    copy->add_option("--from", copies.from, "data-link file of the source")->required();
    copy->add_option("--to", copies.to, "data-link file of the target")->required();
    copy->add_flag("--append", copies.append,
                   "add to a target that holds rows, skipping rows it has (by key)");
    // The default comes from CopyOptions and is captured here, at declaration, so that the help
    // text shows it.
    copy->add_option("--batch", copies.batch, "rows per transaction (1 to 1000)")
        ->capture_default_str();
    // The macro returns from main by itself on a parse error and also for --help, so the lines
    // below run only with options that parsed.
    CLI11_PARSE(app, argc, argv);

    // A subcommand converts to true when it was given on the command line. The nested ones are
    // tested directly, without asking for their parent first.
    if (*init)
        return dbtool::init(options, std::cout, std::cerr);
    if (*add)
        return dbtool::userAdd(users, ReadNewPassword, std::cout, std::cerr);
    if (*passwd)
        return dbtool::userPasswd(users, ReadNewPassword, std::cout, std::cerr);
    if (*list)
        return dbtool::userList(users, std::cout, std::cerr);
    if (*warehouseSet)
        return dbtool::warehouseSet(warehouses, std::cout, std::cerr);
    if (*warehouseList)
        return dbtool::warehouseList(warehouses, std::cout, std::cerr);
    if (*backup)
        return dbtool::backup(backups, std::cout, std::cerr);
    if (*restore)
        return dbtool::restore(backups, std::cout, std::cerr);
    // Tells the copy whether standard output is a terminal, which it cannot learn from the stream
    // it is given.
    if (*copy)
        return dbtool::copyDatabase(copies, std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1);
    // Only user remove is left here, since a run without a subcommand has already ended in the
    // parse. A new subcommand needs its own test above this line, or it would end up removing a
    // user.
    return dbtool::userRemove(users, std::cout, std::cerr);
}
