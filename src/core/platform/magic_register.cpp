/*
 * Registers the bundled ImageMagick and Ghostscript for the current user when the machine has no
 * registration of its own. RegisterComponents makes both existence tests under LocalMachine first,
 * then moves the root to CurrentUser and sets write access before any key is opened, since OpenKey
 * uses the access set earlier. Each Register function opens or creates one key, skips it quietly
 * when that fails, and writes its values under a TOpenKey guard, so the key is closed even when a
 * write throws.
 */
#include "magic_register.h"

#include "registry.h"

namespace inkveil {

namespace {

constexpr wchar_t kImageMagickCurrent[] = L"SOFTWARE\\ImageMagick\\Current";
constexpr wchar_t kImageMagickVersioned[] = L"SOFTWARE\\ImageMagick\\6.8.8\\Q:16";
// The machine-wide test is made on this text, trailing back slash included.
constexpr wchar_t kGhostscriptPrefix[] = L"SOFTWARE\\GPL Ghostscript\\";

// Closes the open key however the writes end, so that a failed write leaves no key open.
class TOpenKey {
public:
    explicit TOpenKey(TRegistry& registry) : FRegistry(registry) {}
    ~TOpenKey() { FRegistry.CloseKey(); }
    TOpenKey(const TOpenKey&) = delete;
    TOpenKey& operator=(const TOpenKey&) = delete;

private:
    TRegistry& FRegistry;
};

} // namespace

void RegisterComponents(TRegistry& registry, const std::wstring& folder) {
    registry.SetRootKey(TRegistry::Root::LocalMachine);
    const bool needImageMagick = !registry.KeyExists(kImageMagickCurrent);
    // The test is on the vendor key, not on a version key below it, so any existing key of that
    // name under LocalMachine is enough to skip Ghostscript.
    const bool needGhostscript = !registry.KeyExists(kGhostscriptPrefix);

    registry.SetRootKey(TRegistry::Root::CurrentUser);
    registry.SetAccess(KEY_WRITE_ACCESS);
    if (needImageMagick) {
        RegisterImageMagick(registry, kImageMagickCurrent, folder);
        // The same eight values are written twice, once under the Current key and once under the
        // versioned key.
        RegisterImageMagick(registry, kImageMagickVersioned, folder);
    }
    if (needGhostscript)
        RegisterGhostscript(registry, kGhostscriptPrefix, folder);
}

void RegisterImageMagick(TRegistry& registry, const std::wstring& key, const std::wstring& folder) {
    if (!registry.OpenKey(key, true))
        return;
    // The guard is made only after a successful open, so CloseKey runs just for a key this call
    // opened.
    TOpenKey open(registry);
    registry.WriteString(L"BinPath", folder);
    // folder must end with a separator: "C:\App\" gives "C:\App\modules\coders".
    registry.WriteString(L"CoderModulesPath", folder + L"modules\\coders");
    registry.WriteString(L"ConfigurePath", folder);
    registry.WriteString(L"FilterModulesPath", folder + L"modules\\filters");
    registry.WriteString(L"LibPath", folder);
    registry.WriteInteger(L"QuantumDepth", 16);
    registry.WriteString(L"Version", L"6.8.8");
    registry.WriteString(L"Inkveil", folder);
}

void RegisterGhostscript(TRegistry& registry, const std::wstring& keyPrefix,
                         const std::wstring& folder) {
    if (!registry.OpenKey(keyPrefix + L"9.10", true))
        return;
    TOpenKey open(registry);
    const std::wstring gs = folder + L"gs\\gs9.10\\";
    // With folder "C:\App\" this is
    // "C:\App\gs\gs9.10\bin;C:\App\gs\gs9.10\lib;C:\App\gs\gs9.10\fonts".
    const std::wstring searchPath = gs + L"bin;" + gs + L"lib;" + gs + L"fonts";
    registry.WriteString(L"GS_DLL", gs + L"bin\\gsdll32.dll");
    registry.WriteString(L"GS_LIB", searchPath);
    registry.WriteString(L"Inkveil", folder);
}

} // namespace inkveil
