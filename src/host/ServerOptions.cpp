#include "host/ServerOptions.h"

#include <algorithm>

#include "db/DataLink.h"
#include "db/DriverText.h"
#include "host/LocalTimeZone.h"

Ostrel_NetSystem::Options NetOptionsFrom(const ServerSettings& settings) {
    Ostrel_NetSystem::Options options;
    options.address = settings.listenIp.empty() ? HostName() : std::string(settings.listenIp);
    options.port = static_cast<uint16_t>(settings.listenPort & 0xFFFF);
    options.maxFrameBytes = Ostrel_NetSystem::FrameLimitFromSetting(settings.maxFrameBytes);
    // Nothing read is dropped any more: a full queue stops the reading, so
    // a queue that holds nothing would stop it for ever.
    options.receiveBound = std::max(settings.maxOfRecvCmdQueue, 1);
    using Net = Ostrel_NetSystem;
    options.maxFrameBytesBeforeLogin =
        Net::PositiveLimitFromSetting("MaxFrameBytesBeforeLogin", settings.maxFrameBytesBeforeLogin,
                                      Net::kDefaultMaxFrameBytesBeforeLogin);
    options.maxBufferedBytes =
        Net::PositiveLimitFromSetting("MaxBufferedBytes", settings.maxBufferedBytes,
                                      static_cast<uint32_t>(Net::kDefaultMaxBufferedBytes));
    options.frameTimeoutMilliseconds =
        uint64_t{Net::PositiveLimitFromSetting("FrameTimeoutSeconds", settings.frameTimeoutSeconds,
                                               Net::kDefaultFrameTimeoutSeconds)} *
        1000u;
    options.maxInFlightPerConnection =
        Net::PositiveLimitFromSetting("MaxInFlightPerConnection", settings.maxInFlightPerConnection,
                                      Net::kDefaultMaxInFlightPerConnection);
    options.maxInFlightBeforeLogin =
        Net::PositiveLimitFromSetting("MaxInFlightBeforeLogin", settings.maxInFlightBeforeLogin,
                                      Net::kDefaultMaxInFlightBeforeLogin);
    options.peerSecret = settings.peerSecret;
    return options;
}

Ostrel_QueryFromDB::Options DbOptionsFrom(const ServerSettings& settings,
                                          const std::string& workDirectory) {
    Ostrel_QueryFromDB::Options options;
    options.dataLinkPath = DataLinkPathFor(settings.ostrel, workDirectory);
    options.reattemptMilliseconds = static_cast<uint32_t>(settings.reattemptTime);
    // A negative time-out means as little as none.
    options.statementTimeoutMilliseconds =
        static_cast<uint32_t>(std::max(settings.statementTimeoutMs, 0));
    options.sessionTimeZones = LocalTimeZoneNames();
    options.busyTimeoutMilliseconds = static_cast<uint32_t>(std::max(settings.busyTimeoutMs, 0));
    return options;
}

ServiceLanes::Options LanesOptionsFrom(const ServerSettings& settings,
                                       const std::string& workDirectory) {
    ServiceLanes::Options options;
    options.count = std::max(settings.serviceLanes, 1);
    options.db = DbOptionsFrom(settings, workDirectory);
    return options;
}

stock::Options StockOptionsFrom(const ServerSettings& settings) {
    return {settings.stockCorrections};
}

orders::Options OrdersOptionsFrom(const ServerSettings& settings) {
    return {static_cast<std::size_t>(std::max(settings.importBatchRows, 1))};
}

notify::MnsOptions MnsOptionsFrom(const ServerSettings& settings) {
    notify::MnsOptions options;
    options.endpoint = settings.mnsEndpoint;
    options.accessKeyId = settings.mnsAccessKeyId;
    options.accessKeySecret = settings.mnsAccessKeySecret;
    options.signName = settings.signName;
    options.messageNamespace = settings.mnsMessageNamespace;
    options.connectTimeoutSeconds = std::max(1, settings.smsConnectTimeoutSeconds);
    options.timeoutSeconds = std::max(1, settings.smsTimeoutSeconds);
    options.queueLimit = static_cast<std::size_t>(std::max(0, settings.smsQueueLimit));
    return options;
}

std::string MissingSmsSettings(const ServerSettings& settings) {
    const std::pair<const char*, const mox::String_T*> needed[] = {
        {"MnsEndpoint", &settings.mnsEndpoint},
        {"MnsAccessKeyId", &settings.mnsAccessKeyId},
        {"MnsAccessKeySecret", &settings.mnsAccessKeySecret},
        {"SignName", &settings.signName},
        {"MnsMessageNamespace", &settings.mnsMessageNamespace},
    };
    std::string missing;
    int count = 0;
    for (const auto& [key, value] : needed) {
        if (!value->empty())
            continue;
        missing += (count++ ? ", " : "") + std::string(key);
    }
    if (count == 0)
        return {};
    return missing + (count == 1 ? " is" : " are");
}

mox::DailyLogOptions LogOptionsFrom(const ServerSettings& settings,
                                    const std::string& workDirectory) {
    mox::DailyLogOptions options;
    options.directory = workDirectory + "/log";
    options.keepDays = settings.logKeepDays;
    if (settings.logMaxFileMegabytes > 0)
        options.maxFileBytes = static_cast<uint64_t>(settings.logMaxFileMegabytes) * 1024 * 1024;
    return options;
}

core::LoginThrottleOptions LoginThrottleOptionsFrom(const ServerSettings& settings) {
    core::LoginThrottleOptions options;
    options.firstDelay = std::chrono::milliseconds(Ostrel_NetSystem::PositiveLimitFromSetting(
        "FailedLoginDelayMs", settings.failedLoginDelayMs,
        static_cast<uint32_t>(options.firstDelay.count())));
    return options;
}

status::StatusServer::Options StatusOptionsFrom(const ServerSettings& settings) {
    status::StatusServer::Options options;
    options.address = settings.statusAddress;
    options.port = static_cast<uint16_t>(settings.statusPort & 0xFFFF);
    return options;
}

std::string DatabaseProviderText(const std::string& dataLinkPath) {
    try {
        return db::driverText(db::readDataLinkFile(dataLinkPath));
    } catch (const db::DataLinkError&) {
        return {};  // the lanes' failed opens say why
    }
}
