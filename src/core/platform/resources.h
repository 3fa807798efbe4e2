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

// Sets the page store's budget and the image library's memory limit to
// PageMemoryBudget(MachineMemory()), so that a large document is packed, and spills to files of
// the private folder, before the machine runs out of memory.
void SizeResourcesFromMachine();

// The bytes the page store keeps pages in memory within before it packs them; 0 (before it
// is set) packs nothing.
void SetPageStoreBudget(std::uint64_t bytes);
std::uint64_t PageStoreBudget();

} // namespace inkveil
