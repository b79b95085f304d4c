#include "host/Ostrel_System.h"

#include "core/LoggedInUsers.h"
#include "core/LoginThrottle.h"
#include "core/ReferenceCaches.h"
#include "db/Dialect.h"
#include "db/Ostrel_QueryFromDB.h"
#include "host/CommandHandlers.h"
#include "host/CommandTable.h"
#include "host/MnsShipmentTexts.h"
#include "host/ServerOptions.h"
#include "host/ServiceLanes.h"
#include "host/StatusFeed.h"
#include "mox/Log.h"
#include "mox/Utility.h"
#include "net/Ostrel_NetSystem.h"
#include "notify/MnsTextSender.h"
#include "status/StatusServer.h"
#include "stock/StockSnapshot.h"

#include <ctime>

namespace host {

Ostrel_System::Ostrel_System(ServerSettings settings, DailySnapshot::LocalClock clock)
    : settings_(std::move(settings)),
      paths_(core::ServerPaths::InDirectory(GetModuleDirectory())),
      snapshot_(std::move(clock)),
      users_(std::make_unique<core::LoggedInUsers>()),
      snapshotRefs_(std::make_unique<core::ReferenceCaches>()),
      loginThrottle_(std::make_unique<core::LoginThrottle>(LoginThrottleOptionsFrom(settings_))),
      startedAt_(static_cast<int64_t>(std::time(nullptr))) {
    snapshot_.SetRun([this] { SaveRepertoryQuery(); });
}

Ostrel_System::~Ostrel_System() {
    // Matters when exit() did not run, since exit() leaves both pointers null. Members are
    // destroyed in reverse order, net_ before lanes_, and the lanes' reply callback holds a plain
    // pointer to the network system; so the lanes are stopped while it still exists.
    if (networkThread_)
        networkThread_->stop();
    if (lanes_)
        lanes_->Stop();
}

bool Ostrel_System::init() {
    if (!mox::ServiceSystem::init())
        return false;
    db::Ostrel_QueryFromDB::Options dbOptions = DbOptionsFrom(settings_, GetWorkPath());
    // Opened by the snapshot when it runs; the lanes' sessions say that the
    // server started.
    dbOptions.announceStartup = false;
    snapshotDb_ = std::make_unique<db::Ostrel_QueryFromDB>(threadId(), dbOptions);
    databaseProvider_ = DatabaseProviderText(dbOptions.dataLinkPath);
    texts_ = std::make_unique<notify::MnsTextSender>(MnsOptionsFrom(settings_));
    yield_ = mox::Yield::createInstance(kYieldMilliseconds);
    attachYield(yield_);
    networkThread_ = mox::Thread::createInstance();
    const bool started = startNetwork();
    startStatusPage();
    return started;
}

void Ostrel_System::startStatusPage() {
    const status::StatusServer::Options options = StatusOptionsFrom(settings_);
    if (options.port == 0)
        return;
    const net::Ostrel_NetSystem* net = net_.get();
    const notify::MnsTextSender* texts = shipmentTexts();
    const ServiceLanes* lanes = lanes_.get();
    status_ = std::make_unique<status::StatusServer>(
        options, [net, texts, lanes] { return ReadLiveCounters(net, texts, lanes); });
    publishStatus(true);
    if (!status_->Start())
        status_.reset();
}

void Ostrel_System::publishStatus(bool now) {
    if (!status_)
        return;
    const auto tickTime = std::chrono::steady_clock::now();
    // A tick 950 ms after the last publication returns here and leaves the stored time alone, so
    // the next tick past the full second publishes.
    if (!now && tickTime - statusPublished_ < std::chrono::seconds(1))
        return;
    statusPublished_ = tickTime;
    status_->Publish(MakeStatusSnapshot({*users_, lanes_.get(), host::CommandTable(),
                                         snapshotDb_->dialect().name(), databaseProvider_,
                                         startedAt_, lastStockSnapshotAt_, lastStockSnapshotOk_}));
}

bool Ostrel_System::startNetwork() {
    net_ = std::make_shared<net::Ostrel_NetSystem>(NetOptionsFrom(settings_));
    net::Ostrel_NetSystem* net = net_.get();
    if (notify::MnsTextSender* texts = shipmentTexts())
        textsForOrders_ = std::make_unique<host::MnsShipmentTexts>(*texts);
    handlers_ = std::make_unique<host::CommandHandlers>(
        host::CommandHandlers::Needs{StockOptionsFrom(settings_), OrdersOptionsFrom(settings_),
                                     serialLocks_, loginThrottle_.get(), textsForOrders_.get()});
    ServiceLanes::Options options = LanesOptionsFrom(settings_, GetWorkPath());
    options.table = host::CommandTable();
    options.paths = paths_;
    options.handlers = &handlers_->objects();
    lanes_ = std::make_unique<ServiceLanes>(
        std::move(options), net_->receiveQueue(),
        [net](net::ReplyEntry reply) { net->PushReply(std::move(reply)); }, *users_);
    lanes_->Start();
    // A listening socket that fails to open is logged and tried again by the
    // network system; the service runs meanwhile without clients.
    networkThread_->start(net_);
    return true;
}

void Ostrel_System::exit() {
    assertInSystemThread("Ostrel_System::exit");
    // The page's counter callback holds plain pointers to the network system, the text sender and
    // the lanes, so it has to go before any of them.
    status_.reset();
    // Nothing new comes in from here on; what is queued stays unanswered.
    if (net_)
        net_->StopTaking();
    // A lane finishes the command it runs (a statement within its time-out)
    // and queues the reply; no request runs after this.
    if (lanes_)
        lanes_->Stop();
    lanes_.reset();
    // Counted after the network stopped taking requests and the lanes ended, so the number no
    // longer changes.
    const std::size_t dropped = net_ ? net_->receiveCount() : 0;
    mox::Log::warning("stopped: %zu queued requests dropped unanswered", dropped);
    // The replies of those commands go out, then every connection closes.
    if (networkThread_)
        networkThread_->stop();
    networkThread_.reset();
    // The text in flight is finished; what is still queued is counted.
    texts_.reset();
    // Released only now, after the lanes that push into it and the thread that runs it are gone.
    net_.reset();
    snapshotDb_.reset();
    mox::ServiceSystem::exit();
    mox::Log::flush();
}

void Ostrel_System::onTick(uint32_t elapsedMilliseconds) {
    assertInSystemThread("Ostrel_System::onTick");
    mox::ServiceSystem::onTick(elapsedMilliseconds);
    // Runs before publishStatus, so a snapshot's outcome can appear in the same tick's facts. The
    // tick lasts as long as the snapshot does.
    snapshot_.Check();
    loginThrottle_->ReportHeldBack();
    publishStatus(false);
}

notify::MnsTextSender* Ostrel_System::shipmentTexts() const {
    // Both the lanes and the status page ask here, so they agree on whether texts are sent. The
    // sender object exists either way.
    return MissingSmsSettings(settings_).empty() ? texts_.get() : nullptr;
}

void Ostrel_System::SaveRepertoryQuery() {
    mox::MutexLock lock(serialLocks_.snapshot);
    core::CommandContext ctx{*snapshotDb_, *users_, *snapshotRefs_, paths_, 0};
    lastStockSnapshotOk_ = stock::SaveRepertoryQuery(ctx, snapshot_.clock());
    lastStockSnapshotAt_ = static_cast<int64_t>(std::time(nullptr));
}

}  // namespace host
