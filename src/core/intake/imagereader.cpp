/*
 * Handles the program's side of a raster image read. ReadImagePages starts the reading worker with
 * the "image" command and passes every frame to a TImageFrames, whose TState checks that frames
 * arrive in the order the header lays down and builds the pages. SIZE lets it refuse pages too
 * large, or too many pixels for the room left, before any pixel is decoded. LIST fixes the page
 * count. Each PAGE starts a one-channel TPageImage, which the ROWS frames fill from the top. A
 * whole page goes to the sink at once, or stays held until Finish appends them all. The header
 * codec shares one field order through ForEachField.
 */
#include "imagereader.h"

#include "errors.h"
#include "filenames.h"
#include "ghostscript.h"
#include "pagepixels.h"
#include "progress.h"
#include "reader.h"
#include "resources.h"
#include "wandptr.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include <sys/stat.h>

namespace inkveil {

namespace {

// Each SIZE entry is a u32 width followed by a u32 height.
constexpr std::uint64_t SizeEntry = 8;

// Every field of a page header in the order of its frame: visit(field) for each.
template <class Header, class Visit> void ForEachField(Header& h, Visit visit) {
    // This order is the PAGE payload layout for both encoder and decoder: 4+4+8+8+4+4+4+4+4+8+96 =
    // 148 bytes.
    visit(h.width);
    visit(h.height);
    visit(h.xResolution);
    visit(h.yResolution);
    visit(h.units);
    visit(h.compression);
    visit(h.quality);
    visit(h.orientation);
    visit(h.renderingIntent);
    visit(h.gamma);
    for (auto& value : h.chromaticity)
        visit(value);
}

} // namespace

QByteArray EncodePageHeader(const TPageHeader& header) {
    QByteArray payload;
    ForEachField(header, [&payload](const auto& field) {
        char bytes[sizeof field];
        // A double travels as its 64-bit pattern, little-endian. Each integer travels at its own
        // size.
        if constexpr (std::is_floating_point_v<std::decay_t<decltype(field)>>) {
            quint64 bits = 0;
            std::memcpy(&bits, &field, sizeof bits);
            qToLittleEndian<quint64>(bits, bytes);
        } else {
            qToLittleEndian(field, bytes);
        }
        payload.append(bytes, sizeof bytes);
    });
    return payload;
}

bool DecodePageHeader(const QByteArray& payload, TPageHeader& header) {
    qsizetype at = 0;
    bool whole = true;
    ForEachField(header, [&](auto& field) {
        // Once one field runs past the payload, the remaining fields are skipped.
        if (!whole || payload.size() - at < qsizetype(sizeof field)) {
            whole = false;
            return;
        }
        if constexpr (std::is_floating_point_v<std::decay_t<decltype(field)>>) {
            const quint64 bits = qFromLittleEndian<quint64>(payload.constData() + at);
            std::memcpy(&field, &bits, sizeof bits);
        } else {
            field = qFromLittleEndian<std::decay_t<decltype(field)>>(payload.constData() + at);
        }
        at += qsizetype(sizeof field);
    });
    // The length must match exactly, so a payload of 147 or 149 bytes is rejected.
    return whole && at == payload.size();
}

struct TImageFrames::TState {
    QString fileName;
    FileKind kind = FileKind::Unknown;
    // May be negative; every message and comparison clamps it to 0.
    int maxFrames = 0;
    int pageLimit = 0;
    TProgress* progress = nullptr;
    TPageSink sink;
    QStringList warnings;
    // The frames decoded, once told; -1 before.
    int listed = -1;
    // Pages in order; a page handed to the sink is null here.
    TPageList pages;
    // Rows of the last page written so far.
    std::uint32_t rowsDone = 0;

    [[noreturn]] void Refuse(const std::string& reason) const {
        RaiseError(Utf8(fileName) + ": " + reason);
    }
    [[noreturn]] void Broken(const std::string& what) const {
        Refuse("the reader's answer is broken: " + what);
    }
    [[noreturn]] void TooMany() const {
        Refuse("more than the " + std::to_string(std::max(maxFrames, 0)) +
               " pages the document can still take (" + std::to_string(pageLimit) + " at most)");
    }
    // True with no pages, for a page already handed to the sink (null), or once every row of the
    // last page has come.
    bool LastPageWhole() const {
        return pages.empty() || !pages.back() || rowsDone == std::uint32_t(pages.back()->Height());
    }
    void TakeSizes(const QByteArray& payload);
    void TakePage(const QByteArray& payload);
    void TakeRows(const QByteArray& payload);
};

TImageFrames::TImageFrames(const QString& fileName, FileKind kind, int maxFrames, int pageLimit,
                           TProgress* progress, TPageSink sink)
    : FState(std::make_unique<TState>()) {
    FState->sink = std::move(sink);
    FState->fileName = fileName;
    FState->kind = kind;
    FState->maxFrames = maxFrames;
    FState->pageLimit = pageLimit;
    FState->progress = progress;
}

TImageFrames::~TImageFrames() = default;

std::uint64_t TImageFrames::MaxPayload() const {
    // The longest frames: the sizes of every frame, and rows of a few megabytes (at least one
    // row of the widest page).
    const std::uint64_t sizes = SizeEntry * std::uint64_t(std::max(FState->maxFrames, 0)) + 64;
    // One row of the widest page is 3 bytes a pixel plus the channel byte, capped at 2 GiB. For
    // example, maxFrames 1000 gives a sizes frame of 8064 bytes, so the 8 MiB floor decides unless
    // rows are longer.
    const std::uint64_t row = 3 * std::uint64_t(GetMagickResourceLimit(WidthResource)) + 1;
    return std::max({sizes, std::uint64_t(8) << 20, std::min(row, std::uint64_t(1) << 31)});
}

void TImageFrames::Take(const TFrame& frame) {
    TState& s = *FState;
    // MANY always ends the read, since TooMany never returns.
    if (frame.tag == "MANY")
        s.TooMany();
    if (frame.tag == "SIZE")
        return s.TakeSizes(frame.payload);
    if (frame.tag == "WARN") {
        s.warnings << QString::fromUtf8(frame.payload);
        return;
    }
    if (frame.tag == "LIST") {
        // LIST must be exactly four bytes and may come only once.
        if (frame.payload.size() != 4 || s.listed >= 0)
            s.Broken("a second or malformed frame count");
        const quint32 count = qFromLittleEndian<quint32>(frame.payload.constData());
        // A count above maxFrames is refused before any page arrives.
        if (count > quint32(std::max(s.maxFrames, 0)))
            s.Refuse(std::to_string(count) + " pages, more than the " +
                     std::to_string(std::max(s.maxFrames, 0)) + " the document can still take (" +
                     std::to_string(s.pageLimit) + " at most)");
        s.listed = int(count);
        s.pages.reserve(count);
        return;
    }
    if (frame.tag == "PAGE")
        return s.TakePage(frame.payload);
    if (frame.tag == "ROWS")
        return s.TakeRows(frame.payload);
    s.Broken("an unknown frame");
}

void TImageFrames::TState::TakeSizes(const QByteArray& payload) {
    // SIZE is accepted only before LIST.
    if (payload.size() % qsizetype(SizeEntry) != 0 || listed >= 0)
        Broken("a malformed list of sizes");
    // By the name's bytes: a name that is not UTF-8 is another name to Qt.
    struct stat status {};
    // When stat fails, the file size is taken as 0.
    const double fileSize =
        ::stat(NameBytes(fileName).constData(), &status) == 0 ? double(status.st_size) : 0;
    const double maxWidth = double(GetMagickResourceLimit(WidthResource));
    const double maxHeight = double(GetMagickResourceLimit(HeightResource));
    double bytes = 0;
    for (qsizetype at = 0; at < payload.size(); at += qsizetype(SizeEntry)) {
        // Widths and heights are doubles, so the products below cannot overflow. For example, a
        // 10000 x 10000 PNG needs 10000 x (1250 + 1) = 12,510,000 bytes of one-bit rows, so a file
        // of 12,122 bytes or fewer is refused.
        const double width = double(qFromLittleEndian<quint32>(payload.constData() + at));
        const double height = double(qFromLittleEndian<quint32>(payload.constData() + at + 4));
        // Every frame is counted at 3 bytes a pixel and checked once, at the end, against the room
        // for pages.
        bytes += width * height * 3;
        // Said with its size before the decoder gives up on it in words of its own.
        if (width > maxWidth || height > maxHeight)
            Refuse("a page of " + std::to_string(std::int64_t(width)) + " x " +
                   std::to_string(std::int64_t(height)) + " pixels is larger than the " +
                   std::to_string(std::int64_t(maxWidth)) + " x " +
                   std::to_string(std::int64_t(maxHeight)) + " pixels a page may have");
        // Deflate packs at most 1032 bytes into one: a PNG smaller than its rows of one bit a
        // pixel could be cannot hold the pixels it declares.
        if (kind == FileKind::Png && height * (std::ceil(width / 8) + 1) > fileSize * 1032)
            Refuse("it declares " + std::to_string(std::int64_t(width)) + " x " +
                   std::to_string(std::int64_t(height)) + " pixels, more than a file of " +
                   std::to_string(std::int64_t(fileSize)) + " bytes can hold");
    }
    CheckRoomForPages(fileName, bytes);
}

void TImageFrames::TState::TakePage(const QByteArray& payload) {
    TPageHeader header;
    if (!DecodePageHeader(payload, header))
        Broken("a malformed page header");
    // A PAGE may come only after LIST, only while fewer than the listed pages have come, and only
    // once the previous page has all its rows.
    if (listed < 0 || int(pages.size()) >= listed || !LastPageWhole())
        Broken("a page out of order");
    if (header.width == 0 || header.height == 0 ||
        header.width > GetMagickResourceLimit(WidthResource) ||
        header.height > GetMagickResourceLimit(HeightResource))
        Broken("a page of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
               " pixels");
    // The enumerations must fall inside the image library's ranges before they are stored in the
    // page info.
    if (header.units < UndefinedResolution || header.units > PixelsPerCentimeterResolution ||
        header.compression < UndefinedCompression || header.compression > WebPCompression ||
        header.orientation < UndefinedOrientation || header.orientation > LeftBottomOrientation ||
        header.renderingIntent < UndefinedIntent || header.renderingIntent > RelativeIntent)
        Broken("a page header out of range");
    // Checked again page by page: a file whose frames could not be pinged told no sizes.
    CheckRoomForPages(fileName, double(header.width) * double(header.height) * 3);
    // Grey until a row that is not comes.
    std::unique_ptr<TPageImage> page;
    try {
        // The page starts with one channel. A TError while allocating it becomes a refusal naming
        // the file.
        page = std::make_unique<TPageImage>(int(header.width), int(header.height), 1);
    } catch (const TError&) {
        Refuse("not enough memory to hold its pages");
    }
    // What the writers take from the page as it was read.
    TPageInfo& info = page->info;
    info.units = header.units;
    info.xResolution = header.xResolution;
    info.yResolution = header.yResolution;
    info.compression = header.compression;
    info.quality = header.quality;
    info.orientation = header.orientation;
    info.renderingIntent = header.renderingIntent;
    info.gamma = header.gamma;
    std::copy(std::begin(header.chromaticity), std::end(header.chromaticity),
              std::begin(info.chromaticity));
    pages.push_back(std::move(page));
    // The new page counts its rows from its top.
    rowsDone = 0;
}

void TImageFrames::TState::TakeRows(const QByteArray& payload) {
    if (pages.empty() || LastPageWhole() || payload.isEmpty())
        Broken("rows out of order");
    TPageImage& page = *pages.back();
    // The first byte gives the channels; the rest are whole rows. For example, RGB rows on a
    // 100-pixel-wide page are 300 bytes, so a 601-byte payload holds 2 rows, refused if fewer than
    // 2 remain.
    const int channels = payload[0];
    const std::size_t width = std::size_t(page.Width());
    const std::size_t rowBytes = std::size_t(channels) * width;
    const std::size_t bytes = std::size_t(payload.size() - 1);
    if ((channels != 1 && channels != 3) || bytes == 0 || bytes % rowBytes != 0 ||
        bytes / rowBytes > std::size_t(page.Height()) - rowsDone)
        Broken("rows that do not fit their page");
    const std::size_t rows = bytes / rowBytes;
    const auto* in = reinterpret_cast<const std::uint8_t*>(payload.constData()) + 1;
    {
        TPageEdit pixels(page);
        try {
            // Colour rows change the page to three channels before they are written.
            if (channels == 3)
                pixels.MakeRgb();
        } catch (const TError&) {
            Refuse("not enough memory to hold its pages");
        }
        std::uint8_t* out = pixels.Row(int(rowsDone));
        // Rows with the page's own channel count are copied as they are. Grey rows into an RGB
        // page are repeated into each channel.
        if (channels == pixels.Channels()) {
            std::memcpy(out, in, bytes);
        } else {
            // Grey rows of a page already RGB.
            for (std::size_t i = 0; i < rows * width; ++i, out += 3)
                out[0] = out[1] = out[2] = in[i];
        }
    }
    rowsDone += std::uint32_t(rows);
    if (!LastPageWhole())
        return;
    // Handed over unpinned: its new owner may edit it, or free it, at once.
    if (sink) {
        TPageList whole;
        // Moving the page out leaves a null entry, so pages.size() still counts it and
        // LastPageWhole treats it as whole.
        whole.push_back(std::move(pages.back()));
        sink(std::move(whole));
    }
    if (progress)
        progress->Report(int(pages.size()), listed);
}

QStringList TImageFrames::Finish(TPageList& into) {
    TState& s = *FState;
    if (s.listed < 0)
        s.Broken("no frame count");
    // Missing pages or a last page cut short fail with a count such as "4 of 5 pages, the last
    // whole".
    if (int(s.pages.size()) != s.listed || !s.LastPageWhole())
        s.Broken(std::to_string(s.pages.size()) + " of " + std::to_string(s.listed) +
                 " pages, the last " + (s.LastPageWhole() ? "whole" : "cut short"));
    // With a sink, every entry is already null, so nothing is appended. Either way the list is
    // cleared.
    if (!s.sink) {
        for (std::unique_ptr<TPageImage>& page : s.pages)
            into.push_back(std::move(page));
    }
    s.pages.clear();
    // The same damage reported on several frames is returned once.
    s.warnings.removeDuplicates();
    return s.warnings;
}

QStringList ReadImagePages(TPageList& into, const QString& fileName, FileKind kind, int maxFrames,
                           int pageLimit, TProgress* progress, const TPageSink& sink) {
    if (progress)
        progress->Report(0, 1);
    TImageFrames pages(fileName, kind, maxFrames, pageLimit, progress, sink);
    // The worker gets the format name, the file name as UTF-8 and maxFrames clamped to 0. It is
    // stopped when progress asks, and MaxPayload bounds each frame it may send.
    TReaderRun reader(
        fileName,
        {QStringLiteral("image"), QString::fromLatin1(MagickFormatOf(kind)),
         QString::fromStdString(Utf8(fileName)), QString::number(std::max(maxFrames, 0))},
        QStringLiteral("the image's reader"),
        [progress] { return progress && progress->StopRequested(); }, PageTimeout(),
        pages.MaxPayload());
    TFrame frame;
    while (reader.Next(frame))
        pages.Take(frame);
    CheckStop(progress);
    return pages.Finish(into);
}

} // namespace inkveil
