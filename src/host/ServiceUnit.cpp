#include "host/ServiceUnit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/Settings.h"
#include "mox/Exception.h"
#include "mox/Utility.h"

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

// A command-line word for ExecStart: quoted when it holds blanks or quotes.
std::string execWord(const std::string& path) {
    std::string escaped = escapePercent(path);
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

std::string UnitFileText(const std::string& serviceName, const std::string& executablePath,
                         const std::string& workingDirectory) {
    return "[Unit]\n"
           "Description=" +
           oneLine(serviceName) +
           "\n"
           "After=network-online.target\n"
           "Wants=network-online.target\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=" +
           execWord(executablePath) +
           " -service\n"
           "WorkingDirectory=" +
           escapePercent(workingDirectory) +
           "\n"
           "Restart=on-failure\n"
           // Every client holds a descriptor; the usual 1,024 would turn
           // logins away long before the server is busy.
           "LimitNOFILE=65536\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

void InstallService(const std::string& serviceName) {
    const std::string path = unitPath(serviceName);
    const std::string unit = UnitName(serviceName) + ".service";
    std::ofstream file(path, std::ios::trunc);
    if (file) {
        file << UnitFileText(serviceName, CMOXUtility::GetExecutablePath(), GetModuleDirectory());
        file.close();
    }
    if (!file) {
        std::printf("Could not write the unit file %s: %s\n", path.c_str(),
                    mox::getErrorString(errno).c_str());
        return;
    }
    std::printf("Installed the service \"%s\" as %s.\n", serviceName.c_str(), path.c_str());
    std::printf("Enable and start it with: systemctl daemon-reload && systemctl enable --now %s\n",
                unit.c_str());
}

void UninstallService(const std::string& serviceName) {
    const std::string path = unitPath(serviceName);
    const std::string unit = UnitName(serviceName) + ".service";
    std::error_code ec;
    if (std::filesystem::remove(path, ec)) {
        std::printf("Removed the service \"%s\" (%s).\n", serviceName.c_str(), path.c_str());
        std::printf(
            "If it is still enabled or running, also run: systemctl disable --now %s && "
            "systemctl daemon-reload\n",
            unit.c_str());
    } else if (ec) {
        std::printf("Could not remove the unit file %s: %s\n", path.c_str(), ec.message().c_str());
    } else {
        std::printf("There is no unit file %s; nothing removed.\n", path.c_str());
    }
}
