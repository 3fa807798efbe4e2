#pragma once

// The registration steps of start-up, written against the registry interface and free
// of Qt, so that they build wherever the Windows backend does.

#include <string>

namespace inkveil {

class TRegistry;

// Writes per-user ImageMagick and Ghostscript values where the machine has none of its
// own: tests HKEY_LOCAL_MACHINE, then writes under HKEY_CURRENT_USER with KEY_WRITE access.
// folder is the program folder with its trailing separator. Throws what a write throws.
void RegisterComponents(TRegistry& registry, const std::wstring& folder);

// Opens (creating) key under the current root and writes the eight ImageMagick values;
// a key that cannot be opened is skipped without error. Throws what a write throws.
void RegisterImageMagick(TRegistry& registry, const std::wstring& key, const std::wstring& folder);

// The same for Ghostscript 9.10 under keyPrefix followed by "9.10": GS_DLL, GS_LIB and
// the program's own value.
void RegisterGhostscript(TRegistry& registry, const std::wstring& keyPrefix,
                         const std::wstring& folder);

} // namespace inkveil
