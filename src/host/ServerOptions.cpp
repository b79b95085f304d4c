#include "host/ServerOptions.h"

#include <algorithm>

#include "db/DataLink.h"
#include "db/DriverText.h"
#include "host/LocalTimeZone.h"
#include "mox/Log.h"

namespace host {

uint32_t PositiveLimitFromSetting(const char* key, int value, int fallback) {
    if (value > 0)
        return static_cast<uint32_t>(value);
    // Read as unsigned, a negative value would lift the limit altogether.
    mox::Log::warning("%s %d is not a positive number; using %u", key, value,
                      static_cast<uint32_t>(fallback));
    return static_cast<uint32_t>(fallback);
}

uint32_t FrameLimitFromSetting(int value) {
    return PositiveLimitFromSetting("MaxFrameBytes", value, SettingDefaults::maxFrameBytes);
}

net::Ostrel_NetSystem::Options NetOptionsFrom(const ServerSettings& settings) {
    using D = SettingDefaults;
    net::Ostrel_NetSystem::Options options;
    options.address = settings.listenIp.empty() ? HostName() : std::string(settings.listenIp);
    options.port = static_cast<uint16_t>(settings.listenPort & 0xFFFF);
    // Nothing read is dropped any more: a full queue stops the reading, so
    // a queue that holds nothing would stop it for ever.
    options.receiveBound = std::max(settings.maxOfRecvCmdQueue, 1);
    net::ConnectionLimits& limits = options.limits;
    limits.maxFrameBytes = FrameLimitFromSetting(settings.maxFrameBytes);
    limits.maxFrameBytesBeforeLogin = PositiveLimitFromSetting(
        "MaxFrameBytesBeforeLogin", settings.maxFrameBytesBeforeLogin, D::maxFrameBytesBeforeLogin);
    limits.maxBufferedBytes = PositiveLimitFromSetting(
        "MaxBufferedBytes", settings.maxBufferedBytes, D::maxBufferedBytes);
    limits.frameTimeout = std::chrono::seconds(PositiveLimitFromSetting(
        "FrameTimeoutSeconds", settings.frameTimeoutSeconds, D::frameTimeoutSeconds));
    limits.maxInFlight = PositiveLimitFromSetting(
        "MaxInFlightPerConnection", settings.maxInFlightPerConnection, D::maxInFlightPerConnection);
    limits.maxInFlightBeforeLogin = PositiveLimitFromSetting(
        "MaxInFlightBeforeLogin", settings.maxInFlightBeforeLogin, D::maxInFlightBeforeLogin);
    limits.peerSecret = settings.peerSecret;
    return options;
}

db::Ostrel_QueryFromDB::Options DbOptionsFrom(const ServerSettings& settings,
                                              const std::string& workDirectory) {
    db::Ostrel_QueryFromDB::Options options;
    options.dataLinkPath = DataLinkPathFor(settings.ostrel, workDirectory);
    options.reattemptMilliseconds = static_cast<uint32_t>(settings.reattemptTime);
    // A negative time-out means as little as none.
    options.statementTimeoutMilliseconds =
        static_cast<uint32_t>(std::max(settings.statementTimeoutMs, 0));
    options.sessionTimeZones = LocalTimeZoneNames();
    options.busyTimeoutMilliseconds = static_cast<uint32_t>(std::max(settings.busyTimeoutMs, 0));
    options.sqliteMapBytes = static_cast<uint32_t>(std::max(settings.sqliteMapBytes, 0));
    return options;
}

ServiceLanes::Options LanesOptionsFrom(const ServerSettings& settings,
                                       const std::string& workDirectory) {
    ServiceLanes::Options options;
    options.count = std::max(settings.serviceLanes, 1);
    options.passwordCheckThreads = std::max(settings.passwordCheckThreads, 0);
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
    // The table points at the strings instead of copying them, which holds because settings
    // outlives the call. Its order is the order of the keys in the text.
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
        // The count is raised after it is tested, so the first key gets no comma: with MnsEndpoint
        // and SignName empty the text grows to "MnsEndpoint, SignName", the count is 2 and " are"
        // follows.
        missing += (count++ ? ", " : "") + std::string(key);
    }
    // Without this return a count of 0 would yield " are", which is not empty.
    if (count == 0)
        return {};
    return missing + (count == 1 ? " is" : " are");
}

mox::DailyLogOptions LogOptionsFrom(const ServerSettings& settings,
                                    const std::string& workDirectory) {
    mox::DailyLogOptions options;
    options.directory = workDirectory + "/log";
    options.keepDays = settings.logKeepDays;
    // At 0 or less maxFileBytes keeps the default of its struct. The cast comes first so that the
    // product is 64-bit: 4096 MB is 4,294,967,296 bytes, one more than 32 bits hold.
    if (settings.logMaxFileMegabytes > 0)
        options.maxFileBytes = static_cast<uint64_t>(settings.logMaxFileMegabytes) * 1024 * 1024;
    return options;
}

core::LoginThrottleOptions LoginThrottleOptionsFrom(const ServerSettings& settings) {
    core::LoginThrottleOptions options;
    options.firstDelay = std::chrono::milliseconds(PositiveLimitFromSetting(
        "FailedLoginDelayMs", settings.failedLoginDelayMs, SettingDefaults::failedLoginDelayMs));
    return options;
}

status::StatusServer::Options StatusOptionsFrom(const ServerSettings& settings) {
    status::StatusServer::Options options;
    options.address = settings.statusAddress;
    options.port = static_cast<uint16_t>(settings.statusPort & 0xFFFF);
    return options;
}

std::string DatabaseProviderText(const std::string& dataLinkPath) {
    // Only DataLinkError is turned into an empty text; another exception from reading the file or
    // naming its driver goes on to the caller.
    try {
        return db::driverText(db::readDataLinkFile(dataLinkPath));
    } catch (const db::DataLinkError&) {
        return {};  // the lanes' failed opens say why
    }
}

}  // namespace host
