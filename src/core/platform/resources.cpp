#include "resources.h"

#include "errors.h"
#include "session.h"
#include "workfolder.h"

#include <QFile>
#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <wand/MagickWand.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace inkveil {

namespace {

std::uint64_t PhysicalMemory() {
#ifdef Q_OS_UNIX
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && size > 0)
        return std::uint64_t(pages) * std::uint64_t(size);
#endif
    return 0;
}

} // namespace

std::uint64_t ParseMemorySize(const QString& text) {
    static const QRegularExpression size(
        QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*([KMGT]?)(?:i?B)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = size.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const double number = match.captured(1).toDouble(&ok);
    if (!ok)
        return 0;
    const QString unit = match.captured(2).toUpper();
    const int shift = unit == u"K"   ? 10
                      : unit == u"M" ? 20
                      : unit == u"G" ? 30
                      : unit == u"T" ? 40
                                     : 0;
    const double bytes = std::ldexp(number, shift);
    if (!(bytes >= 1) || bytes > 1e18)
        return 0;
    return std::uint64_t(bytes);
}

std::uint64_t MachineMemory() {
    const QString told = qEnvironmentVariable("INKVEIL_MACHINE_MEMORY");
    if (!told.isEmpty()) {
        if (const std::uint64_t bytes = ParseMemorySize(told))
            return bytes;
    }
    return PhysicalMemory();
}

std::uint64_t PageMemoryBudget(std::uint64_t machine) {
    // Half the machine for the document; of that, what the rest of the program holds at the
    // same time (the shown page, strokes, pages in the making, encodings in a save) is kept
    // back, so that the half is what the program takes in all.
    const std::uint64_t half = machine / 2;
    const std::uint64_t kept = std::min<std::uint64_t>(half / 4, std::uint64_t(1) << 30);
    return half - kept;
}

namespace {
std::atomic<std::uint64_t> pageStoreBudget{0};
} // namespace

void SetPageStoreBudget(std::uint64_t bytes) {
    pageStoreBudget = bytes;
}

std::uint64_t PageStoreBudget() {
    return pageStoreBudget;
}

void SizeResourcesFromMachine() {
    const std::uint64_t machine = MachineMemory();
    if (machine > 0) {
        SetPageStoreBudget(PageMemoryBudget(machine));
        SetMagickResourceLimit(MemoryResource, MagickSizeType(PageMemoryBudget(machine)));
    }
    // Past that budget pages go to files in the private folder, read and written as they are
    // needed. They are never mapped: mapped files are counted in the address space, and stay
    // resident as long as the machine has room, which is the memory the budget keeps free.
    SetMagickResourceLimit(MapResource, 0);
}

std::uint64_t MemoryLimit() {
    return GetMagickResourceLimit(MemoryResource);
}

} // namespace inkveil
