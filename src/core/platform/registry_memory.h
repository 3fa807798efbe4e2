#pragma once

#include "registry.h"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace inkveil {

// A value as the registry holds it: text (REG_SZ) or a 32-bit number (REG_DWORD).
using TRegistryData = std::variant<std::wstring, std::uint32_t>;

// One write as the registry received it: root, key path as opened, value name, data.
struct TRegistryWrite {
    TRegistry::Root root;
    std::wstring key;
    std::wstring name;
    TRegistryData data;

    bool operator==(const TRegistryWrite&) const = default;
};

// A registry in memory, for tests. Like the Windows registry, key paths and value
// names compare without regard to ASCII case, a trailing back slash on a key path is
// ignored, and a key exists when it or any key below it was made. The root starts at
// CurrentUser and the access at KEY_ALL_ACCESS; a write needs KEY_SET_VALUE (0x0002)
// in the access the key was opened with. Every successful write is recorded in order.
class TMemoryRegistry final : public TRegistry {
public:
    // Makes the key (and so its parents) exist under root.
    void AddKey(Root root, const std::wstring& key);
    // The key can be neither opened nor created: KeyExists answers false for it and
    // OpenKey fails, whether or not it exists.
    void DenyOpen(Root root, const std::wstring& key);
    // Every later write of a value with this name throws std::runtime_error naming it.
    void FailWrite(const std::wstring& name);

    // Every successful write since creation, in order.
    const std::vector<TRegistryWrite>& Writes() const { return FWrites; }
    // The value stored under root\key, if any.
    std::optional<TRegistryData> Value(Root root, const std::wstring& key,
                                       const std::wstring& name) const;
    // The number of values stored under root\key.
    std::size_t ValueCount(Root root, const std::wstring& key) const;
    bool IsKeyOpen() const { return FOpen.has_value(); }
    std::uint32_t Access() const { return FAccess; }

    void SetRootKey(Root root) override;
    bool KeyExists(const std::wstring& key) override;
    void SetAccess(std::uint32_t access) override;
    bool OpenKey(const std::wstring& key, bool canCreate) override;
    void WriteString(const std::wstring& name, const std::wstring& value) override;
    void WriteInteger(const std::wstring& name, std::uint32_t value) override;
    void CloseKey() override;

private:
    using KeyId = std::pair<Root, std::wstring>; // root and normalised path

    struct OpenedKey {
        KeyId id;
        std::wstring path; // as passed to OpenKey
        std::uint32_t access;
    };

    bool Exists(const KeyId& id) const;
    void Write(const std::wstring& name, TRegistryData data);

    Root FRoot = Root::CurrentUser;
    std::uint32_t FAccess = 0xF003F; // KEY_ALL_ACCESS
    std::set<KeyId> FKeys;
    std::set<KeyId> FDenied;
    std::set<std::wstring> FFailingNames;                           // normalised
    std::map<KeyId, std::map<std::wstring, TRegistryData>> FValues; // by normalised name
    std::optional<OpenedKey> FOpen;
    std::vector<TRegistryWrite> FWrites;
};

} // namespace inkveil
