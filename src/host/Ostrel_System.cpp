#include "host/Ostrel_System.h"

#include "db/Ostrel_QueryFromDB.h"

Ostrel_System::Ostrel_System(RequestWorker::LocalClock clock)
    : worker_(std::make_unique<RequestWorker>(std::move(clock))) {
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
    return true;
}

void Ostrel_System::exit() {
    if (networkThread_)
        networkThread_->stop();
    networkThread_.reset();
    database_.reset();
    mox::ServiceSystem::exit();
}

void Ostrel_System::onTick(uint32_t elapsedMilliseconds) {
    mox::ServiceSystem::onTick(elapsedMilliseconds);
    database_->tick();
    worker_->Step();
}

void Ostrel_System::SaveRepertoryQuery() {}
