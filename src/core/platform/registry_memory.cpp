/*
 * Keeps test keys as a set of root and normalised path pairs, and values in a map by the same pair
 * and then by lowered name. OpenKey and SetRootKey both close the open key first. OpenKey takes
 * the access current at that moment, so a later SetAccess does not change a key already open.
 * Every write goes through Write, which throws before storing anything unless a key is open, its
 * access has the set-value bit and the name is not marked to fail.
 */
#include "registry_memory.h"

#include <stdexcept>
#include <string>

namespace inkveil {

namespace {

constexpr std::uint32_t KEY_SET_VALUE_RIGHT = 0x0002;

// Only A to Z are lowered, so names differing only in the case of non-ASCII letters stay distinct.
std::wstring Lowered(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// Key paths compare like the registry's: without case, a trailing separator ignored.
std::wstring NormalisedKey(const std::wstring& key) {
    std::wstring result = Lowered(key);
    // Only one trailing separator is dropped: "A\B\\" becomes "a\b\".
    if (!result.empty() && result.back() == L'\\')
        result.pop_back();
    return result;
}

// Value names only reach error messages; they are ASCII in practice, anything else
// is encoded as UTF-8 (surrogate pairs where wchar_t is 16 bits).
std::string Utf8(const std::wstring& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // The mask keeps the unit positive where wchar_t is signed. A high surrogate followed
            // by a low one is joined: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. A surrogate without a partner is encoded alone.
            c &= 0xFFFF;
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
                const char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low < 0xE000) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (c < 0x800) {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (c >> 18));
            result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

} // namespace

void TMemoryRegistry::AddKey(Root root, const std::wstring& key) {
    // Only the key itself is stored; its parents count as existing through the prefix search in
    // Exists.
    FKeys.insert({root, NormalisedKey(key)});
}

void TMemoryRegistry::DenyOpen(Root root, const std::wstring& key) {
    FDenied.insert({root, NormalisedKey(key)});
}

void TMemoryRegistry::FailWrite(const std::wstring& name) {
    FFailingNames.insert(Lowered(name));
}

std::optional<TRegistryData> TMemoryRegistry::Value(Root root, const std::wstring& key,
                                                    const std::wstring& name) const {
    const auto values = FValues.find({root, NormalisedKey(key)});
    if (values == FValues.end())
        return std::nullopt;
    const auto value = values->second.find(Lowered(name));
    if (value == values->second.end())
        return std::nullopt;
    return value->second;
}

std::size_t TMemoryRegistry::ValueCount(Root root, const std::wstring& key) const {
    const auto values = FValues.find({root, NormalisedKey(key)});
    return values == FValues.end() ? 0 : values->second.size();
}

void TMemoryRegistry::SetRootKey(Root root) {
    CloseKey();
    FRoot = root;
}

bool TMemoryRegistry::KeyExists(const std::wstring& key) {
    const KeyId id{FRoot, NormalisedKey(key)};
    // The denial is checked first, so a denied key reads as missing even after AddKey.
    return !FDenied.contains(id) && Exists(id);
}

void TMemoryRegistry::SetAccess(std::uint32_t access) {
    FAccess = access;
}

bool TMemoryRegistry::OpenKey(const std::wstring& key, bool canCreate) {
    CloseKey();
    const KeyId id{FRoot, NormalisedKey(key)};
    if (FDenied.contains(id))
        return false;
    if (!Exists(id)) {
        if (!canCreate)
            return false;
        FKeys.insert(id);
    }
    FOpen = OpenedKey{id, key, FAccess};
    return true;
}

void TMemoryRegistry::WriteString(const std::wstring& name, const std::wstring& value) {
    Write(name, value);
}

void TMemoryRegistry::WriteInteger(const std::wstring& name, std::uint32_t value) {
    Write(name, value);
}

void TMemoryRegistry::CloseKey() {
    FOpen.reset();
}

bool TMemoryRegistry::Exists(const KeyId& id) const {
    if (FKeys.contains(id))
        return true;
    // Keys below id start with its path and a separator; the set is ordered, so the
    // first of them, if any, is the first key not less than that prefix.
    const KeyId below{id.first, id.second + L'\\'};
    // The set orders by root, then by path. For "a\b" the prefix is "a\b\", and lower_bound lands
    // on "a\b\c" when it exists. A sibling such as "a\bc" sorts after the prefix and fails
    // starts_with, and a key under another root fails the root test.
    const auto next = FKeys.lower_bound(below);
    return next != FKeys.end() && next->first == id.first && next->second.starts_with(below.second);
}

void TMemoryRegistry::Write(const std::wstring& name, TRegistryData data) {
    const auto fail = [&name](const char* reason) {
        throw std::runtime_error("Failed to set data for value \"" + Utf8(name) + "\": " + reason);
    };
    if (!FOpen)
        fail("no key is open");
    // KEY_WRITE_ACCESS (0x20006) has this bit, so a key opened with it can be written.
    if ((FOpen->access & KEY_SET_VALUE_RIGHT) == 0)
        fail("access denied");
    if (FFailingNames.contains(Lowered(name)))
        fail("write refused");
    // A second write of the same name replaces the stored value, while the log keeps both writes.
    FValues[FOpen->id][Lowered(name)] = data;
    // The log keeps the name as given and the path as opened, unlike the normalised keys of the
    // store.
    FWrites.push_back({FOpen->id.first, FOpen->path, name, std::move(data)});
}

} // namespace inkveil
