// Preloaded into a program under test (LD_PRELOAD), this makes the system look
// out of threads: once QUINDLE_TEST_THREADS threads have been created, every
// further pthread_create fails with EAGAIN, as it does when a user or the
// system has no more to give.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

long ThreadsAllowed() {
    const char* text = std::getenv("QUINDLE_TEST_THREADS");
    return text != nullptr ? std::strtol(text, nullptr, 10) : -1;
}

std::atomic<long> created{0};

} // namespace

extern "C" __attribute__((visibility("default"))) int
pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
               void* argument) {
    static const auto next = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    static const long allowed = ThreadsAllowed();
    if (next == nullptr)
        return EAGAIN;
    if (allowed >= 0 && created.fetch_add(1) >= allowed)
        return EAGAIN;
    return next(thread, attributes, start, argument);
}
