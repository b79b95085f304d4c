// Process entry of korvane-server. The first argument, compared exactly,
// selects the mode: "-install [name]" and "-uninstall [name]" write and remove
// the systemd unit; "-service" runs under systemd (in the foreground; SIGTERM
// stops it); anything else, or nothing, runs in the console (Ctrl+C stops it).
// The process always exits with 0.

#include <string>

#include "host/FileLimit.h"
#include "host/Ostrel_System.h"
#include "host/ServerOptions.h"
#include "host/ServiceUnit.h"
#include "host/Settings.h"
#include "host/SignalWaiter.h"
#include "host/Version.h"
#include "mox/Log.h"
#include "mox/Utility.h"

namespace {

void runServer(const ServerSettings& settings, bool asService) {
    // First, so that a stop signal from here on is a clean shutdown.
    SignalWaiter signals;
    mox::Log::openDirectory(LogOptionsFrom(settings, CMOXUtility::GetWorkPath()));
    mox::Log::warning("%s %s, version %s", mox::ServiceSystem::systemName().c_str(),
                      asService ? "starting as a service" : "starting in the console",
                      mox::ServiceSystem::version().c_str());
    RaiseOpenFileLimit();
    mox::ServiceSystem::run([&settings] { return std::make_shared<Ostrel_System>(settings); });
    mox::Log::warning("%s stopped", mox::ServiceSystem::systemName().c_str());
    mox::Log::flush();
}

}  // namespace

int main(int argc, char** argv) {
    const ServerSettings settings = ReadSettings(GetIniPath());
    const std::string systemName = settings.serverName;
    mox::ServiceSystem::setSystemName(systemName);
    mox::ServiceSystem::setVersion(VersionText());
    mox::ServiceSystem::setArguments(argc, argv);

    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string serviceName = argc > 2 ? argv[2] : systemName;
    if (mode == "-install") {
        InstallService(serviceName);
    } else if (mode == "-uninstall") {
        UninstallService(serviceName);
    } else {
        runServer(settings, mode == "-service");
    }
    return 0;
}
