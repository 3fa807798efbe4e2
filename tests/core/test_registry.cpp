/*
 * Tests that registration writes per-user ImageMagick and Ghostscript values into an in-memory
 * registry only where the machine-wide key is missing or unreadable, in a fixed order, naming the
 * folder it started from. A parameterised suite seeds TMemoryRegistry with existing and denied
 * keys, calls RegisterComponents and compares the whole recorded write list; it also requires that
 * no key is left open. Separate tests cover the access mask used for writing, a second start from
 * another folder, a failed write, and the memory backend's key rules that the other tests rely on.
 */
#include "magic_register.h"
#include "registry_memory.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace inkveil {

// Readable failure output for recorded writes.
void PrintTo(const TRegistryWrite& write, std::ostream* os) {
    // Each wide character is cast to a single char, so only ASCII keys, names and values print as
    // written.
    const auto narrow = [](const std::wstring& text) {
        return std::string(text.begin(), text.end());
    };
    *os << (write.root == TRegistry::Root::LocalMachine ? "HKLM\\" : "HKCU\\") << narrow(write.key)
        << " " << narrow(write.name) << " = ";
    // Data that is not a string is printed as the 32-bit number alternative of the variant.
    if (const auto* text = std::get_if<std::wstring>(&write.data))
        *os << "REG_SZ \"" << narrow(*text) << "\"";
    else
        *os << "REG_DWORD " << std::get<std::uint32_t>(write.data);
}

namespace {

using Root = TRegistry::Root;
using Writes = std::vector<TRegistryWrite>;

// Short aliases keep the case table below readable.
constexpr Root HKLM = Root::LocalMachine;
constexpr Root HKCU = Root::CurrentUser;

// The folder ends in a backslash, and the expected paths append "modules\\coders" or "gs\\..."
// directly after it, so registration adds no separator of its own.
const std::wstring kFolder = L"C:\\Tools\\Prog\\";

// What a start from C:\Tools\Prog\ writes into one of ImageMagick's two per-user keys: the
// current and the versioned key take the same values.
Writes ImageMagickWrites(const std::wstring& key) {
    // Each ImageMagick key gets eight values in this order; with the three Ghostscript values this
    // gives 8 + 8 + 3 = 19 writes for a full start. The comparison is order-sensitive, so
    // reordering these changes what passes.
    return {
        {HKCU, key, L"BinPath", L"C:\\Tools\\Prog\\"},
        {HKCU, key, L"CoderModulesPath", L"C:\\Tools\\Prog\\modules\\coders"},
        {HKCU, key, L"ConfigurePath", L"C:\\Tools\\Prog\\"},
        {HKCU, key, L"FilterModulesPath", L"C:\\Tools\\Prog\\modules\\filters"},
        {HKCU, key, L"LibPath", L"C:\\Tools\\Prog\\"},
        {HKCU, key, L"QuantumDepth", 16u},
        {HKCU, key, L"Version", L"6.8.8"},
        {HKCU, key, L"Inkveil", L"C:\\Tools\\Prog\\"},
    };
}

// What a start from C:\Tools\Prog\ writes into each of the three per-user keys.
const Writes kImageMagickCurrent = ImageMagickWrites(L"SOFTWARE\\ImageMagick\\Current");
// The versioned key's path carries the same version and quantum depth that are written as the
// Version and QuantumDepth values.
const Writes kImageMagickVersioned = ImageMagickWrites(L"SOFTWARE\\ImageMagick\\6.8.8\\Q:16");

// GS_LIB joins the bin, lib and fonts folders under the start folder with semicolons and no
// trailing separator.
const Writes kGhostscript = {
    {HKCU, L"SOFTWARE\\GPL Ghostscript\\9.10", L"GS_DLL",
     L"C:\\Tools\\Prog\\gs\\gs9.10\\bin\\gsdll32.dll"},
    {HKCU, L"SOFTWARE\\GPL Ghostscript\\9.10", L"GS_LIB",
     L"C:\\Tools\\Prog\\gs\\gs9.10\\bin;C:\\Tools\\Prog\\gs\\gs9.10\\lib;"
     L"C:\\Tools\\Prog\\gs\\gs9.10\\fonts"},
    {HKCU, L"SOFTWARE\\GPL Ghostscript\\9.10", L"Inkveil", L"C:\\Tools\\Prog\\"},
};

// Concatenates the lists in argument order, which is the order in which registration is expected
// to write them.
Writes Join(std::initializer_list<const Writes*> parts) {
    Writes all;
    for (const Writes* part : parts)
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

struct KeyMark {
    Root root;
    std::wstring key;
};

// One start scenario, named for the generated test.
struct RegistrationCase {
    const char* name;
    std::vector<KeyMark> existing; // keys present before the start
    std::vector<KeyMark> denied;   // keys that cannot be opened (or created)
    Writes expected;               // every write of the start, in order
};

// Lets gtest print a case by its name alone in failure messages.
void PrintTo(const RegistrationCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistryRegistration : public ::testing::TestWithParam<RegistrationCase> {};

TEST_P(RegistryRegistration, WritesExactlyTheMissingComponents) {
    const RegistrationCase& c = GetParam();
    // Existing keys are added before denials are applied, but the backend test below shows that
    // the order does not matter, because a denial also hides keys added later.
    TMemoryRegistry registry;
    for (const KeyMark& mark : c.existing)
        registry.AddKey(mark.root, mark.key);
    for (const KeyMark& mark : c.denied)
        registry.DenyOpen(mark.root, mark.key);

    RegisterComponents(registry, kFolder);

    // The comparison is exact: any extra, missing or reordered write fails. Keys must also be
    // closed when creating one of them fails.
    EXPECT_EQ(registry.Writes(), c.expected);
    EXPECT_FALSE(registry.IsKeyOpen());
}

const std::wstring kMachineImageMagick = L"SOFTWARE\\ImageMagick\\Current";
// The machine Ghostscript version differs from the per-user 9.10 key, so any installed version
// counts. In MachineGhostscriptUnreadable, denying only the parent "GPL Ghostscript" key is enough
// to treat Ghostscript as absent.
const std::wstring kMachineGhostscript = L"SOFTWARE\\GPL Ghostscript\\9.05";

INSTANTIATE_TEST_SUITE_P(
    Start, RegistryRegistration,
    ::testing::Values(
        RegistrationCase{"NoMachineKeys",
                         {},
                         {},
                         Join({&kImageMagickCurrent, &kImageMagickVersioned, &kGhostscript})},
        RegistrationCase{
            "BothMachineKeys", {{HKLM, kMachineImageMagick}, {HKLM, kMachineGhostscript}}, {}, {}},
        RegistrationCase{
            "OnlyImageMagickOnMachine", {{HKLM, kMachineImageMagick}}, {}, kGhostscript},
        RegistrationCase{"OnlyGhostscriptOnMachine",
                         {{HKLM, kMachineGhostscript}},
                         {},
                         Join({&kImageMagickCurrent, &kImageMagickVersioned})},
        // Only the Current key tells that ImageMagick is installed.
        RegistrationCase{
            "MachineImageMagickWithoutCurrent",
            {{HKLM, L"SOFTWARE\\ImageMagick\\6.8.8\\Q:16"}, {HKLM, kMachineGhostscript}},
            {},
            Join({&kImageMagickCurrent, &kImageMagickVersioned})},
        // Per-user values of an earlier start are no machine-wide installation.
        RegistrationCase{"PerUserKeysOnly",
                         {{HKCU, kMachineImageMagick}, {HKCU, kMachineGhostscript}},
                         {},
                         Join({&kImageMagickCurrent, &kImageMagickVersioned, &kGhostscript})},
        RegistrationCase{"MachineImageMagickUnreadable",
                         {{HKLM, kMachineImageMagick}, {HKLM, kMachineGhostscript}},
                         {{HKLM, kMachineImageMagick}},
                         Join({&kImageMagickCurrent, &kImageMagickVersioned})},
        RegistrationCase{"MachineGhostscriptUnreadable",
                         {{HKLM, kMachineImageMagick}, {HKLM, kMachineGhostscript}},
                         {{HKLM, L"SOFTWARE\\GPL Ghostscript"}},
                         kGhostscript},
        RegistrationCase{"UserImageMagickCurrentCannotBeCreated",
                         {},
                         {{HKCU, L"SOFTWARE\\ImageMagick\\Current"}},
                         Join({&kImageMagickVersioned, &kGhostscript})},
        RegistrationCase{"UserImageMagickVersionedCannotBeCreated",
                         {},
                         {{HKCU, L"SOFTWARE\\ImageMagick\\6.8.8\\Q:16"}},
                         Join({&kImageMagickCurrent, &kGhostscript})},
        RegistrationCase{"UserGhostscriptCannotBeCreated",
                         {},
                         {{HKCU, L"SOFTWARE\\GPL Ghostscript\\9.10"}},
                         Join({&kImageMagickCurrent, &kImageMagickVersioned})}),
    [](const ::testing::TestParamInfo<RegistrationCase>& info) { return info.param.name; });

TEST(RegistryRegistrationWrites, OpenPerUserKeysWithWriteAccess) {
    TMemoryRegistry registry;
    // The access mask is preset to read-only to show that registration sets its own mask before
    // opening keys.
    registry.SetAccess(0x20019); // KEY_READ: no value could be written with it
    RegisterComponents(registry, kFolder);
    EXPECT_EQ(registry.Access(), KEY_WRITE_ACCESS);
    // 19 is the full 8 + 8 + 3 write list of a start with no machine keys.
    EXPECT_EQ(registry.Writes().size(), 19u);
}

// The per-user values always name the folder of the latest start.
TEST(RegistryRegistrationWrites, SecondStartFromAnotherFolderRewritesEveryValue) {
    const std::wstring other = L"D:\\Apps\\Inkveil\\";
    TMemoryRegistry registry;
    RegisterComponents(registry, kFolder);
    // The first start's write count marks where the second start's writes begin in the shared log.
    const std::size_t firstStart = registry.Writes().size();

    RegisterComponents(registry, other);

    // The second start must write exactly what a fresh registry gets from the same folder, so
    // values left by the first start neither suppress writes nor change their order.
    const Writes secondStart(registry.Writes().begin() + static_cast<std::ptrdiff_t>(firstStart),
                             registry.Writes().end());
    TMemoryRegistry fresh;
    RegisterComponents(fresh, other);
    EXPECT_EQ(secondStart, fresh.Writes());

    for (const std::wstring key :
         {L"SOFTWARE\\ImageMagick\\Current", L"SOFTWARE\\ImageMagick\\6.8.8\\Q:16",
          L"SOFTWARE\\GPL Ghostscript\\9.10"}) {
        SCOPED_TRACE(std::string(key.begin(), key.end()));
        // Equal value counts mean no value from the first start survives beyond those rewritten,
        // and each remaining value must hold the latest start's data.
        ASSERT_EQ(registry.ValueCount(HKCU, key), fresh.ValueCount(HKCU, key));
        for (const TRegistryWrite& write : fresh.Writes()) {
            if (write.key == key) {
                EXPECT_EQ(registry.Value(HKCU, key, write.name), write.data);
            }
        }
    }
    // Spot checks that derived paths are rebuilt from the new folder rather than reused from the
    // old one.
    EXPECT_EQ(
        registry.Value(HKCU, L"SOFTWARE\\GPL Ghostscript\\9.10", L"GS_LIB"),
        TRegistryData(L"D:\\Apps\\Inkveil\\gs\\gs9.10\\bin;D:\\Apps\\Inkveil\\gs\\gs9.10\\lib;"
                      L"D:\\Apps\\Inkveil\\gs\\gs9.10\\fonts"));
    EXPECT_EQ(registry.Value(HKCU, L"SOFTWARE\\ImageMagick\\Current", L"CoderModulesPath"),
              TRegistryData(L"D:\\Apps\\Inkveil\\modules\\coders"));
}

// A failed write is not swallowed: it ends the registration with the value's name,
// writes nothing after it and leaves no key open.
TEST(RegistryRegistrationWrites, FailedWriteEndsRegistrationNamingTheValue) {
    TMemoryRegistry registry;
    // Makes the write of the value named GS_LIB fail.
    registry.FailWrite(L"GS_LIB");

    try {
        RegisterComponents(registry, kFolder);
        FAIL() << "the failed write was not reported";
    } catch (const std::runtime_error& error) {
        // The message must contain the value's name in double quotes.
        EXPECT_NE(std::string(error.what()).find("\"GS_LIB\""), std::string::npos) << error.what();
    }

    // The expected writes are the 16 ImageMagick values plus GS_DLL, which is written just before
    // GS_LIB. The failed GS_LIB write is not recorded, and the Ghostscript Inkveil value after it
    // is never attempted.
    Writes expected = Join({&kImageMagickCurrent, &kImageMagickVersioned});
    expected.push_back(kGhostscript.front());
    EXPECT_EQ(registry.Writes(), expected);
    EXPECT_FALSE(registry.IsKeyOpen());
}

// The memory backend stands in for the Windows registry in the tests above, so the
// registry's rules those tests lean on are checked here.
TEST(RegistryMemoryBackend, KeysFollowTheWindowsRegistryRules) {
    TMemoryRegistry registry;
    registry.AddKey(HKLM, L"SOFTWARE\\GPL Ghostscript\\9.05");
    registry.AddKey(HKLM, L"SOFTWARE\\GPL Ghostscript 2");
    registry.SetRootKey(HKLM);

    // Lookups ignore a trailing backslash and letter case, and a parent of an added key exists. A
    // partial name such as "SOFTWARE\\GPL" for "GPL Ghostscript" does not match.
    EXPECT_TRUE(registry.KeyExists(L"SOFTWARE\\GPL Ghostscript\\"));
    EXPECT_TRUE(registry.KeyExists(L"software\\gpl ghostscript"));
    EXPECT_TRUE(registry.KeyExists(L"SOFTWARE"));
    EXPECT_FALSE(registry.KeyExists(L"SOFTWARE\\GPL"));
    EXPECT_FALSE(registry.KeyExists(L"SOFTWARE\\GPL Ghostscript\\9.10"));

    // Keys added under the machine root are not visible under the user root.
    registry.SetRootKey(HKCU);
    EXPECT_FALSE(registry.KeyExists(L"SOFTWARE\\GPL Ghostscript"));
    // A failed open leaves no key open, and writing with no open key throws.
    EXPECT_FALSE(registry.OpenKey(L"SOFTWARE\\Missing", false));
    EXPECT_FALSE(registry.IsKeyOpen());
    EXPECT_THROW(registry.WriteString(L"Name", L"value"), std::runtime_error);

    // A denial applies even to a key added after it, and it blocks both finding and creating the
    // key.
    registry.DenyOpen(HKCU, L"SOFTWARE\\Locked");
    registry.AddKey(HKCU, L"SOFTWARE\\Locked");
    EXPECT_FALSE(registry.KeyExists(L"SOFTWARE\\Locked"));
    EXPECT_FALSE(registry.OpenKey(L"SOFTWARE\\Locked", true));

    // Opening with create succeeds under a read-only mask, but the write then throws and nothing
    // is recorded.
    registry.SetAccess(0x20019); // KEY_READ
    ASSERT_TRUE(registry.OpenKey(L"SOFTWARE\\Readable", true));
    EXPECT_THROW(registry.WriteInteger(L"Name", 1), std::runtime_error);
    EXPECT_TRUE(registry.Writes().empty());
}

} // namespace

} // namespace inkveil
