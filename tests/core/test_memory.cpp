// The pages' memory budget: half the machine (or of what the program is told it has), and the
// pages past it kept in files of the private folder, never mapped into memory, with the very
// pixels they would have in memory.

#include "fixtures.h"
#include "magic.h"
#include "resources.h"
#include "workfolder.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t MiB = std::uint64_t(1) << 20;
constexpr std::uint64_t GiB = std::uint64_t(1) << 30;

TEST(MemoryBudget, SizesAreReadAsTheyAreWritten) {
    struct Case {
        const char* text;
        std::uint64_t bytes;
    };
    for (const Case& c : {Case{"8G", 8 * GiB}, Case{"8GB", 8 * GiB}, Case{"8GiB", 8 * GiB},
                          Case{" 512m ", 512 * MiB}, Case{"1.5G", 3 * GiB / 2}, Case{"4096", 4096},
                          Case{"2T", 2048 * GiB}, Case{"64K", 64 * 1024},
                          // Not a size: the machine's own memory is taken instead.
                          Case{"", 0}, Case{"lots", 0}, Case{"-8G", 0}, Case{"8 G B", 0},
                          Case{"0", 0}, Case{"8X", 0}, Case{"99999999999T", 0}}) {
        EXPECT_EQ(inkveil::ParseMemorySize(QString::fromLatin1(c.text)), c.bytes) << c.text;
    }
}

TEST(MemoryBudget, PagesTakeHalfTheMachineLessWhatTheRestOfTheProgramHolds) {
    struct Case {
        std::uint64_t machine;
        std::uint64_t pages;
    };
    for (const Case& c : {Case{24 * GiB, 11 * GiB}, Case{8 * GiB, 3 * GiB},
                          Case{4 * GiB, 3 * GiB / 2}, Case{512 * MiB, 192 * MiB}}) {
        EXPECT_EQ(inkveil::PageMemoryBudget(c.machine), c.pages) << c.machine;
    }
}

// Files of the image library's pixel cache in the private folder.
int CacheFiles() {
    return int(QDir(inkveil::WorkFolder())
                   .entryList({QStringLiteral("magick-*")}, QDir::Files | QDir::Hidden)
                   .size());
}

// Pages past the budget live in files: they show, burn and save as pages in memory do, and
// their files go with them.
TEST(MemoryBudget, PagesPastTheBudgetAreTheSamePagesInFiles) {
    const auto read = [](inkveil::TMyMagic& doc) {
        doc.AddFile(fixtures::DataFile("pages3.pdf"));
        doc.AddFile(fixtures::DataFile("photo.jpg"));
        // A stroke across the last page, and one across the first.
        const inkveil::PointInfo line[] = {{10, 10}, {300, 200}};
        doc.DrawStroke(doc.GetPageCount() - 1, 0x2040ff, 25, 2, line);
        doc.DrawStroke(0, 0x000000, 40, 2, line);
    };
    inkveil::TMyMagic inMemory;
    read(inMemory);
    const int filesBefore = CacheFiles();

    // Told the machine has 32 MB: 12 MB for pages, less than one A4 page at 150 dpi.
    qputenv("INKVEIL_MACHINE_MEMORY", "32M");
    inkveil::SizeResourcesFromMachine();
    {
        inkveil::TMyMagic inFiles;
        read(inFiles);
        EXPECT_GE(CacheFiles() - filesBefore, inFiles.GetPageCount() - 1);
        ASSERT_EQ(inFiles.GetPageCount(), inMemory.GetPageCount());
        for (int k = 0; k < inMemory.GetPageCount(); ++k) {
            const QRect whole(QPoint(0, 0), inMemory.GetPageSize(k));
            EXPECT_EQ(inFiles.GetPixels(k, whole), inMemory.GetPixels(k, whole)) << "page " << k;
        }
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
        inFiles.SaveToFile(saved);
        EXPECT_EQ(inFiles.GetVerifiedPages(), inMemory.GetPageCount());
    }
    EXPECT_EQ(CacheFiles(), filesBefore);
    qunsetenv("INKVEIL_MACHINE_MEMORY");
    inkveil::SizeResourcesFromMachine();
}

} // namespace
