/*
 * Joins classic single-page TIFFs into one TIFF of many pages and sends the bytes to a sink in
 * file order. Append reads each page's directory with bounds-checked readers and copies the value
 * bytes of each entry. It refuses tags whose values point at data it cannot move. It then sets the
 * page-number and subfile tags and rewrites the strip or tile offsets for the page's new place.
 * FOffset carries the next page's position between calls, and FLittleEndian fixes the first page's
 * byte order for the rest. Pages must come in order, up to the count given to the constructor, and
 * the last one ends the directory chain with 0.
 */
#include "tiffpages.h"

#include "errors.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace inkveil {

namespace {

constexpr std::uint16_t SubfileType = 254;
constexpr std::uint16_t StripOffsets = 273;
constexpr std::uint16_t StripByteCounts = 279;
constexpr std::uint16_t PageNumber = 297;
constexpr std::uint16_t TileOffsets = 324;
constexpr std::uint16_t TileByteCounts = 325;
constexpr std::uint16_t TypeShort = 3;
constexpr std::uint16_t TypeLong = 4;
constexpr std::uint16_t TypeIfd = 13;
constexpr std::uint32_t FilePage = 2; // the image is a page of a document of several
// The highest offset a classic TIFF's 32-bit offsets can hold.
constexpr std::uint64_t Largest = 0xFFFFFFFFu;

[[noreturn]] void Refuse(const std::string& why) {
    RaiseError("cannot put the TIFF pages together: " + why);
}

// The size of one value of a TIFF field type; 0 for a type this does not know.
std::size_t TypeSize(std::uint16_t type) {
    // Bytes per value by TIFF field type: rationals are two longs, so 8.
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
    case TypeIfd:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

// Tags whose values are places in the file other than a page's strips and tiles: what
// they point at would be left behind.
bool PointsElsewhere(std::uint16_t tag) {
    switch (tag) {
    case 288:   // FreeOffsets
    case 330:   // SubIFDs
    case 513:   // JPEGInterchangeFormat
    case 519:   // JPEGQTables
    case 520:   // JPEGDCTables
    case 521:   // JPEGACTables
    case 34665: // EXIF
    case 34853: // GPS
    case 40965: // Interoperability
        return true;
    default:
        return false;
    }
}

// Numbers of a TIFF in its byte order, each read within its bounds.
class TTiffNumbers {
public:
    TTiffNumbers(const unsigned char* bytes, std::size_t size, bool little)
        : FBytes(bytes), FSize(size), FLittle(little) {}
    std::uint32_t U16(std::uint64_t at) const { return Read(at, 2); }
    std::uint32_t U32(std::uint64_t at) const { return Read(at, 4); }
    // Whether count bytes from at lie within the file.
    bool Has(std::uint64_t at, std::uint64_t count) const {
        // Checking at <= FSize first keeps FSize - at from wrapping; at == FSize with count 0 is
        // allowed.
        return at <= FSize && count <= FSize - at;
    }

private:
    std::uint32_t Read(std::uint64_t at, int width) const {
        if (!Has(at, std::uint64_t(width)))
            Refuse("a page's TIFF is damaged (a number lies past its end)");
        std::uint32_t value = 0;
        for (int k = 0; k < width; ++k) {
            // Bytes are taken most significant first, so a little-endian read starts at the
            // highest address: the bytes 0x34 0x12 read as 0x1234.
            const std::uint32_t byte = FBytes[at + std::uint64_t(FLittle ? width - 1 - k : k)];
            value = value << 8 | byte;
        }
        return value;
    }
    const unsigned char* FBytes;
    std::size_t FSize;
    bool FLittle;
};

// One entry of a page's directory, its value's bytes in the file's byte order.
struct TEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::string value;
};

// Writes numbers in the file's byte order.
class TTiffText {
public:
    explicit TTiffText(bool little) : FLittle(little) {}
    void Put(std::string& to, std::uint32_t value, int width) const {
        for (int k = 0; k < width; ++k) {
            // The shift for byte k; little-endian emits the low byte first.
            const int shift = 8 * (FLittle ? k : width - 1 - k);
            to += char((value >> shift) & 0xFF);
        }
    }
    std::string Shorts(std::initializer_list<std::uint32_t> values) const {
        std::string text;
        for (std::uint32_t v : values)
            Put(text, v, 2);
        return text;
    }
    std::string Long(std::uint32_t value) const {
        std::string text;
        Put(text, value, 4);
        return text;
    }

private:
    bool FLittle;
};

// Keeps entries in ascending tag order, as a TIFF directory requires, either replacing an entry
// with the same tag or inserting at the sorted place. The entries must already be sorted.
void SetEntry(std::vector<TEntry>& entries, TEntry entry) {
    const auto at =
        std::lower_bound(entries.begin(), entries.end(), entry.tag,
                         [](const TEntry& e, std::uint16_t tag) { return e.tag < tag; });
    if (at != entries.end() && at->tag == entry.tag)
        *at = std::move(entry);
    else
        entries.insert(at, std::move(entry));
}

} // namespace

TTiffPages::TTiffPages(int pageCount, TSink sink) : FSink(std::move(sink)), FPageCount(pageCount) {
    if (pageCount < 1)
        Refuse("there are no pages");
}

void TTiffPages::Append(const char* tiff, std::size_t size) {
    if (FPagesWritten >= FPageCount)
        Refuse("more pages than the file was begun with");
    const auto* bytes = reinterpret_cast<const unsigned char*>(tiff);
    // At least the 8-byte header must be present before any byte of it is read.
    if (size < 8 || !((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
        Refuse("a page was not written as a TIFF");
    const bool little = bytes[0] == 'I';
    // Values are copied as raw bytes in each page's order and the file header is written once, so
    // every page must share the first page's order.
    if (FPagesWritten > 0 && little != FLittleEndian)
        Refuse("the pages were written in different byte orders");
    const TTiffNumbers in(bytes, size, little);
    if (in.U16(2) != 42)
        Refuse("a page was written as a BigTIFF");

    // The page's directory, its values and its strips (or tiles).
    const std::uint32_t ifd = in.U32(4);
    const std::uint32_t entryCount = in.U16(ifd);
    // The next-directory pointer after the last entry must be 0.
    if (in.U32(std::uint64_t(ifd) + 2 + 12 * std::uint64_t(entryCount)) != 0)
        Refuse("a page's TIFF holds more than one image");
    std::vector<TEntry> entries;
    std::uint16_t dataTag = 0;
    for (std::uint32_t k = 0; k < entryCount; ++k) {
        const std::uint64_t at = std::uint64_t(ifd) + 2 + 12 * std::uint64_t(k);
        TEntry entry;
        entry.tag = std::uint16_t(in.U16(at));
        entry.type = std::uint16_t(in.U16(at + 2));
        entry.count = in.U32(at + 4);
        const std::size_t width = TypeSize(entry.type);
        // IFD-typed values are offsets into the page's file, which do not survive the move.
        if (width == 0 || entry.type == TypeIfd || PointsElsewhere(entry.tag))
            Refuse("a page's TIFF has tag " + std::to_string(entry.tag) +
                   ", whose data this cannot carry over");
        // A count of up to 2^32-1 times 8 bytes still fits in 64 bits.
        const std::uint64_t length = std::uint64_t(entry.count) * width;
        // Values of up to 4 bytes sit in the entry itself; longer ones are at an offset. For
        // example, 3 shorts (6 bytes) are read from the offset at at+8.
        const std::uint64_t from = length <= 4 ? at + 8 : in.U32(at + 8);
        if (!in.Has(from, length))
            Refuse("a page's TIFF is damaged (tag " + std::to_string(entry.tag) +
                   " lies past its end)");
        entry.value.assign(tiff + from, std::size_t(length));
        if (entry.tag == StripOffsets || entry.tag == TileOffsets)
            dataTag = entry.tag;
        entries.push_back(std::move(entry));
    }
    // The sort is needed because SetEntry's binary search relies on this order.
    std::sort(entries.begin(), entries.end(),
              [](const TEntry& a, const TEntry& b) { return a.tag < b.tag; });
    const auto find = [&](std::uint16_t tag) -> const TEntry* {
        for (const TEntry& e : entries)
            if (e.tag == tag)
                return &e;
        return nullptr;
    };
    const TEntry* offsets = dataTag ? find(dataTag) : nullptr;
    // Tiles pair with TileByteCounts, strips with StripByteCounts; dataTag 0 leaves offsets null,
    // and the page is refused.
    const TEntry* counts = find(dataTag == TileOffsets ? TileByteCounts : StripByteCounts);
    if (!offsets || !counts || offsets->count != counts->count ||
        (offsets->type != TypeShort && offsets->type != TypeLong) ||
        (counts->type != TypeShort && counts->type != TypeLong))
        Refuse("a page's TIFF does not say where its pixels are");
    struct TPiece {
        std::uint32_t from = 0;
        std::uint32_t length = 0;
    };
    std::vector<TPiece> pieces(offsets->count);
    {
        // The value bytes are read in the page's byte order, with each index bounds-checked.
        const TTiffNumbers offsetValues(
            reinterpret_cast<const unsigned char*>(offsets->value.data()), offsets->value.size(),
            little);
        const TTiffNumbers countValues(reinterpret_cast<const unsigned char*>(counts->value.data()),
                                       counts->value.size(), little);
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            pieces[k].from =
                offsets->type == TypeShort ? offsetValues.U16(2 * k) : offsetValues.U32(4 * k);
            pieces[k].length =
                counts->type == TypeShort ? countValues.U16(2 * k) : countValues.U32(4 * k);
            if (!in.Has(pieces[k].from, pieces[k].length))
                Refuse("a page's TIFF is damaged (its pixels lie past its end)");
        }
    }

    // What a writer of all the pages at once says of each page.
    const TTiffText out(little);
    // A file of one page keeps the page's own tags as written.
    if (FPageCount > 1) {
        SetEntry(entries, {SubfileType, TypeLong, 1, out.Long(FilePage)});
        // A zero-based page index and the total: the third of five pages gives 2, 5.
        SetEntry(entries, {PageNumber, TypeShort, 2,
                           out.Shorts({std::uint32_t(FPagesWritten), std::uint32_t(FPageCount)})});
    }
    // A LONG placeholder of 4 bytes per piece fixes the value's size for the layout below; the
    // real offsets replace it once they are known.
    SetEntry(entries, {dataTag, TypeLong, std::uint32_t(pieces.size()),
                       std::string(4 * pieces.size(), '\0')});

    // The page laid out from where the file stands: its directory, the values too long for
    // their entries, each beginning on a word boundary, then its pixels.
    if (FPagesWritten == 0)
        FOffset = 8;
    const std::uint64_t start = FOffset;
    // The directory is 2 bytes of count, 12 per entry and 4 of next pointer: 15 entries at 8 put
    // the values at 194.
    std::uint64_t end = start + 2 + 12 * std::uint64_t(entries.size()) + 4;
    std::vector<std::uint64_t> placed(entries.size(), 0);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].value.size() <= 4)
            continue;
        placed[k] = end;
        // An odd-sized value gets one pad byte so that the next value starts on a word boundary.
        end += entries[k].value.size() + entries[k].value.size() % 2;
    }
    std::string newOffsets;
    for (const TPiece& piece : pieces) {
        // Offsets are no longer written once they cannot fit in 32 bits; the check after the loop
        // then refuses the page.
        if (end > Largest)
            break;
        out.Put(newOffsets, std::uint32_t(end), 4);
        end += piece.length;
    }
    // The page is padded to even length so that the next directory starts on a word boundary,
    // matching the pad byte sent below.
    end += end % 2;
    if (end > Largest)
        RaiseError("cannot write the TIFF: its pages take more than the 4 GB a TIFF can address");
    for (TEntry& entry : entries)
        if (entry.tag == dataTag)
            entry.value = newOffsets;

    const bool last = FPagesWritten + 1 == FPageCount;
    std::string head;
    // Only the first page carries the 8-byte file header, whose first-directory offset is the 8
    // that FOffset was set to.
    if (FPagesWritten == 0) {
        head += little ? "II" : "MM";
        out.Put(head, 42, 2);
        out.Put(head, 8, 4);
        FLittleEndian = little;
    }
    out.Put(head, std::uint32_t(entries.size()), 2);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const TEntry& entry = entries[k];
        out.Put(head, entry.tag, 2);
        out.Put(head, entry.type, 2);
        out.Put(head, entry.count, 4);
        if (entry.value.size() <= 4)
            head += entry.value + std::string(4 - entry.value.size(), '\0');
        else
            out.Put(head, std::uint32_t(placed[k]), 4);
    }
    // This page's next pointer names end, where the next page's directory will begin; 0 on the
    // last page.
    out.Put(head, last ? 0u : std::uint32_t(end), 4);
    for (const TEntry& entry : entries) {
        if (entry.value.size() <= 4)
            continue;
        head += entry.value;
        if (entry.value.size() % 2)
            head += '\0';
    }
    FSink(head.data(), head.size());
    // On the first page, head also holds the 8 header bytes that start already counts, so they are
    // taken out.
    std::uint64_t written = start + head.size() - (FPagesWritten == 0 ? 8 : 0);
    for (const TPiece& piece : pieces) {
        // Pixels are copied straight from the input, in the same order as the offsets computed
        // above.
        FSink(tiff + piece.from, piece.length);
        written += piece.length;
    }
    if (written % 2) {
        const char pad = 0;
        FSink(&pad, 1);
        ++written;
    }
    // The bytes sent must land exactly where the layout said, or the offsets written into the
    // directory would be wrong.
    if (written != end)
        Refuse("the page's layout does not add up");
    FOffset = end;
    ++FPagesWritten;
}

} // namespace inkveil
