#pragma once

// Free of Qt on purpose: the Windows backend and the registration steps are also
// compile-checked with a cross compiler that has no Qt. Texts are wide strings, the
// registry's own character type on Windows (QString::toStdWString converts).

#include <cstdint>
#include <string>

namespace inkveil {

// The registry operations the start-up needs, after the Windows registry class:
// a root key, an existence test, access rights for opening, open-or-create, two
// kinds of value, close. Backends: TMemoryRegistry (tests), TWin32Registry (Windows).
// Key paths are relative to the root key, their parts separated by back slashes.
class TRegistry {
public:
    enum class Root { LocalMachine, CurrentUser };

    virtual ~TRegistry() = default;
    // Later calls work under this root key; closes an open key.
    virtual void SetRootKey(Root root) = 0;
    // Opens the key read-only and closes it again; a key that cannot be opened counts as missing.
    virtual bool KeyExists(const std::wstring& key) = 0;
    // Access rights used by later OpenKey calls (KEY_WRITE is 0x20006).
    virtual void SetAccess(std::uint32_t access) = 0;
    // Opens the key under the root key, creating it when canCreate; true when it is open.
    // Closes the key that was open before.
    virtual bool OpenKey(const std::wstring& key, bool canCreate) = 0;
    // Write into the open key (text as REG_SZ, number as REG_DWORD); throw
    // std::runtime_error naming the value on failure.
    virtual void WriteString(const std::wstring& name, const std::wstring& value) = 0;
    virtual void WriteInteger(const std::wstring& name, std::uint32_t value) = 0;
    // Closes the open key, if any; never throws.
    virtual void CloseKey() = 0;
};

constexpr std::uint32_t KEY_WRITE_ACCESS = 0x20006;

} // namespace inkveil
