#include "host/Ostrel_System.h"

#include "core/Dispatcher.h"
#include "core/LoggedInUsers.h"
#include "db/Ostrel_QueryFromDB.h"
#include "net/Ostrel_NetSystem.h"
#include "refdata/ReferenceCaches.h"

Ostrel_System::Ostrel_System(RequestWorker::LocalClock clock)
    : worker_(std::make_unique<RequestWorker>(std::move(clock))),
      users_(std::make_unique<LoggedInUsers>()),
      refs_(std::make_unique<refdata::ReferenceCaches>()) {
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
    database_ = std::make_unique<Ostrel_QueryFromDB>(threadId());
    attachYield(mox::Yield::createInstance(kYieldMilliseconds));
    networkThread_ = mox::Thread::createInstance();
    return startNetwork();
}

bool Ostrel_System::startNetwork() {
    net_ = std::make_shared<Ostrel_NetSystem>();
    Ostrel_NetSystem* net = net_.get();
    LoggedInUsers* users = users_.get();
    net_->SetConnectionLostHook(
        [users](uint32_t connectionNumber) { users->LogoutConnection(connectionNumber); });
    dispatcher_ = std::make_unique<Dispatcher>(
        *database_, *users_, *refs_, [net](ReplyEntry reply) { net->PushReply(std::move(reply)); });
    Dispatcher* dispatcher = dispatcher_.get();
    worker_->SetQueue([net] { return net->PopReceived(); },
                      [dispatcher](const mox::SharedPtr<CCmdKorvaneRequest>& request,
                                   const ConnectionPtr& connection) {
                          dispatcher->DispatchCommand(request, connection);
                      });
    // A listening socket that fails to open has been logged and whistled by
    // the network system; the service keeps running without clients, as it
    // does when the address is not (yet) this machine's.
    networkThread_->start(net_);
    return true;
}

void Ostrel_System::exit() {
    if (networkThread_)
        networkThread_->stop();
    networkThread_.reset();
    // No request runs after this: the worker's queue and dispatcher go first.
    worker_->SetQueue({}, {});
    dispatcher_.reset();
    net_.reset();
    database_.reset();
    mox::ServiceSystem::exit();
}

void Ostrel_System::onTick(uint32_t elapsedMilliseconds) {
    mox::ServiceSystem::onTick(elapsedMilliseconds);
    database_->tick();
    worker_->Step();
}

void Ostrel_System::SaveRepertoryQuery() {}
