// Pages handed over while a file is still read: in page order, the first long before the
// last is rendered, each the page a whole read gives, and those handed over before a failure
// stay the receiver's while the document reading is left without any.

#include "errors.h"
#include "fixtures.h"
#include "magic.h"
#include "progress.h"

#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

using inkveil::TMyMagic;

namespace {

// Counts the pages the read reports as rendered.
class TCountingProgress : public inkveil::TProgress {
public:
    void Report(int done, int) override { FDone = done; }
    bool StopRequested() override { return false; }
    int Done() const { return FDone; }

private:
    std::atomic<int> FDone{0};
};

// What a delivering read handed over: every batch, and how many pages had been rendered when
// the first one came.
struct TReceived {
    std::mutex lock;
    std::vector<std::unique_ptr<TMyMagic>> batches;
    int renderedAtFirst = -1;

    TMyMagic::TPageDelivery Deliver(const TCountingProgress& progress) {
        return [this, &progress](std::unique_ptr<TMyMagic> batch) {
            const std::lock_guard guard(lock);
            if (batches.empty())
                renderedAtFirst = progress.Done();
            batches.push_back(std::move(batch));
        };
    }
    // Every page handed over, in the order they came: 0-based page of the file each says it is.
    std::vector<int> SourcePages() const {
        std::vector<int> pages;
        for (const auto& batch : batches)
            for (const inkveil::TPageSource& source : batch->PageSources())
                pages.push_back(source.page);
        return pages;
    }
    // The bitmap of the k-th page handed over.
    QImage Page(int k) const {
        for (const auto& batch : batches) {
            if (k < batch->GetPageCount()) {
                QImage bitmap;
                batch->DrawToBitmap(k, bitmap);
                return bitmap;
            }
            k -= batch->GetPageCount();
        }
        return {};
    }
};

std::vector<int> Sequence(int count) {
    std::vector<int> pages;
    for (int k = 0; k < count; ++k)
        pages.push_back(k);
    return pages;
}

class FirstPageTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// 24 pages: several Ghostscript processes, each rendering every n-th page.
TEST_F(FirstPageTest, PdfPagesArriveInOrderTheFirstLongBeforeTheLast) {
    constexpr int Count = 24;
    const QString pdf = Path("numbered.pdf");
    fixtures::MakeNumberedPdf(pdf, Count);

    TMyMagic reading;
    TCountingProgress progress;
    TReceived received;
    reading.AddFile(pdf, &progress, {}, received.Deliver(progress));

    EXPECT_EQ(reading.GetPageCount(), 0) << "the pages went to the receiver only";
    EXPECT_EQ(received.SourcePages(), Sequence(Count));
    EXPECT_GT(received.batches.size(), 1u) << "handed over as they came, not all at the end";
    EXPECT_LT(received.renderedAtFirst, Count / 2) << "page 1 came before most were rendered";
    for (const auto& batch : received.batches) {
        EXPECT_EQ(batch->GetPageIndex(), 0);
        for (const inkveil::TPageSource& source : batch->PageSources())
            EXPECT_TRUE(source.pdf && source.fileName.endsWith(u"numbered.pdf"));
    }

    // Each page is the page of its number: the same pixels as a read of the whole file.
    TMyMagic whole;
    whole.AddFile(pdf);
    ASSERT_EQ(whole.GetPageCount(), Count);
    for (int k = 0; k < Count; ++k) {
        QImage expected;
        whole.DrawToBitmap(k, expected);
        EXPECT_EQ(received.Page(k), expected) << "page " << k + 1;
    }
}

TEST_F(FirstPageTest, ImageFramesArriveOneByOneInOrder) {
    // Four frames: red, blue, red, blue.
    QByteArray gif = QByteArray("GIF89a") + QByteArray("\x01\x00\x01\x00\x80\x00\x00", 7) +
                     QByteArray("\xff\x00\x00\x00\x00\xff", 6);
    for (int i = 0; i < 4; ++i) {
        gif += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        gif += i % 2 == 0 ? QByteArray("\x02\x02\x44\x01\x00", 5)
                          : QByteArray("\x02\x02\x4c\x01\x00", 5);
    }
    const QString path = Path("frames.gif");
    fixtures::WriteAll(path, gif + ";");

    TMyMagic reading;
    TCountingProgress progress;
    TReceived received;
    reading.AddFile(path, &progress, {}, received.Deliver(progress));

    EXPECT_EQ(reading.GetPageCount(), 0);
    EXPECT_EQ(received.SourcePages(), Sequence(4));
    EXPECT_EQ(received.batches.size(), 4u) << "each frame as soon as it was whole";
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(received.Page(k).pixelColor(0, 0),
                  k % 2 == 0 ? QColor(Qt::red) : QColor(Qt::blue))
            << "frame " << k;
}

// What is handed over is the receiver's alone: it may change the pages and free them at once,
// while the read goes on.
TEST_F(FirstPageTest, TheReceiverMayEditAndFreeThePagesAtOnce) {
    const QString pdf = Path("eight.pdf");
    fixtures::MakeNumberedPdf(pdf, 8);
    const QString gif = Path("two-frames.gif");
    fixtures::WriteAll(gif, QByteArray("GIF89a") + QByteArray("\x01\x00\x01\x00\x80\x00\x00", 7) +
                                QByteArray("\xff\x00\x00\x00\x00\xff", 6) +
                                QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10) +
                                QByteArray("\x02\x02\x44\x01\x00", 5) +
                                QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10) +
                                QByteArray("\x02\x02\x4c\x01\x00", 5) + ";");
    for (const auto& [file, count] : {std::pair{pdf, 8}, std::pair{gif, 2}}) {
        int handed = 0;
        TMyMagic reading;
        reading.AddFile(file, nullptr, {}, [&handed](std::unique_ptr<TMyMagic> batch) {
            for (int k = 0; k < batch->GetPageCount(); ++k)
                batch->DrawBox(k, 0x00ff00, 0, 0, 1, 1);
            handed += batch->GetPageCount();
        });
        EXPECT_EQ(handed, count) << file.toStdString();
    }
}

// A page Ghostscript cannot deliver, page 20 of 40: the read fails naming the file, after
// the leading pages were handed over; no Ghostscript is left running.
TEST_F(FirstPageTest, AFailureAfterPagesWereHandedOverLeavesThemWithTheReceiver) {
    std::vector<fixtures::RawPage> pages(40, fixtures::RawPage{612, 792, "0 0 m 10 10 l S"});
    pages[19] = {10000, 10000, ""};
    const QString pdf = Path("page-20-too-large.pdf");
    fixtures::WriteAll(pdf, fixtures::RawPdf(pages));

    TMyMagic reading;
    TCountingProgress progress;
    TReceived received;
    try {
        reading.AddFile(pdf, &progress, {}, received.Deliver(progress));
        FAIL() << "the read did not fail";
    } catch (const inkveil::TError& e) {
        EXPECT_NE(std::string(e.what()).find("page-20-too-large.pdf"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(reading.GetPageCount(), 0);
    const std::vector<int> handed = received.SourcePages();
    EXPECT_GE(handed.size(), 1u) << "page 1 was handed over before the failure";
    EXPECT_LT(handed.size(), 20u) << "nothing from page 20 on";
    EXPECT_EQ(handed, Sequence(int(handed.size()))) << "a leading run, in order";
    EXPECT_EQ(fixtures::ChildProcessesLeft("gs"), 0);
}

} // namespace
