#include "resources.h"

#include "errors.h"
#include "session.h"
#include "workfolder.h"

#include <QFile>
#include <QStorageInfo>
#include <algorithm>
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

std::string Gigabytes(double bytes) {
    const double gb = bytes / 1e9;
    return QString::number(gb, 'f', gb < 10 ? 1 : 0).toStdString() + " GB";
}

} // namespace

void SizeResourcesFromMachine() {
    const std::uint64_t physical = PhysicalMemory();
    if (physical > 0)
        SetMagickResourceLimit(MemoryResource, MagickSizeType(physical / 2));
}

std::uint64_t MemoryLimit() {
    return GetMagickResourceLimit(MemoryResource);
}

void CheckRoomForPages(const QString& fileName, double bytes) {
    const auto room = [](ResourceType type) {
        const MagickSizeType limit = GetMagickResourceLimit(type);
        const MagickSizeType used = GetMagickResource(type);
        return limit > used ? double(limit - used) : 0.0;
    };
    double disk = 0;
    try {
        const QStorageInfo storage(WorkFolder());
        disk = std::min(room(DiskResource), double(std::max<qint64>(storage.bytesAvailable(), 0)));
    } catch (const std::exception&) {
        // No private folder: nothing can spill to disk.
    }
    const double free = room(MemoryResource) + disk;
    if (bytes > free)
        RaiseError(QFile::encodeName(fileName).toStdString() + ": needs about " + Gigabytes(bytes) +
                   " for its pages; " + Gigabytes(free) + " are free");
}

} // namespace inkveil
