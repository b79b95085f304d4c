#pragma once
// Installing and removing the server as a systemd service: one unit file
// "<unit name>.service" in /etc/systemd/system, or in the directory named by
// the environment variable KORVANE_SYSTEMD_DIR.

#include <string>

// The unit name for a service name: every character other than an ASCII
// letter, a digit, ":", "_", "." or "-" (a blank, say) becomes "-", so
// "Korvane Server" is installed as "Korvane-Server.service". An empty name
// gives "korvane-server".
std::string UnitName(const std::string& serviceName);
std::string UnitDirectory();
// The unit file's text: Description is the service name, ExecStart runs the
// executable with " -service", WorkingDirectory is the executable's directory.
std::string UnitFileText(const std::string& serviceName, const std::string& executablePath,
                         const std::string& workingDirectory);

// Write or remove the unit file and say on standard output what was done and
// what to run next. Failures are reported the same way; neither throws.
void InstallService(const std::string& serviceName);
void UninstallService(const std::string& serviceName);
