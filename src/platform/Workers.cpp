#include "platform/Workers.h"

#include <csignal>
#include <pthread.h>

namespace zarvo {

namespace {

// Blocks every signal on the calling thread for its lifetime; threads started
// meanwhile inherit the mask.
class BlockSignals {
public:
    BlockSignals()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &FOld);
    }
    ~BlockSignals() { pthread_sigmask(SIG_SETMASK, &FOld, nullptr); }
    BlockSignals(const BlockSignals&) = delete;
    BlockSignals& operator=(const BlockSignals&) = delete;

private:
    sigset_t FOld;
};

} // namespace

TWorkerPool::TWorkerPool(int Workers)
{
    BlockSignals blocked;
    try {
        for (int i = 0; i < Workers; ++i)
            FThreads.emplace_back([this, i] { Work(i); });
    } catch (...) {
        Stop();
        throw;
    }
}

TWorkerPool::~TWorkerPool() { Stop(); }

void TWorkerPool::Stop()
{
    {
        std::lock_guard guard(FLock);
        FStop = true;
        FJobs.clear();
    }
    FWake.notify_all();
    for (auto& t : FThreads)
        t.join();
    FThreads.clear();
}

void TWorkerPool::Submit(TJob Job)
{
    {
        std::lock_guard guard(FLock);
        FJobs.push_back(std::move(Job));
    }
    FWake.notify_one();
}

void TWorkerPool::HelpUntil(const std::function<bool()>& Done)
{
    const int own = Workers();
    std::unique_lock guard(FLock);
    while (!Done()) {
        if (FJobs.empty()) {
            FDone.wait(guard);
            continue;
        }
        TJob job = std::move(FJobs.front());
        FJobs.pop_front();
        guard.unlock();
        job(own);
        guard.lock();
    }
}

void TWorkerPool::Work(int thread)
{
    std::unique_lock guard(FLock);
    for (;;) {
        FWake.wait(guard, [&] { return FStop || !FJobs.empty(); });
        if (FStop)
            return;
        TJob job = std::move(FJobs.front());
        FJobs.pop_front();
        guard.unlock();
        job(thread);
        guard.lock();
        // Only the owner ever waits for a job to end.
        FDone.notify_one();
    }
}

} // namespace zarvo
