#pragma once

// Private to the core: the image library's resources, sized from the machine.

#include <QString>
#include <cstdint>

namespace inkveil {

// Sets the image library's memory limit from the physical memory (at most half of it, and
// no more than the program's policy allows), so that a large document spills to the pixel
// cache's disk files in the private folder before the machine runs out of memory.
void SizeResourcesFromMachine();

// Refuses (the program's error, naming the file) pages that need more bytes than the
// memory and the free disk space of the pixel cache can still hold together.
void CheckRoomForPages(const QString& fileName, double bytes);

} // namespace inkveil
