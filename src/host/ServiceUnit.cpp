#include "host/ServiceUnit.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/Settings.h"
#include "mox/Exception.h"
#include "mox/Utility.h"

namespace host {

namespace {

bool isUnitChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '.' || c == '-';
}

// "%" starts a specifier in unit files.
std::string escapePercent(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

// One word of a list setting (ExecStart, ReadWritePaths, Environment):
// quoted when it holds blanks or quotes.
std::string unitWord(const std::string& text) {
    std::string escaped = escapePercent(text);
    if (escaped.find_first_of(" \t\"'\\") == std::string::npos)
        return escaped;
    std::string out = "\"";
    for (char c : escaped) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Description is one line of free text.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
    return escapePercent(out);
}

std::string unitPath(const std::string& serviceName) {
    return UnitDirectory() + "/" + UnitName(serviceName) + ".service";
}

std::string groupName(gid_t gid) {
    if (const group* g = getgrgid(gid))
        return g->gr_name;
    return std::to_string(gid);
}

std::string userName(uid_t uid) {
    if (const passwd* p = getpwuid(uid))
        return p->pw_name;
    return std::to_string(uid);
}

}  // namespace

std::string UnitName(const std::string& serviceName) {
    if (serviceName.empty())
        return "korvane-server";
    std::string out;
    for (char c : serviceName) out += isUnitChar(c) ? c : '-';
    return out;
}

std::string UnitDirectory() {
    if (const char* dir = std::getenv("KORVANE_SYSTEMD_DIR"); dir && *dir)
        return dir;
    return "/etc/systemd/system";
}

std::string UnitFileText(const ServiceUnit& unit) {
    std::string text = "[Unit]\nDescription=" + oneLine(unit.serviceName) +
                       "\n"
                       "After=network-online.target\n"
                       "Wants=network-online.target\n"
                       "\n"
                       "[Service]\n"
                       "Type=simple\n"
                       "ExecStart=" +
                       unitWord(unit.executablePath) + " -service\n";
    text += "WorkingDirectory=" + escapePercent(unit.workDirectory) + "\n";
    if (unit.workDirectory != unit.executableDirectory)
        text += "Environment=" + unitWord("KORVANE_WORKDIR=" + unit.workDirectory) + "\n";
    text += "User=" + escapePercent(unit.user) + "\nGroup=" + escapePercent(unit.group) + "\n";
    // What a network service with its files in one directory can do
    // without: no capabilities, devices, kernel settings, namespaces or
    // exotic sockets (AF_UNIX stays for PostgreSQL's local socket and the
    // journal), no code written at run time, only the system calls of an
    // ordinary service; a call outside them fails instead of killing it.
    text +=
        "NoNewPrivileges=yes\n"
        "ProtectSystem=strict\n"
        "ProtectHome=yes\n"
        "PrivateTmp=yes\n"
        "PrivateDevices=yes\n"
        "PrivateMounts=yes\n"
        "CapabilityBoundingSet=\n"
        "AmbientCapabilities=\n"
        "ProtectKernelTunables=yes\n"
        "ProtectKernelModules=yes\n"
        "ProtectKernelLogs=yes\n"
        "ProtectControlGroups=yes\n"
        "ProtectClock=yes\n"
        "ProtectHostname=yes\n"
        "ProtectProc=invisible\n"
        "ProcSubset=pid\n"
        "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX\n"
        "RestrictNamespaces=yes\n"
        "RestrictRealtime=yes\n"
        "RestrictSUIDSGID=yes\n"
        "RemoveIPC=yes\n"
        "LockPersonality=yes\n"
        "MemoryDenyWriteExecute=yes\n"
        "SystemCallFilter=@system-service\n"
        "SystemCallFilter=~@privileged @resources\n"
        "SystemCallErrorNumber=EPERM\n"
        "SystemCallArchitectures=native\n"
        // The database and the log are the service user's alone.
        "UMask=0077\n"
        "ReadWritePaths=" +
        unitWord(unit.workDirectory);
    // The page of text the client sends is written next to the executable;
    // the operator makes that one file the service's when the executable's
    // directory is not the work directory.
    if (unit.workDirectory != unit.executableDirectory)
        text += " " + unitWord("-" + unit.executableDirectory + "/PrintHtml.txt");
    text +=
        "\n"
        "Restart=on-failure\n"
        "RestartSec=5s\n"
        // Exit status 2 is a settings mistake: starting again cannot mend it.
        "RestartPreventExitStatus=2\n"
        // A stop ends within seconds (the text in flight is given 5 s);
        // past this, systemd kills the process.
        "TimeoutStopSec=30\n"
        // Every client holds a descriptor; the usual 1,024 would turn
        // logins away long before the server is busy.
        "LimitNOFILE=65536\n"
        "\n"
        "[Install]\n"
        "WantedBy=multi-user.target\n";
    return text;
}

bool ResolveServiceAccount(const std::string& serviceUser, const std::string& workDirectory,
                           std::string& user, std::string& group, std::string& error) {
    // The unit cannot start when its one writable path is missing.
    struct stat info {};
    const int statError = stat(workDirectory.c_str(), &info) != 0 ? errno : 0;
    if (statError != 0 || !S_ISDIR(info.st_mode)) {
        error = "the work directory " + workDirectory + " is missing (" +
                (statError != 0 ? mox::getErrorString(statError) : std::string("not a directory")) +
                "); create it, owned by the user the service runs as";
        return false;
    }
    if (!serviceUser.empty()) {
        const passwd* account = getpwnam(serviceUser.c_str());
        if (!account) {
            error = "there is no user \"" + serviceUser +
                    "\" ([Setting] ServiceUser); create it first, e.g. useradd --system " +
                    serviceUser;
            return false;
        }
        user = account->pw_name;
        group = groupName(account->pw_gid);
        return true;
    }
    if (info.st_uid == 0) {
        error = "the service would run as root, the owner of the work directory " + workDirectory +
                "; give that directory to the service's own user (chown) or name the user in "
                "[Setting] ServiceUser";
        return false;
    }
    user = userName(info.st_uid);
    group = groupName(info.st_gid);
    return true;
}

int InstallService(const std::string& serviceName, const std::string& serviceUser) {
    const std::string path = unitPath(serviceName);
    const std::string unitFile = UnitName(serviceName) + ".service";
    ServiceUnit unit{
        serviceName, CMOXUtility::GetExecutablePath(), GetModuleDirectory(), GetWorkPath(), {}, {}};
    std::string error;
    if (!ResolveServiceAccount(serviceUser, unit.workDirectory, unit.user, unit.group, error)) {
        std::fprintf(stderr, "Could not install the service \"%s\": %s\n", serviceName.c_str(),
                     error.c_str());
        return 1;
    }
    std::ofstream file(path, std::ios::trunc);
    if (file) {
        file << UnitFileText(unit);
        file.close();
    }
    if (!file) {
        std::fprintf(stderr, "Could not write the unit file %s: %s\n", path.c_str(),
                     mox::getErrorString(errno).c_str());
        return 1;
    }
    std::printf("Installed the service \"%s\" as %s, running as %s:%s in %s.\n",
                serviceName.c_str(), path.c_str(), unit.user.c_str(), unit.group.c_str(),
                unit.workDirectory.c_str());
    std::printf("Enable and start it with: systemctl daemon-reload && systemctl enable --now %s\n",
                unitFile.c_str());
    return 0;
}

int UninstallService(const std::string& serviceName) {
    const std::string path = unitPath(serviceName);
    const std::string unitFile = UnitName(serviceName) + ".service";
    std::error_code ec;
    if (std::filesystem::remove(path, ec)) {
        std::printf("Removed the service \"%s\" (%s).\n", serviceName.c_str(), path.c_str());
        std::printf(
            "If it is still enabled or running, also run: systemctl disable --now %s && "
            "systemctl daemon-reload\n",
            unitFile.c_str());
        return 0;
    }
    if (ec)
        std::fprintf(stderr, "Could not remove the unit file %s: %s\n", path.c_str(),
                     ec.message().c_str());
    else
        std::fprintf(stderr, "There is no unit file %s; nothing removed.\n", path.c_str());
    return 1;
}

}  // namespace host
