#pragma once

// Private to the core: the image library's resources, sized from the machine.

#include <QString>
#include <cstdint>

namespace inkveil {

// The machine's memory as the program takes it: INKVEIL_MACHINE_MEMORY when set ("8G",
// "512M", bytes; for tests and for a machine shared with other work), else the physical memory.
std::uint64_t MachineMemory();

// A memory size as INKVEIL_MACHINE_MEMORY gives it: a number with K, M, G or T (powers of
// 1024, "B" or "iB" after it allowed); 0 when it is not one.
std::uint64_t ParseMemorySize(const QString& text);

// The bytes the pages of a document may hold in memory on a machine of that memory: half of
// it, less what the rest of the program holds beside the pages (a quarter of the half, at
// most 1 GB).
std::uint64_t PageMemoryBudget(std::uint64_t machine);

// Sets the image library's memory limit to PageMemoryBudget(MachineMemory()), so that a large
// document spills to the pixel cache's disk files in the private folder, never mapped into
// memory, before the machine runs out of memory.
void SizeResourcesFromMachine();

// Refuses (the program's error, naming the file) pages that need more bytes than the
// memory and the free disk space of the pixel cache can still hold together.
void CheckRoomForPages(const QString& fileName, double bytes);

} // namespace inkveil
