#pragma once

// Private to the core's .cpp files: owning handles for the image library's objects.

#include <memory>
#include <wand/MagickWand.h>

namespace inkveil {

template <auto Destroy> struct Deleter {
    template <class T> void operator()(T* p) const noexcept { Destroy(p); }
};
using MagickWandPtr = std::unique_ptr<MagickWand, Deleter<&DestroyMagickWand>>;
using DrawingWandPtr = std::unique_ptr<DrawingWand, Deleter<&DestroyDrawingWand>>;
using PixelWandPtr = std::unique_ptr<PixelWand, Deleter<&DestroyPixelWand>>;
using MagickTextPtr = std::unique_ptr<char, Deleter<&MagickRelinquishMemory>>;

// The description the library recorded on a wand (empty when none).
std::string WandErrorText(MagickWand* wand);

} // namespace inkveil
