#include "platform/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <vector>

namespace {

bool SigintBlockedHere()
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGINT) == 1;
}

} // namespace

// Workers must never take Ctrl-C: the handler's flag is seen only on the
// owner's thread, whose blocked read or write the signal has to break.
TEST(WorkerPool, RunsEveryJobAndOnlyTheOwnerTakesSignals)
{
    ASSERT_FALSE(SigintBlockedHere());
    for (int workers : {0, 1, 3}) {
        zarvo::TWorkerPool pool(workers);
        EXPECT_FALSE(SigintBlockedHere()) << "the owner's mask is restored";
        constexpr int jobs = 64;
        std::vector<int> thread(jobs, -1);
        std::vector<int> blocked(jobs, -1);
        std::atomic<int> done{0};
        for (int i = 0; i < jobs; ++i)
            pool.Submit([&, i](int t) {
                thread[i] = t;
                blocked[i] = SigintBlockedHere();
                done.fetch_add(1);
            });
        pool.HelpUntil([&] { return done.load() == jobs; });
        for (int i = 0; i < jobs; ++i) {
            ASSERT_GE(thread[i], 0);
            ASSERT_LE(thread[i], workers);
            // The owner's thread runs as index `workers` and keeps its mask.
            EXPECT_EQ(blocked[i] == 1, thread[i] != workers) << "job " << i << " workers " << workers;
        }
    }
}

#ifdef __linux__
// Workers start on a core of their own but must not stay bound to it: a
// pinned worker would wait for that core whenever another program holds it.
TEST(WorkerPool, WorkersMayRunOnEveryCoreTheOwnerMay)
{
    cpu_set_t owner;
    ASSERT_EQ(sched_getaffinity(0, sizeof owner, &owner), 0);
    zarvo::TWorkerPool pool(3);
    constexpr int jobs = 16;
    std::vector<int> same(jobs, -1);
    std::atomic<int> done{0};
    for (int i = 0; i < jobs; ++i)
        pool.Submit([&, i](int t) {
            cpu_set_t mine;
            same[i] = t == pool.Workers() ? 1 : sched_getaffinity(0, sizeof mine, &mine) == 0 && CPU_EQUAL(&mine, &owner);
            done.fetch_add(1);
        });
    pool.HelpUntil([&] { return done.load() == jobs; });
    for (int i = 0; i < jobs; ++i)
        EXPECT_EQ(same[i], 1) << "job " << i;
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&after, &owner)) << "the owner's own affinity is untouched";
}
#endif
