// Process entry of korvane-server. The first argument, compared exactly,
// selects the mode: "-install [name]" and "-uninstall [name]" write and remove
// the systemd unit; "-service" runs under systemd (in the foreground; SIGTERM
// stops it); anything else, or nothing, runs in the console (Ctrl+C stops it).
// Exit status: 0 after a clean stop or a done -install/-uninstall; 1 when
// -install/-uninstall could not do their work or another server holds the
// work directory; 2 for a setting the server cannot run with (an INI file
// that exists but cannot be read included).

#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/FileLimit.h"
#include "host/InstanceLock.h"
#include "host/LargeAllocations.h"
#include "host/Ostrel_System.h"
#include "host/ServerOptions.h"
#include "host/ServiceUnit.h"
#include "host/Settings.h"
#include "host/SignalWaiter.h"
#include "host/Version.h"
#include "mox/Log.h"
#include "mox/Utility.h"

namespace {

constexpr int kExitNotDone = 1;
constexpr int kExitBadSettings = 2;

// Problems that the private-profile rules pass over silently, said once at
// start so that a typo does not go unseen.
void warnIniLines(const std::string& iniPath) {
    for (const host::IniLineProblem& problem : host::UnreadableIniLines(iniPath))
        mox::Log::warning("%s line %d cannot be read and is skipped: %s", iniPath.c_str(),
                          problem.line, problem.reason.c_str());
    for (const host::IniLineProblem& problem : host::UnknownIniSettings(iniPath))
        mox::Log::warning("%s line %d: %s", iniPath.c_str(), problem.line, problem.reason.c_str());
}

int runServer(const host::ServerSettings& settings, bool asService) {
    // Before the log is opened: a server turned away must not write into the
    // log of the one that runs.
    host::InstanceLock lock;
    std::string refusal;
    if (!lock.Take(host::GetWorkPath(), refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return kExitNotDone;
    }
    // First, so that a stop signal from here on is a clean shutdown.
    host::SignalWaiter signals;
    mox::DailyLogOptions logOptions = LogOptionsFrom(settings, host::GetWorkPath());
    // Under the unit standard output goes to the journal, beside the daily
    // file: each line is written once unless someone watches a terminal or
    // Log/Stdout asks for both.
    logOptions.alsoStdout = !asService || settings.logStdout == 1 || ::isatty(STDOUT_FILENO) == 1;
    mox::Log::openDirectory(logOptions);
    // Before a refusal: a garbled line may be why a setting reads wrong.
    warnIniLines(host::GetIniPath());
    const std::vector<std::string> refused = RefusedSettings(settings, host::GetIniPath());
    for (const std::string& line : refused) {
        mox::Log::error("%s", line.c_str());
        mox::Log::whistle(false);
    }
    if (!refused.empty()) {
        mox::Log::flush();
        return kExitBadSettings;
    }
    if (const std::string missing = MissingSmsSettings(settings); !missing.empty())
        mox::Log::warning("shipment texts are off: [Sms] %s not set in %s", missing.c_str(),
                          host::GetIniPath().c_str());
    mox::Log::warning("%s %s, version %s", mox::ServiceSystem::systemName().c_str(),
                      asService ? "starting as a service" : "starting in the console",
                      mox::ServiceSystem::version().c_str());
    host::RaiseOpenFileLimit();
    host::ReturnLargeAllocations();
    mox::ServiceSystem::run(
        [&settings] { return std::make_shared<host::Ostrel_System>(settings); });
    mox::Log::warning("%s stopped", mox::ServiceSystem::systemName().c_str());
    mox::Log::flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const host::ServerSettings settings = host::ReadSettings(host::GetIniPath());
    const std::string systemName = settings.serverName;
    mox::ServiceSystem::setSystemName(systemName);
    mox::ServiceSystem::setVersion(host::VersionText());
    mox::ServiceSystem::setArguments(argc, argv);

    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string serviceName = argc > 2 ? argv[2] : systemName;
    // A unit written from the defaults would name another service and user.
    if (const std::string unreadable = host::UnreadableIniFile(host::GetIniPath());
        !unreadable.empty() && (mode == "-install" || mode == "-uninstall")) {
        std::fprintf(stderr, "%s; nothing is done\n", unreadable.c_str());
        return kExitNotDone;
    }
    if (mode == "-install")
        return host::InstallService(serviceName, settings.serviceUser);
    if (mode == "-uninstall")
        return host::UninstallService(serviceName);
    return runServer(settings, mode == "-service");
}
