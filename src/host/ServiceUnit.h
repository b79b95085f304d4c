#pragma once
// Installing and removing the server as a systemd service: one unit file
// "<unit name>.service" in /etc/systemd/system, or in the directory named by
// the environment variable KORVANE_SYSTEMD_DIR.
//
// The unit never runs the server as root: it runs as the owner of the work
// directory, or as the account [Setting] ServiceUser names, and the file
// system outside the work directory is read-only to it.

#include <string>

namespace host {

// The unit name for a service name: every character other than an ASCII
// letter, a digit, ":", "_", "." or "-" (a blank, say) becomes "-", so
// "Korvane Server" is installed as "Korvane-Server.service". An empty name
// gives "korvane-server".
std::string UnitName(const std::string& serviceName);
std::string UnitDirectory();

struct ServiceUnit {
    std::string serviceName;
    std::string executablePath;
    std::string executableDirectory;
    // The server's work directory: WorkingDirectory, the one writable path,
    // and KORVANE_WORKDIR of the service when it is not the executable's
    // directory.
    std::string workDirectory;
    std::string user;
    std::string group;
};

// The unit file's text: Description is the service name, ExecStart runs the
// executable with " -service", as User/Group, with the usual hardening.
std::string UnitFileText(const ServiceUnit& unit);

// The account the service runs as: serviceUser with its primary group when
// it is set, otherwise the owner and group of workDirectory. False with
// error set when that account cannot be had, or would be root without
// serviceUser saying "root".
bool ResolveServiceAccount(const std::string& serviceUser, const std::string& workDirectory,
                           std::string& user, std::string& group, std::string& error);

// Write or remove the unit file; say on standard output what was done and
// what to run next, or on standard error why it could not be done. The
// result is the process's exit code: 0 when done, 1 otherwise.
int InstallService(const std::string& serviceName, const std::string& serviceUser);
int UninstallService(const std::string& serviceName);

}  // namespace host
