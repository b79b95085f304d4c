#include "host/Ostrel_System.h"

#include "core/Dispatcher.h"
#include "core/LoggedInUsers.h"
#include "core/LoginThrottle.h"
#include "core/ReferenceCaches.h"
#include "host/CommandTable.h"
#include "host/ServerOptions.h"
#include "host/StatusFeed.h"
#include "mox/Log.h"
#include "mox/Utility.h"
#include "notify/MnsTextSender.h"
#include "status/StatusServer.h"
#include "stock/StockSnapshot.h"

#include <algorithm>
#include <ctime>

Ostrel_System::Ostrel_System(ServerSettings settings, RequestWorker::LocalClock clock)
    : settings_(std::move(settings)),
      clock_(std::move(clock)),
      paths_(ServerPaths::InDirectory(GetModuleDirectory())),
      worker_(std::make_unique<RequestWorker>(clock_)),
      users_(std::make_unique<LoggedInUsers>()),
      refs_(std::make_unique<core::ReferenceCaches>()),
      loginThrottle_(std::make_unique<core::LoginThrottle>(LoginThrottleOptionsFrom(settings_))),
      startedAt_(static_cast<int64_t>(std::time(nullptr))) {
    worker_->SetSnapshot([this] { SaveRepertoryQuery(); });
}

Ostrel_System::~Ostrel_System() {
    if (networkThread_)
        networkThread_->stop();
}

bool Ostrel_System::init() {
    if (!mox::ServiceSystem::init())
        return false;
    // Bound to this thread; the first tick connects, not this.
    database_ = std::make_unique<Ostrel_QueryFromDB>(
        threadId(), DbOptionsFrom(settings_, CMOXUtility::GetWorkPath()));
    texts_ = std::make_unique<notify::MnsTextSender>(MnsOptionsFrom(settings_));
    yield_ = mox::Yield::createInstance(kYieldMilliseconds);
    attachYield(yield_);
    users_->BindThread(threadId());
    networkThread_ = mox::Thread::createInstance();
    const bool started = startNetwork();
    startStatusPage();
    return started;
}

void Ostrel_System::startStatusPage() {
    const status::StatusServer::Options options = StatusOptionsFrom(settings_);
    if (options.port == 0)
        return;
    const Ostrel_NetSystem* net = net_.get();
    // None while [Sms] is incomplete: the page says "not configured".
    const notify::MnsTextSender* texts =
        MissingSmsSettings(settings_).empty() ? texts_.get() : nullptr;
    status_ = std::make_unique<status::StatusServer>(
        options, [net, texts] { return ReadLiveCounters(net, texts); });
    publishStatus(true);
    if (!status_->Start())
        status_.reset();
}

void Ostrel_System::publishStatus(bool now) {
    if (!status_)
        return;
    const auto tickTime = std::chrono::steady_clock::now();
    if (!now && tickTime - statusPublished_ < std::chrono::seconds(1))
        return;
    statusPublished_ = tickTime;
    status_->Publish(
        MakeStatusSnapshot({*users_, dispatcher_.get(), host::CommandTable(), *database_,
                            startedAt_, lastStockSnapshotAt_, lastStockSnapshotOk_, refs_.get()}));
}

bool Ostrel_System::startNetwork() {
    net_ = std::make_shared<Ostrel_NetSystem>(NetOptionsFrom(settings_));
    Ostrel_NetSystem* net = net_.get();
    LoggedInUsers* users = users_.get();
    net_->BindServiceThread(threadId());
    // A request (or a loss) ends the pause at once; the pause keeps its full
    // length only while nothing arrives, which is what the database tick and
    // the daily check are timed by.
    net_->SetReceivedHook([yield = yield_] { yield->nudge(); });
    dispatcher_ = std::make_unique<Dispatcher>(
        host::CommandTable(), *database_, *users_, *refs_, paths_,
        [net](ReplyEntry reply) { net->PushReply(std::move(reply)); },
        MissingSmsSettings(settings_).empty() ? texts_.get() : nullptr);
    dispatcher_->SetStockCorrections(settings_.stockCorrections);
    dispatcher_->SetLoginThrottle(loginThrottle_.get());
    dispatcher_->SetImportBatchRows(
        static_cast<std::size_t>(std::max(settings_.importBatchRows, 1)));
    Dispatcher* dispatcher = dispatcher_.get();
    worker_->SetQueue([net] { return net->PopReceived(); },
                      [dispatcher, net](const mox::SharedPtr<CCmdKorvaneRequest>& request,
                                        const ConnectionPtr& connection) {
                          // Also when the handler throws: the connection must
                          // not count the request as in flight for ever.
                          struct Finished {
                              Ostrel_NetSystem* net;
                              const mox::SharedPtr<CCmdKorvaneRequest>& request;
                              const ConnectionPtr& connection;
                              ~Finished() { net->RequestFinished(connection, *request); }
                          } finished{net, request, connection};
                          dispatcher->DispatchCommand(request, connection);
                      },
                      [users](const ConnectionPtr& connection) {
                          users->LogoutConnection(connection->connectionNumber());
                      });
    // A listening socket that fails to open is logged and tried again by the
    // network system; the service runs meanwhile without clients.
    networkThread_->start(net_);
    return true;
}

void Ostrel_System::exit() {
    assertInSystemThread("Ostrel_System::exit");
    status_.reset();
    if (networkThread_)
        networkThread_->stop();
    networkThread_.reset();
    // No request runs after this: the worker's queue and dispatcher go first.
    worker_->SetQueue({}, {});
    dispatcher_.reset();
    // The text in flight is finished; what is still queued is counted.
    texts_.reset();
    net_.reset();
    database_.reset();
    mox::ServiceSystem::exit();
    mox::Log::flush();
}

void Ostrel_System::onTick(uint32_t elapsedMilliseconds) {
    assertInSystemThread("Ostrel_System::onTick");
    mox::ServiceSystem::onTick(elapsedMilliseconds);
    database_->tick();
    worker_->Step();
    if (dispatcher_)
        dispatcher_->ReportHeldBack();
    loginThrottle_->ReportHeldBack();
    publishStatus(false);
}

void Ostrel_System::SaveRepertoryQuery() {
    CommandContext ctx{*database_, *users_, *refs_, paths_, 0, nullptr};
    lastStockSnapshotOk_ = stock::SaveRepertoryQuery(ctx, clock_);
    lastStockSnapshotAt_ = static_cast<int64_t>(std::time(nullptr));
}
