#pragma once
// The plain option structs the host hands to the parts below it, made from
// the settings: the listening address and limits for the network system, the
// data-link file and reconnect interval for the database session, the
// account and limits of the shipment texts.

#include <string>

#include "core/LoginThrottle.h"
#include "db/Ostrel_QueryFromDB.h"
#include "host/ServiceLanes.h"
#include "host/Settings.h"
#include "mox/DailyLogFile.h"
#include "net/Ostrel_NetSystem.h"
#include "notify/MnsMessage.h"
#include "orders/OrderHandlers.h"
#include "status/StatusServer.h"
#include "stock/StockOptions.h"

namespace host {

// The value of a limit whose setting must be positive: the value itself
// when it is, otherwise fallback (the setting's default), with a warning
// naming key.
uint32_t PositiveLimitFromSetting(const char* key, int value, int fallback);
// That rule for Korvane Server/MaxFrameBytes.
uint32_t FrameLimitFromSetting(int value);
// IP missing or empty means the host name; Port is 1 to 65535 (the start
// refuses any other, RefusedSettings); a MaxFrameBytes that is not positive gives the framework's
// limit, and so does any other limit that is not positive give its default.
net::Ostrel_NetSystem::Options NetOptionsFrom(const ServerSettings& settings);
// Ostrel is taken from workDirectory as DataLinkPathFor says.
db::Ostrel_QueryFromDB::Options DbOptionsFrom(const ServerSettings& settings,
                                              const std::string& workDirectory);
// The lanes' count (below 1 taken as 1) and their sessions' options; the
// caller adds the command table, its handler objects and the paths.
ServiceLanes::Options LanesOptionsFrom(const ServerSettings& settings,
                                       const std::string& workDirectory);
// The stock corrections.
stock::Options StockOptionsFrom(const ServerSettings& settings);
// An ImportBatchRows below 1 is taken as 1.
orders::Options OrdersOptionsFrom(const ServerSettings& settings);
// A time-out below 1 second is taken as 1; a negative queue limit as 0.
notify::MnsOptions MnsOptionsFrom(const ServerSettings& settings);
// The keys of [Sms] a text message needs that are empty, joined as
// "MnsEndpoint, SignName is" / "… are"; empty when every one is set. While
// one is missing, no shipment text is sent.
std::string MissingSmsSettings(const ServerSettings& settings);
// The daily log files in workDirectory + "/log"; a KeepDays or
// MaxFileMegabytes of 0 or less turns that limit off.
mox::DailyLogOptions LogOptionsFrom(const ServerSettings& settings,
                                    const std::string& workDirectory);
// A FailedLoginDelayMs that is not positive gives its default, with a
// warning; a first delay longer than the 60 s cap does not grow.
core::LoginThrottleOptions LoginThrottleOptionsFrom(const ServerSettings& settings);
// A port of 0 means no status page (the start refuses one outside 0 to 65535).
status::StatusServer::Options StatusOptionsFrom(const ServerSettings& settings);
// How the data link reaches its database ("ODBC: PostgreSQL Unicode"), for
// the status page; empty when the file cannot be read. Never a secret.
std::string DatabaseProviderText(const std::string& dataLinkPath);

}  // namespace host
