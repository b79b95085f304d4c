#include "host/ServerOptions.h"

Ostrel_NetSystem::Options NetOptionsFrom(const ServerSettings& settings) {
    Ostrel_NetSystem::Options options;
    options.address = settings.listenIp.empty() ? HostName() : std::string(settings.listenIp);
    options.port = static_cast<uint16_t>(settings.listenPort & 0xFFFF);
    options.maxFrameBytes = Ostrel_NetSystem::FrameLimitFromSetting(settings.maxFrameBytes);
    options.receiveBound = settings.maxOfRecvCmdQueue;
    return options;
}

Ostrel_QueryFromDB::Options DbOptionsFrom(const ServerSettings& settings,
                                          const std::string& workDirectory) {
    Ostrel_QueryFromDB::Options options;
    options.dataLinkPath = DataLinkPathFor(settings.ostrel, workDirectory);
    options.reattemptMilliseconds = static_cast<uint32_t>(settings.reattemptTime);
    return options;
}
