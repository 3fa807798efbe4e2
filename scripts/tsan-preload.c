// Preloaded into the tests that run under ThreadSanitizer (scripts/tsan.sh). Qt is not built
// with the sanitizer, and two of its ways of working cannot be watched by it; both are
// changed here, for the tests only, so that what it reports is about our code.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <stdbool.h>
#include <sys/types.h>

// QProcess starts each child with clone(CLONE_VM | CLONE_VFORK): a child that shares the
// parent's memory until it runs the other program. The sanitizer takes that for a fork and
// marks its own state, in the memory it shares with the parent, as a child's: from then on
// it sees no race in the parent, and ends it at its next new thread. Such a child runs only
// the step before the other program starts, so it is started by the C library's clone, out
// of the sanitizer's sight; every other clone goes to the sanitizer.
typedef int (*TClone)(int (*)(void*), void*, int, void*, ...);

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    static TClone libcClone, sanitizerClone;
    if ((flags & (CLONE_VM | CLONE_VFORK)) == (CLONE_VM | CLONE_VFORK)) {
        if (!libcClone)
            libcClone = (TClone)dlsym(dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD), "clone");
        return libcClone(fn, stack, flags, arg, parentTid, tls, childTid);
    }
    if (!sanitizerClone)
        sanitizerClone = (TClone)dlsym(RTLD_NEXT, "clone");
    return sanitizerClone(fn, stack, flags, arg, parentTid, tls, childTid);
}

// QThreadPool::contains(const QThread*) const. Qt converts and scales large images in
// slices on its global thread pool unless the calling thread is one of the pool's; it hands
// the slices over through its own locks, which the sanitizer cannot see, and every hand-over
// is reported as a race in Qt. Answering yes keeps that work on the calling thread: the pool
// threads run only Qt's code, which the sanitizer does not check anyway.
bool _ZNK11QThreadPool8containsEPK7QThread(const void* pool, const void* thread) {
    (void)pool;
    (void)thread;
    return true;
}
