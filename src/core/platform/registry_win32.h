#pragma once

#include "registry.h"

// The handle type of <windows.h>, declared here so that users need not include it.
struct HKEY__;

namespace inkveil {

// The Windows registry through the Win32 API. One key at most is open at a time; it is
// closed by CloseKey, by the next OpenKey or SetRootKey, and at destruction.
class TWin32Registry final : public TRegistry {
public:
    TWin32Registry() = default;
    ~TWin32Registry() override;
    TWin32Registry(const TWin32Registry&) = delete;
    TWin32Registry& operator=(const TWin32Registry&) = delete;

    void SetRootKey(Root root) override;
    bool KeyExists(const std::wstring& key) override;
    void SetAccess(std::uint32_t access) override;
    bool OpenKey(const std::wstring& key, bool canCreate) override;
    void WriteString(const std::wstring& name, const std::wstring& value) override;
    void WriteInteger(const std::wstring& name, std::uint32_t value) override;
    void CloseKey() override;

private:
    void SetValue(const std::wstring& name, unsigned long type, const void* data,
                  unsigned long size);

    Root FRoot = Root::CurrentUser;
    std::uint32_t FAccess = 0xF003F; // KEY_ALL_ACCESS
    HKEY__* FKey = nullptr;
};

} // namespace inkveil
