/*
 * Uses Linux Landlock to let the process change the file system only beneath one folder, while
 * reading stays unrestricted. ConfineWritesTo asks the kernel for its Landlock version and builds
 * a ruleset that handles only the write rights that version knows. It adds one rule granting all
 * of them beneath the folder, sets no-new-privileges, then applies the ruleset. TDescriptor closes
 * the ruleset and folder descriptors on every return. Without the Landlock system call, the
 * function returns false.
 */
#include "sandbox.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace inkveil {

#if defined(Q_OS_LINUX) && defined(SYS_landlock_create_ruleset)

namespace {

// What a process can do to the file system that changes it, in the versions of the kernel's
// rules that know each right.
std::uint64_t WriteRights(long version) {
    std::uint64_t rights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                           LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                           LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                           LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                           LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
#ifdef LANDLOCK_ACCESS_FS_REFER
    // Each later right is added only when the running kernel's version reports it, since a right
    // the kernel does not know would make ruleset creation fail.
    if (version >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
#endif
#ifdef LANDLOCK_ACCESS_FS_TRUNCATE
    if (version >= 3)
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
#endif
    return rights;
}

class TDescriptor {
public:
    explicit TDescriptor(int fd) : FFd(fd) {}
    ~TDescriptor() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

} // namespace

bool ConfineWritesTo(const QString& folder) {
    // With no attribute and LANDLOCK_CREATE_RULESET_VERSION, the call returns the version instead
    // of a ruleset; below 1 means no Landlock.
    const long version =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (version < 1)
        return false;
    const std::uint64_t rights = WriteRights(version);
    landlock_ruleset_attr ruleset{};
    ruleset.handled_access_fs = rights;
    const TDescriptor rules(
        int(::syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0)));
    if (rules.Get() < 0)
        return false;
    const TDescriptor place(
        ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (place.Get() < 0)
        return false;
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = rights;
    beneath.parent_fd = place.Get();
    if (::syscall(SYS_landlock_add_rule, rules.Get(), LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) != 0)
        return false;
    // Required of a process without privileges; the worker gains none by any program it starts.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    // Only this call changes the process; every earlier failure returns with nothing restricted,
    // and the restriction cannot be undone.
    return ::syscall(SYS_landlock_restrict_self, rules.Get(), 0) == 0;
}

#else

bool ConfineWritesTo(const QString&) {
    return false;
}

#endif

} // namespace inkveil
