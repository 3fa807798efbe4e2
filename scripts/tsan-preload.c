// Preloaded into the tests that run under ThreadSanitizer (scripts/tsan.sh). Qt and the image
// library are not built with the sanitizer, and some of their ways of working cannot be
// watched by it; they are changed or told to it here, for the tests only, so that what it
// reports is about our code. Harmless in the programs the tests start (Ghostscript).

#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <stdbool.h>
#include <sys/types.h>

// The sanitizer's own interface; absent (null) in a program not built with it.
void __tsan_acquire(void* address) __attribute__((weak));
void __tsan_release(void* address) __attribute__((weak));

static void Acquired(void* address) {
    if (__tsan_acquire)
        __tsan_acquire(address);
}

static void Releasing(void* address) {
    if (__tsan_release)
        __tsan_release(address);
}

static void* Next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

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

// The image library guards its caches, lists and pixel caches with OpenMP locks and critical
// sections, which wait in the kernel without the C library's mutexes and so are not seen by
// the sanitizer: each taking and giving back of one is told to it, so that the image library
// used from two threads at once is judged by its own locks.
typedef struct TOmpLock TOmpLock;

void omp_set_lock(TOmpLock* lock) {
    static void (*next)(TOmpLock*);
    if (!next)
        next = (void (*)(TOmpLock*))Next("omp_set_lock");
    next(lock);
    Acquired(lock);
}

int omp_test_lock(TOmpLock* lock) {
    static int (*next)(TOmpLock*);
    if (!next)
        next = (int (*)(TOmpLock*))Next("omp_test_lock");
    const int taken = next(lock);
    if (taken)
        Acquired(lock);
    return taken;
}

void omp_unset_lock(TOmpLock* lock) {
    static void (*next)(TOmpLock*);
    if (!next)
        next = (void (*)(TOmpLock*))Next("omp_unset_lock");
    Releasing(lock);
    next(lock);
}

static int UnnamedCritical;

void GOMP_critical_start(void) {
    static void (*next)(void);
    if (!next)
        next = (void (*)(void))Next("GOMP_critical_start");
    next();
    Acquired(&UnnamedCritical);
}

void GOMP_critical_end(void) {
    static void (*next)(void);
    if (!next)
        next = (void (*)(void))Next("GOMP_critical_end");
    Releasing(&UnnamedCritical);
    next();
}

void GOMP_critical_name_start(void** name) {
    static void (*next)(void**);
    if (!next)
        next = (void (*)(void**))Next("GOMP_critical_name_start");
    next(name);
    Acquired(name);
}

void GOMP_critical_name_end(void** name) {
    static void (*next)(void**);
    if (!next)
        next = (void (*)(void**))Next("GOMP_critical_name_end");
    Releasing(name);
    next(name);
}
