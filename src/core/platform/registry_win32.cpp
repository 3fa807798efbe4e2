/*
 * Puts the registry interface onto Win32 calls. SetRootKey picks the hive, and OpenKey opens or
 * creates one key under it with the rights set by SetAccess. WriteString and WriteInteger store
 * values in that key through SetValue, which throws with the system's own message on failure. The
 * only state is the root, the access mask and one open handle. SetRootKey, OpenKey and the
 * destructor each close that handle first, so moving to a new root or key never keeps the old one
 * open. KeyExists uses a handle of its own and leaves the open key alone.
 */
#include "registry_win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <stdexcept>
#include <string>

namespace inkveil {

namespace {

// Any root other than LocalMachine maps to the current user's hive.
HKEY RootHandle(TRegistry::Root root) {
    return root == TRegistry::Root::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int wide = static_cast<int>(text.size());
    // A first call with no buffer only measures the UTF-8 bytes needed; since the length is given
    // explicitly, no terminating null is counted or written.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, result.data(), size, nullptr, nullptr);
    return result;
}

// The system's own words for an error code, without the line break it ends with.
std::string SystemMessage(LSTATUS code) {
    wchar_t* buffer = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its pointer
    // through the address passed, hence the cast; LocalFree releases it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    // An unknown code, or a failed lookup, falls back to the decimal code itself.
    if (text.empty())
        return "error " + std::to_string(code);
    return Utf8(text);
}

} // namespace

TWin32Registry::~TWin32Registry() {
    CloseKey();
}

void TWin32Registry::SetRootKey(Root root) {
    CloseKey();
    // The new root takes effect at the next OpenKey or KeyExists.
    FRoot = root;
}

bool TWin32Registry::KeyExists(const std::wstring& key) {
    HKEY handle = nullptr;
    // Opened with KEY_READ whatever SetAccess set, so a key that can be read but not written still
    // counts as existing.
    if (RegOpenKeyExW(RootHandle(FRoot), key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

void TWin32Registry::SetAccess(std::uint32_t access) {
    FAccess = access;
}

bool TWin32Registry::OpenKey(const std::wstring& key, bool canCreate) {
    // Closing first means a failed open leaves no key open, so later writes fail instead of going
    // into the previous key.
    CloseKey();
    HKEY handle = nullptr;
    // RegCreateKeyExW opens an existing key or creates the missing path; either call fails unless
    // FAccess is granted.
    const LSTATUS status =
        canCreate ? RegCreateKeyExW(RootHandle(FRoot), key.c_str(), 0, nullptr,
                                    REG_OPTION_NON_VOLATILE, FAccess, nullptr, &handle, nullptr)
                  : RegOpenKeyExW(RootHandle(FRoot), key.c_str(), 0, FAccess, &handle);
    if (status != ERROR_SUCCESS)
        return false;
    FKey = handle;
    return true;
}

void TWin32Registry::WriteString(const std::wstring& name, const std::wstring& value) {
    // REG_SZ data is counted in bytes and includes the terminating null.
    SetValue(name, REG_SZ, value.c_str(),
             static_cast<unsigned long>((value.size() + 1) * sizeof(wchar_t)));
}

void TWin32Registry::WriteInteger(const std::wstring& name, std::uint32_t value) {
    // Stored as REG_DWORD, four bytes.
    const DWORD data = value;
    SetValue(name, REG_DWORD, &data, sizeof data);
}

void TWin32Registry::CloseKey() {
    // Closing with no key open does nothing, so the destructor may follow an explicit CloseKey.
    if (FKey == nullptr)
        return;
    RegCloseKey(FKey);
    FKey = nullptr;
}

void TWin32Registry::SetValue(const std::wstring& name, unsigned long type, const void* data,
                              unsigned long size) {
    // Writing with no open key takes the same throwing path as a failed write, with
    // ERROR_INVALID_HANDLE as the status.
    const LSTATUS status = FKey == nullptr ? ERROR_INVALID_HANDLE
                                           : RegSetValueExW(FKey, name.c_str(), 0, type,
                                                            static_cast<const BYTE*>(data), size);
    if (status != ERROR_SUCCESS)
        throw std::runtime_error("Failed to set data for value \"" + Utf8(name) +
                                 "\": " + SystemMessage(status));
}

} // namespace inkveil
