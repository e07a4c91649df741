// A small pool of worker threads that run jobs from one queue. The thread
// that owns the pool may run waiting jobs itself while it waits for a result,
// so a pool of N - 1 workers keeps N threads busy.
//
// Workers start with every signal blocked. Ctrl-C and SIGTERM must reach the
// program's own thread, the one that reads and writes: only there does a
// signal break a blocked read or write and get seen by the message pump, so
// the operation stops and removes its unfinished output. A worker that took
// the signal would swallow it and the program would run on to the end.
//
// Each worker starts on a core other than its owner's where the process may
// use more than one, then may run anywhere again. Some kernels (those of
// small virtual machines in particular) otherwise keep a new thread on its
// creator's core for the first 15-20 ms, which is most of a short job.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace zarvo {

class TWorkerPool {
public:
    // A job gets the index of the thread that runs it: 0 .. Workers() - 1 for
    // the workers, Workers() for the owner's thread, so each thread can keep
    // its own scratch state.
    using TJob = std::function<void(int thread)>;

    // Starts Workers threads (0 is allowed: the owner then runs every job).
    // Raises std::system_error when a thread cannot be started, after
    // stopping the ones already running.
    explicit TWorkerPool(int Workers);
    // Drops the jobs not yet started and waits for the running ones.
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    int Workers() const noexcept { return static_cast<int>(FThreads.size()); }

    // Queues a job; jobs start in the order they were submitted. A job must
    // not throw.
    void Submit(TJob Job);

    // Returns once Done() holds, running waiting jobs on this thread (the
    // oldest first) until it does; with none waiting it sleeps until a job
    // ends. Done is called with the pool's lock held, after every job.
    void HelpUntil(const std::function<bool()>& Done);

private:
    struct TStart;
    static void* Entry(void* start) noexcept;
    void Work(int thread);
    void Stop();

    std::vector<pthread_t> FThreads;
    std::deque<TJob> FJobs;
    std::mutex FLock;
    std::condition_variable FWake; // a job waits, or the pool stops
    std::condition_variable FDone; // a job ended
    bool FStop = false;
};

} // namespace zarvo
