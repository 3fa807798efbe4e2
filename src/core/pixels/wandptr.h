#pragma once

// Private to the core's .cpp files: owning handles for the image library's objects. No
// Destroy... call is written anywhere else.

#include "errors.h"

#include <clocale>
#include <memory>
#include <string>
#include <wand/MagickWand.h>
#ifndef _WIN32
#include <locale.h>
#endif

namespace inkveil {

template <auto Destroy> struct Deleter {
    template <class T> void operator()(T* p) const noexcept { Destroy(p); }
};
using MagickWandPtr = std::unique_ptr<MagickWand, Deleter<&DestroyMagickWand>>;
using DrawingWandPtr = std::unique_ptr<DrawingWand, Deleter<&DestroyDrawingWand>>;
using PixelWandPtr = std::unique_ptr<PixelWand, Deleter<&DestroyPixelWand>>;
using MagickTextPtr = std::unique_ptr<char, Deleter<&MagickRelinquishMemory>>;
using MagickBlobPtr = std::unique_ptr<unsigned char, Deleter<&MagickRelinquishMemory>>;
using MagickMetricsPtr = std::unique_ptr<double, Deleter<&MagickRelinquishMemory>>;
using ExceptionInfoPtr = std::unique_ptr<ExceptionInfo, Deleter<&DestroyExceptionInfo>>;
using CacheViewPtr = std::unique_ptr<CacheView, Deleter<&DestroyCacheView>>;
using ImagePtr = std::unique_ptr<Image, Deleter<&DestroyImage>>;
using ImageInfoPtr = std::unique_ptr<ImageInfo, Deleter<&DestroyImageInfo>>;

// An image list declared by its tag (headers that do not see the library) as the library's
// own type.
inline MagickWand* Wand(_MagickWand* wand) {
    return reinterpret_cast<MagickWand*>(wand);
}

// The description the library recorded on a wand (a general text when none).
std::string WandErrorText(MagickWand* wand);

// The reason an exception record holds, or the fallback when it holds none.
inline std::string ReasonOf(const ExceptionInfo* exception, const char* fallback) {
    if (exception && exception->reason && *exception->reason) {
        std::string text = exception->reason;
        if (exception->description && *exception->description)
            text += std::string(" (") + exception->description + ')';
        return LibraryWords(text);
    }
    return fallback;
}

// While it lives, the calling thread formats and reads numbers in the C locale. The image
// library writes and parses numbers as text in places (its drawing commands among them)
// with the C library's locale, which the toolkit sets from the user's environment: under
// a decimal comma a polyline's coordinates would be read wrongly.
class TCNumbers {
public:
#ifndef _WIN32
    TCNumbers() : FSaved(uselocale(CLocale())) {}
    ~TCNumbers() {
        uselocale(FSaved);
    }
#else
    TCNumbers() = default;
#endif
    TCNumbers(const TCNumbers&) = delete;
    TCNumbers& operator=(const TCNumbers&) = delete;

private:
#ifndef _WIN32
    static locale_t CLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return c;
    }
    locale_t FSaved;
#endif
};

} // namespace inkveil
