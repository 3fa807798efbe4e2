#pragma once

#include <QString>
#include <cstdint>

namespace inkveil {

// The registry operations the start-up needs, after the Windows registry class:
// a root key, an existence test, access rights for opening, open-or-create, two
// kinds of value, close. Backends: TMemoryRegistry (tests), TWin32Registry (Windows).
class TRegistry {
public:
    enum class Root { LocalMachine, CurrentUser };

    virtual ~TRegistry() = default;
    virtual void SetRootKey(Root root) = 0;
    // Opens the key read-only and closes it again; a key that cannot be opened counts as missing.
    virtual bool KeyExists(const QString& key) = 0;
    // Access rights used by later OpenKey calls (KEY_WRITE is 0x20006).
    virtual void SetAccess(std::uint32_t access) = 0;
    // Opens the key under the root key, creating it when canCreate; true when it is open.
    virtual bool OpenKey(const QString& key, bool canCreate) = 0;
    // Write into the open key; throw std::runtime_error naming the value on failure.
    virtual void WriteString(const QString& name, const QString& value) = 0;
    virtual void WriteInteger(const QString& name, std::uint32_t value) = 0;
    virtual void CloseKey() = 0;
};

constexpr std::uint32_t KEY_WRITE_ACCESS = 0x20006;

} // namespace inkveil
