// Long work of the page document reports how far it is and stops when asked, leaving the
// document and the disk as they were.

#include "fixtures.h"
#include "magic.h"
#include "progress.h"

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

using inkveil::TCancelled;
using inkveil::TMyMagic;
using inkveil::TProgress;

namespace {

// Records what is reported; asks to stop once `stopAfter` steps were reported.
class TRecorder : public TProgress {
public:
    // With the default of -1 the recorder never asks to stop, so it only records.
    explicit TRecorder(int stopAfter = -1) : FStopAfter(stopAfter) {}

    void Report(int done, int total) override {
        // The lock keeps reports that arrive at the same time from appending to the vector at
        // once; FStop is atomic so StopRequested reads it without the lock.
        const std::lock_guard lock(FLock);
        reports.emplace_back(done, total);
        // A stopAfter of 2 asks to stop once done reaches 2; a stopAfter of 0 asks at the first
        // report.
        if (FStopAfter >= 0 && done >= FStopAfter)
            FStop = true;
    }
    bool StopRequested() override { return FStop; }

    std::vector<std::pair<int, int>> reports;

private:
    std::mutex FLock;
    std::atomic<bool> FStop{false};
    int FStopAfter;
};

class ProgressTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ProgressTest, ReadAndSaveReportEveryPage) {
    const QString pdf = Path("twelve.pdf");
    fixtures::MakeNumberedPdf(pdf, 12, 200, 200);
    TMyMagic doc;
    TRecorder reading;
    doc.AddFile(pdf, &reading);
    ASSERT_EQ(doc.GetPageCount(), 12);
    ASSERT_FALSE(reading.reports.empty());
    // The last read report must be (12, 12), so every page was counted.
    EXPECT_EQ(reading.reports.back(), std::make_pair(12, 12));

    for (const char* name : {"out.pdf", "out.png"}) {
        TRecorder saving;
        doc.SaveToFile(Path(name), &saving);
        ASSERT_FALSE(saving.reports.empty()) << name;
        int highest = 0;
        for (const auto& [done, total] : saving.reports) {
            EXPECT_EQ(total, 12) << name;
            highest = std::max(highest, done);
        }
        // Accepting 11 lets saving count either from 0 (last 11) or from 1 (last 12) for the 12
        // pages.
        EXPECT_GE(highest, 11) << name;
    }
}

// Cancelling a read ends Ghostscript and appends nothing; cancelling a save writes nothing.
TEST_F(ProgressTest, CancelLeavesDocumentAndDiskAsTheyWere) {
    const QString pdf = Path("many.pdf");
    fixtures::MakeNumberedPdf(pdf, 24);
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("frames3.tif"));
    // Moving to page 1 lets the checks below show that a cancelled read or save leaves the current
    // page where it was.
    doc.SetPageIndex(1);

    TRecorder stopEarly(2);
    EXPECT_THROW(doc.AddFile(pdf, &stopEarly), TCancelled);
    // Only the three pages of frames3.tif remain; none of the cancelled PDF's pages were appended.
    EXPECT_EQ(doc.GetPageCount(), 3);
    EXPECT_EQ(doc.GetPageIndex(), 1);
    EXPECT_EQ(fixtures::GhostscriptProcesses(), 0);

    TRecorder stopAtOnce(0);
    EXPECT_THROW(doc.AddFile(fixtures::DataFile("photo.jpg"), &stopAtOnce), TCancelled);
    EXPECT_EQ(doc.GetPageCount(), 3);

    for (const char* name : {"saved.pdf", "saved.png", "saved.tif"}) {
        TRecorder stop(1);
        EXPECT_THROW(doc.SaveToFile(Path(name), &stop), TCancelled) << name;
        // Only the source PDF is in the directory, so a cancelled save leaves no partial file of
        // any format.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"many.pdf"}) << name;
        EXPECT_EQ(doc.GetPageIndex(), 1);
    }
}

} // namespace
