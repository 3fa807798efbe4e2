// The pages' memory budget: half the machine (or of what the program is told it has), and the
// pages past it packed in memory and, past it still, in files of the private folder, with the
// very pixels they would have in memory.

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

// Files of packed pages in the private folder.
int PageFiles() {
    return int(QDir(inkveil::WorkFolder())
                   .entryList({QStringLiteral("page-*")}, QDir::Files | QDir::Hidden)
                   .size());
}

// Pages past the budget are packed, and past it still kept in files: they show, burn, undo and
// save as pages in memory do, and their files go with them. Two budgets: one that packs pages,
// and one of a byte, which packs and files every page not in use.
TEST(MemoryBudget, PagesPastTheBudgetAreTheSamePagesPackedOrInFiles) {
    const auto read = [](inkveil::TMyMagic& doc) {
        doc.AddFile(fixtures::DataFile("pages3.pdf"));
        doc.AddFile(fixtures::DataFile("photo.jpg"));
        // A stroke across the last page, a colour one across the first (a grey page), and a
        // box into every page.
        const inkveil::PointInfo line[] = {{10, 10}, {300, 200}};
        doc.DrawStroke(doc.GetPageCount() - 1, 0x2040ff, 25, 2, line);
        doc.DrawStroke(0, 0x0000c0, 40, 2, line);
        for (int k = 0; k < doc.GetPageCount(); ++k)
            doc.DrawBox(k, 0x000000, 50, 300, 200, 40);
    };
    inkveil::TMyMagic inMemory;
    read(inMemory);
    ASSERT_EQ(inkveil::PageStoreUse().packedPages + inkveil::PageStoreUse().filedPages, 0u);
    const int filesBefore = PageFiles();

    struct Case {
        const char* machine;
        std::uint64_t budget;
        bool files;
    };
    // Told the machine has 32 MB: 12 MB for pages, less than two colour A4 pages at 150 dpi.
    for (const Case& c : {Case{"32M", 0, false}, Case{nullptr, 1, true}}) {
        SCOPED_TRACE(c.machine ? c.machine : "a budget of one byte");
        if (c.machine) {
            qputenv("INKVEIL_MACHINE_MEMORY", c.machine);
            inkveil::SizeResourcesFromMachine();
        } else {
            inkveil::SetPageStoreBudget(c.budget);
        }
        {
            inkveil::TMyMagic kept;
            read(kept);
            const inkveil::TPageStoreUse use = inkveil::PageStoreUse();
            EXPECT_GE(use.packedPages + use.filedPages, std::uint64_t(kept.GetPageCount() - 1));
            if (c.files) {
                EXPECT_GE(PageFiles() - filesBefore, kept.GetPageCount());
            }
            ASSERT_EQ(kept.GetPageCount(), inMemory.GetPageCount());
            for (int k = 0; k < inMemory.GetPageCount(); ++k) {
                const QRect whole(QPoint(0, 0), inMemory.GetPageSize(k));
                EXPECT_EQ(kept.GetPixels(k, whole), inMemory.GetPixels(k, whole)) << "page " << k;
                EXPECT_EQ(kept.GetPageChannels(k), inMemory.GetPageChannels(k)) << "page " << k;
            }
            QTemporaryDir dir;
            const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
            kept.SaveToFile(saved);
            EXPECT_EQ(kept.GetVerifiedPages(), inMemory.GetPageCount());
        }
        // The files left are those of the pages still held (of the first document).
        EXPECT_EQ(PageFiles() - filesBefore, int(inkveil::PageStoreUse().filedPages));
        qunsetenv("INKVEIL_MACHINE_MEMORY");
        inkveil::SizeResourcesFromMachine();
    }
}

} // namespace
