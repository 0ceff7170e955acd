#include "OtherCore.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#endif

void KeepOffThisCore(std::thread& thread) {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    const int here = sched_getcpu();
    // With one core there is nowhere else to go.
    if (here < 0 || !CPU_ISSET(here, &allowed) || CPU_COUNT(&allowed) < 2)
        return;
    CPU_CLR(here, &allowed);
    // A hard limit, not advice: the thread, and every thread it starts, runs
    // only on the cores left. A failure leaves it where it is, which still runs.
    pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
#else
    (void)thread;
#endif
}

void UseTheProgramsCores() {
#if defined(__linux__)
    // The program's own cores are those its first thread may use (a user's
    // taskset included).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(getpid(), sizeof allowed, &allowed) == 0)
        sched_setaffinity(0, sizeof allowed, &allowed);
#endif
}

void UseOwnFileTable() {
#if defined(__linux__)
    // Only advice too: on failure the thread shares the table as before.
    unshare(CLONE_FILES);
#endif
}
