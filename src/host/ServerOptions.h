#pragma once
// The plain option structs the host hands to the parts below it, made from
// the settings: the listening address and limits for the network system, the
// data-link file and reconnect interval for the database session, the
// account and limits of the shipment texts.

#include <string>

#include "db/Ostrel_QueryFromDB.h"
#include "host/ServiceLanes.h"
#include "host/Settings.h"
#include "mox/DailyLogFile.h"
#include "net/Ostrel_NetSystem.h"
#include "notify/MnsMessage.h"
#include "status/StatusServer.h"

// IP missing or empty means the host name; only the low 16 bits of Port
// count; a MaxFrameBytes that is not positive gives the framework's limit,
// and so does any other limit that is not positive give its default.
Ostrel_NetSystem::Options NetOptionsFrom(const ServerSettings& settings);
// Ostrel is taken from workDirectory as DataLinkPathFor says.
Ostrel_QueryFromDB::Options DbOptionsFrom(const ServerSettings& settings,
                                          const std::string& workDirectory);
// The lanes' count (below 1 taken as 1), their sessions' options and the
// stock corrections; the caller adds the command table and the paths.
ServiceLanes::Options LanesOptionsFrom(const ServerSettings& settings,
                                       const std::string& workDirectory);
// A time-out below 1 second is taken as 1; a negative queue limit as 0.
notify::MnsOptions MnsOptionsFrom(const ServerSettings& settings);
// The daily log files in workDirectory + "/log"; a KeepDays or
// MaxFileMegabytes of 0 or less turns that limit off.
mox::DailyLogOptions LogOptionsFrom(const ServerSettings& settings,
                                    const std::string& workDirectory);
// Only the low 16 bits of Port count; a port of 0 means no status page.
status::StatusServer::Options StatusOptionsFrom(const ServerSettings& settings);
