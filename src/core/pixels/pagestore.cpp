#include "pagestore.h"

#include "errors.h"
#include "resources.h"
#include "workfolder.h"

#include <QFile>
#include <QStorageInfo>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <unistd.h>
#include <zstd.h>

namespace inkveil {

// A page's pixels are in exactly one of three places: in memory as they are (raw), packed
// in memory, or packed in a file of the private folder. Everything here is guarded by lock;
// pins and lastUse by the cache's lock.
struct TPageImage::TState {
    std::mutex lock;
    // Pixels of the page; bytes as they are: area * channels.
    std::size_t area = 0;
    int channels = 1;
    std::unique_ptr<std::uint8_t[]> raw;
    std::unique_ptr<char[]> packed;
    std::size_t packedSize = 0;
    QByteArray file;
    std::size_t fileSize = 0;
    // A file could not be written for it (a full disk): it stays packed in memory.
    bool unfileable = false;
    // Counted by the cache, under its lock.
    int pins = 0;
    std::uint64_t lastUse = 0;
    std::uint64_t heldRaw = 0;
    std::uint64_t heldPacked = 0;
    std::uint64_t heldFiled = 0;
};

namespace {

std::string Gigabytes(double bytes) {
    const double gb = bytes / 1e9;
    return QString::number(gb, 'f', gb < 10 ? 1 : 0).toStdString() + " GB";
}

std::unique_ptr<std::uint8_t[]> NewPixels(std::size_t bytes) {
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[bytes]);
    if (!pixels)
        RaiseError("not enough memory to hold a page of " + std::to_string(bytes) + " bytes");
    return pixels;
}

} // namespace

// Every page of the process, what they hold where, and the packing that keeps it within the
// budget.
class TPageCache {
public:
    static TPageCache& Instance() {
        static TPageCache cache;
        return cache;
    }

    void Add(TPageImage* page) {
        const std::lock_guard<std::mutex> hold(FLock);
        FPages.insert(page);
        page->FState->lastUse = ++FTick;
    }

    // Once no other thread packs it: a page is reserved by the packing under the lock.
    void Remove(TPageImage* page) {
        std::unique_lock<std::mutex> hold(FLock);
        FPages.erase(page);
        FUnpinned.wait(hold, [&] { return page->FState->pins == 0; });
        Count(*page->FState, -1);
    }

    // Counts (sign +1) or uncounts (-1) what the page holds now.
    void Count(const TPageImage::TState& s, int sign) {
        if (sign > 0) {
            FRaw += s.heldRaw;
            FPacked += s.heldPacked;
            FFiled += s.heldFiled;
            FPackedPages += s.heldPacked > 0;
            FFiledPages += s.heldFiled > 0;
        } else {
            FRaw -= s.heldRaw;
            FPacked -= s.heldPacked;
            FFiled -= s.heldFiled;
            FPackedPages -= s.heldPacked > 0;
            FFiledPages -= s.heldFiled > 0;
        }
    }

    // Records what the page holds now (its own lock held by the caller).
    void Held(TPageImage::TState& s) {
        const std::lock_guard<std::mutex> hold(FLock);
        Count(s, -1);
        s.heldRaw = s.raw ? s.area * std::size_t(s.channels) : 0;
        s.heldPacked = s.packed ? s.packedSize : 0;
        s.heldFiled = s.file.isEmpty() ? 0 : s.fileSize;
        Count(s, +1);
    }

    void Pin(TPageImage::TState& s) {
        const std::lock_guard<std::mutex> hold(FLock);
        ++s.pins;
        s.lastUse = ++FTick;
    }
    void Unpin(TPageImage::TState& s) {
        {
            const std::lock_guard<std::mutex> hold(FLock);
            --s.pins;
        }
        FUnpinned.notify_all();
    }

    // Packs and files the pages used least recently, none of them pinned, until what the
    // pages hold in memory is within the budget again.
    void Trim() {
        for (;;) {
            TPageImage* victim = nullptr;
            {
                const std::lock_guard<std::mutex> hold(FLock);
                const std::uint64_t limit = PageStoreBudget();
                if (limit == 0 || FRaw + FPacked <= limit)
                    return;
                // Raw pages are packed first; once none is left to pack, packed pages go to files.
                const bool pack = FRawUnpinned();
                std::uint64_t oldest = UINT64_MAX;
                for (TPageImage* page : FPages) {
                    TPageImage::TState& s = *page->FState;
                    if (s.pins > 0 || s.lastUse >= oldest)
                        continue;
                    if (pack ? s.heldRaw > 0 : (s.heldPacked > 0 && !s.unfileable)) {
                        oldest = s.lastUse;
                        victim = page;
                    }
                }
                if (!victim)
                    return;
                // Reserved, so that no other thread takes it meanwhile.
                ++victim->FState->pins;
            }
            TPageImage::TState& s = *victim->FState;
            bool moved = false;
            {
                const std::lock_guard<std::mutex> hold(s.lock);
                if (s.raw)
                    moved = Pack(s);
                else if (s.packed)
                    moved = File(s);
            }
            Unpin(s);
            // Out of memory to pack in: what is held stays held.
            if (!moved)
                return;
        }
    }

    // Pins the page and brings its pixels into memory; returns them and their channels.
    static std::uint8_t* PinPage(TPageImage::TState& s, int& channels) {
        TPageCache& cache = Instance();
        cache.Pin(s);
        try {
            const std::lock_guard<std::mutex> hold(s.lock);
            cache.Unpack(s);
            channels = s.channels;
        } catch (...) {
            cache.Unpin(s);
            throw;
        }
        // What was brought in may take the store past its budget.
        cache.Trim();
        return s.raw.get();
    }

    static void UnpinPage(TPageImage::TState& s) {
        TPageCache& cache = Instance();
        cache.Unpin(s);
        cache.Trim();
    }

    TPageStoreUse Use() {
        const std::lock_guard<std::mutex> hold(FLock);
        return {FPages.size(), FRaw, FPacked, FFiled, FPackedPages, FFiledPages};
    }

    // Brings the page's pixels into memory as they are (its own lock held by the caller).
    void Unpack(TPageImage::TState& s) {
        if (s.raw)
            return;
        const std::size_t bytes = s.area * std::size_t(s.channels);
        std::unique_ptr<char[]> fromFile;
        const char* packed = s.packed.get();
        std::size_t packedSize = s.packedSize;
        if (!packed) {
            fromFile = ReadFile(s);
            packed = fromFile.get();
            packedSize = s.fileSize;
        }
        std::unique_ptr<std::uint8_t[]> raw = NewPixels(bytes);
        const std::size_t got = ZSTD_decompress(raw.get(), bytes, packed, packedSize);
        if (ZSTD_isError(got) || got != bytes)
            RaiseError(std::string("a page's pixels kept aside cannot be read back: ") +
                       (ZSTD_isError(got) ? ZSTD_getErrorName(got) : "their size is wrong"));
        s.raw = std::move(raw);
        s.packed.reset();
        s.packedSize = 0;
        if (!s.file.isEmpty()) {
            ::unlink(s.file.constData());
            s.file.clear();
            s.fileSize = 0;
        }
        Held(s);
    }

private:
    bool FRawUnpinned() const {
        for (TPageImage* page : FPages) {
            const TPageImage::TState& s = *page->FState;
            if (s.pins == 0 && s.heldRaw > 0)
                return true;
        }
        return false;
    }

    bool Pack(TPageImage::TState& s) {
        const std::size_t bytes = s.area * std::size_t(s.channels);
        const std::size_t bound = ZSTD_compressBound(bytes);
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[bound]);
        if (!buffer)
            return false;
        thread_local std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(
            ZSTD_createCCtx(), &ZSTD_freeCCtx);
        const std::size_t size =
            ZSTD_compressCCtx(context.get(), buffer.get(), bound, s.raw.get(), bytes, 1);
        if (ZSTD_isError(size))
            return false;
        std::unique_ptr<char[]> packed(new (std::nothrow) char[size]);
        if (!packed)
            return false;
        std::memcpy(packed.get(), buffer.get(), size);
        buffer.reset();
        s.packed = std::move(packed);
        s.packedSize = size;
        s.raw.reset();
        Held(s);
        return true;
    }

    // A file that cannot be written (a full disk) leaves the page packed in memory, and marks
    // it so that it is not tried again.
    bool File(TPageImage::TState& s) {
        QByteArray name;
        try {
            name = QFile::encodeName(WorkFolder()) + "/page-" +
                   QByteArray::number(qulonglong(++FFileSerial)) + ".zst";
        } catch (const std::exception&) {
            s.unfileable = true;
            return true;
        }
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool written = fd >= 0;
        for (std::size_t at = 0; written && at < s.packedSize;) {
            const ssize_t n = ::write(fd, s.packed.get() + at, s.packedSize - at);
            if (n < 0 && errno == EINTR)
                continue;
            written = n > 0;
            at += written ? std::size_t(n) : 0;
        }
        if (fd >= 0 && ::close(fd) != 0)
            written = false;
        if (!written) {
            ::unlink(name.constData());
            s.unfileable = true;
            return true;
        }
        s.file = name;
        s.fileSize = s.packedSize;
        s.packed.reset();
        s.packedSize = 0;
        Held(s);
        return true;
    }

    static std::unique_ptr<char[]> ReadFile(const TPageImage::TState& s) {
        std::unique_ptr<char[]> bytes(new (std::nothrow) char[s.fileSize]);
        if (!bytes)
            RaiseError("not enough memory to read back a page's pixels");
        const int fd = ::open(s.file.constData(), O_RDONLY | O_CLOEXEC);
        bool read = fd >= 0;
        for (std::size_t at = 0; read && at < s.fileSize;) {
            const ssize_t n = ::read(fd, bytes.get() + at, s.fileSize - at);
            if (n < 0 && errno == EINTR)
                continue;
            read = n > 0;
            at += read ? std::size_t(n) : 0;
        }
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!read)
            RaiseError(s.file.toStdString() + ": a page's pixels kept in the private folder "
                                              "cannot be read back: " +
                       std::strerror(error));
        return bytes;
    }

    std::mutex FLock;
    std::condition_variable FUnpinned;
    std::set<TPageImage*> FPages;
    std::uint64_t FTick = 0;
    std::uint64_t FRaw = 0;
    std::uint64_t FPacked = 0;
    std::uint64_t FFiled = 0;
    std::uint64_t FPackedPages = 0;
    std::uint64_t FFiledPages = 0;
    std::atomic<std::uint64_t> FFileSerial{0};
};


TPageImage::TPageImage(int width, int height, int channels)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)), FState(std::make_unique<TState>()) {
    TState& s = *FState;
    s.area = std::size_t(FWidth) * std::size_t(FHeight);
    s.channels = channels == 3 ? 3 : 1;
    s.raw = NewPixels(std::max<std::size_t>(s.area * std::size_t(s.channels), 1));
    TPageCache& cache = TPageCache::Instance();
    cache.Add(this);
    const std::lock_guard<std::mutex> hold(s.lock);
    cache.Held(s);
}

TPageImage::~TPageImage() {
    TState& s = *FState;
    TPageCache::Instance().Remove(this);
    if (!s.file.isEmpty())
        ::unlink(s.file.constData());
}

int TPageImage::Channels() const {
    const std::lock_guard<std::mutex> hold(FState->lock);
    return FState->channels;
}

TPageRead::TPageRead(const TPageImage& page)
    : FPage(page), FPixels(TPageCache::PinPage(*page.FState, FChannels)) {}

TPageRead::~TPageRead() {
    TPageCache::UnpinPage(*FPage.FState);
}

void TPageRead::RgbRow(int y, std::uint8_t* out) const {
    const std::uint8_t* in = Row(y);
    if (FChannels == 3) {
        std::memcpy(out, in, std::size_t(Width()) * 3);
        return;
    }
    for (int x = 0; x < Width(); ++x, out += 3)
        out[0] = out[1] = out[2] = in[x];
}

TPageEdit::TPageEdit(TPageImage& page) : FPage(page), FPixels(TPageCache::PinPage(*page.FState, FChannels)) {}

TPageEdit::~TPageEdit() {
    TPageCache::UnpinPage(*FPage.FState);
}

void TPageEdit::MakeRgb() {
    if (FChannels == 3)
        return;
    TPageImage::TState& s = *FPage.FState;
    const std::size_t area = s.area;
    std::unique_ptr<std::uint8_t[]> rgb = NewPixels(std::max<std::size_t>(area * 3, 1));
    const std::uint8_t* in = FPixels;
    std::uint8_t* out = rgb.get();
    for (std::size_t i = 0; i < area; ++i, out += 3)
        out[0] = out[1] = out[2] = in[i];
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        s.raw = std::move(rgb);
        s.channels = 3;
        FPixels = s.raw.get();
        FChannels = 3;
        TPageCache::Instance().Held(s);
    }
    TPageCache::Instance().Trim();
}

bool TPageEdit::MakeGreyIfGrey() {
    if (FChannels == 1)
        return true;
    TPageImage::TState& s = *FPage.FState;
    const std::size_t area = s.area;
    if (!IsGreyRgb(FPixels, area))
        return false;
    std::unique_ptr<std::uint8_t[]> grey(new (std::nothrow) std::uint8_t[std::max<std::size_t>(area, 1)]);
    if (!grey)
        return false;
    for (std::size_t i = 0; i < area; ++i)
        grey[i] = FPixels[3 * i];
    const std::lock_guard<std::mutex> hold(s.lock);
    s.raw = std::move(grey);
    s.channels = 1;
    FPixels = s.raw.get();
    FChannels = 1;
    TPageCache::Instance().Held(s);
    return true;
}

bool IsGreyRgb(const std::uint8_t* rgb, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, rgb += 3) {
        if (rgb[0] != rgb[1] || rgb[0] != rgb[2])
            return false;
    }
    return true;
}

void TrimPageStore() {
    TPageCache::Instance().Trim();
}

void CheckRoomForPages(const QString& fileName, double bytes) {
    const std::uint64_t budget = PageStoreBudget();
    if (budget == 0)
        return;
    const TPageStoreUse use = PageStoreUse();
    const std::uint64_t held = use.rawBytes + use.packedBytes;
    double disk = 0;
    try {
        const QStorageInfo storage(WorkFolder());
        disk = double(std::max<qint64>(storage.bytesAvailable(), 0));
    } catch (const std::exception&) {
        // No private folder: nothing can be kept in files.
    }
    // Pages past the budget are packed, mostly to a fraction of their size: counted here as
    // they are, so that no document is let in that could not be held in the worst case.
    const double free = double(budget > held ? budget - held : 0) + disk;
    if (bytes > free)
        RaiseError(QFile::encodeName(fileName).toStdString() + ": needs about " + Gigabytes(bytes) +
                   " for its pages; " + Gigabytes(free) + " are free");
}

TPageStoreUse PageStoreUse() {
    return TPageCache::Instance().Use();
}

} // namespace inkveil
