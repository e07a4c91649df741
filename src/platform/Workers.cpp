#include "platform/Workers.h"

#include <csignal>
#include <memory>
#include <sched.h>
#include <system_error>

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

struct TWorkerPool::TStart {
    TWorkerPool* pool;
    int index;
#ifdef __linux__
    bool placed = false; // started on one core: allow the rest again
    cpu_set_t allowed{};
#endif
};

void* TWorkerPool::Entry(void* start) noexcept
{
    const std::unique_ptr<TStart> s(static_cast<TStart*>(start));
#ifdef __linux__
    if (s->placed)
        sched_setaffinity(0, sizeof s->allowed, &s->allowed);
#endif
    s->pool->Work(s->index);
    return nullptr;
}

#ifdef __linux__
namespace {

// Starts a thread bound to core cpu alone; the system's error, or 0.
int StartOnCore(int cpu, pthread_t& thread, void* (*entry)(void*), void* arg)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_attr_t attr;
    int e = pthread_attr_init(&attr);
    if (e != 0)
        return e;
    e = pthread_attr_setaffinity_np(&attr, sizeof one, &one);
    if (e == 0)
        e = pthread_create(&thread, &attr, entry, arg);
    pthread_attr_destroy(&attr);
    return e;
}

} // namespace
#endif

TWorkerPool::TWorkerPool(int Workers)
{
    BlockSignals blocked;
    FThreads.reserve(static_cast<std::size_t>(Workers));
#ifdef __linux__
    // The cores this process may use, in turn from the one after ours.
    cpu_set_t allowed;
    const int own = sched_getcpu();
    const bool spread = sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1 &&
                        own >= 0 && own < CPU_SETSIZE && CPU_ISSET(own, &allowed);
    int cpu = own;
#endif
    try {
        for (int i = 0; i < Workers; ++i) {
            auto start = std::make_unique<TStart>(TStart{this, i});
            pthread_t thread;
            int e = -1;
#ifdef __linux__
            if (spread) {
                do
                    cpu = (cpu + 1) % CPU_SETSIZE;
                while (!CPU_ISSET(cpu, &allowed) || cpu == own);
                start->placed = true;
                start->allowed = allowed;
                e = StartOnCore(cpu, thread, &Entry, start.get());
                if (e != 0)
                    start->placed = false; // no thread reads it yet
            }
#endif
            // Placing is only a help: a thread that cannot start on that
            // core starts wherever the system puts it.
            if (e != 0)
                e = pthread_create(&thread, nullptr, &Entry, start.get());
            if (e != 0)
                throw std::system_error(e, std::generic_category(), "pthread_create");
            start.release();
            FThreads.push_back(thread);
        }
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
    for (const pthread_t t : FThreads)
        pthread_join(t, nullptr);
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
