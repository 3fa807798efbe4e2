#pragma once

// Private to the core's .cpp files: a TIFF of many pages put together from TIFFs of one page.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace inkveil {

// Joins TIFFs of one page each, as the image library writes them, into one TIFF of all the
// pages, written front to back a page at a time: each page's directory first, then the values
// it points to, then its strips. Every tag of a page is kept as its writer wrote it, but for
// the two a writer of all the pages at once sets otherwise: the kind of the image (a page of
// a document) and the page's number and the count of pages.
class TTiffPages {
public:
    using TSink = std::function<void(const char* data, std::size_t size)>;

    // The file's bytes go to the sink in file order; it throws when they cannot be written.
    TTiffPages(int pageCount, TSink sink);

    // Appends the next page from a TIFF holding that page alone. Throws the program's error
    // when the TIFF is damaged, holds more than one page, is a BigTIFF, points at data this
    // cannot carry over (a sub-directory, tables of another kind), or would take the file
    // past the 4 GB a TIFF can address.
    void Append(const char* tiff, std::size_t size);

    // The pages appended so far.
    int Pages() const { return FPagesWritten; }

private:
    TSink FSink;
    int FPageCount;
    int FPagesWritten = 0;
    bool FLittleEndian = true;
    std::uint64_t FOffset = 0;
};

} // namespace inkveil
