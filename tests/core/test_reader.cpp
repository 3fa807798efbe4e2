// Untrusted files are parsed in the reading worker: whatever a file does there (a repair that
// takes minutes, a crash) ends that one read with the program's message, and cancel ends it at
// once, never the program or its document.

#include "errors.h"
#include "fixtures.h"
#include "frames.h"
#include "ghostscript.h"
#include "imagereader.h"
#include "magic.h"
#include "progress.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

using inkveil::EncodeFrame;
using inkveil::TFrame;
using inkveil::TFrameReader;
using inkveil::TMyMagic;

namespace {

// The worker's name as /proc shows it (15 characters).
const QByteArray Worker = "inkveil-reader";

TEST(ReaderFrames, FramesCutAtAnyByteComeWholeAndInOrder) {
    const QByteArray stream = EncodeFrame("PAGE", QByteArray(1000, 'x')) +
                              EncodeFrame("WARN", "damaged data read past") +
                              EncodeFrame("DONE", QByteArray());
    for (qsizetype cut = 1; cut <= stream.size(); ++cut) {
        TFrameReader reader(1 << 20);
        std::vector<TFrame> frames;
        for (qsizetype at = 0; at < stream.size(); at += cut) {
            const QByteArray piece = stream.mid(at, cut);
            reader.Append(piece.constData(), std::size_t(piece.size()));
            TFrame frame;
            while (reader.Next(frame))
                frames.push_back(frame);
        }
        ASSERT_EQ(frames.size(), 3u) << "pieces of " << cut;
        EXPECT_EQ(frames[0].tag, "PAGE");
        EXPECT_EQ(frames[0].payload, QByteArray(1000, 'x'));
        EXPECT_EQ(frames[1].payload, "damaged data read past");
        EXPECT_EQ(frames[2].tag, "DONE");
        EXPECT_FALSE(reader.Partial());
    }
}

TEST(ReaderFrames, ABrokenStreamIsRefusedBeforeItsPayloadIsKept) {
    struct Case {
        QByteArray bytes;
        const char* said;
    };
    QByteArray huge = EncodeFrame("PAGE", QByteArray());
    huge[11] = '\x7f'; // a length of about 9 * 10^18 bytes
    for (const Case& c : {Case{EncodeFrame("PAGE", QByteArray(65, 'x')), "more than the 64"},
                          Case{huge, "more than the 64"},
                          Case{QByteArray("page") + QByteArray(8, '\0'), "framed format"},
                          Case{QByteArray("\0\0\0\0", 4) + QByteArray(8, '\0'), "framed format"}}) {
        TFrameReader reader(64);
        reader.Append(c.bytes.constData(), std::size_t(c.bytes.size()));
        TFrame frame;
        try {
            reader.Next(frame);
            ADD_FAILURE() << "taken: " << c.bytes.toHex().toStdString();
        } catch (const inkveil::TError& e) {
            EXPECT_NE(e.Description().find(c.said), std::string::npos) << e.Description();
        }
    }
}

// Asks to stop once the given time has passed since it was made.
class TStopAfter : public inkveil::TProgress {
public:
    explicit TStopAfter(int milliseconds) : FAfter(milliseconds) { FClock.start(); }
    void Report(int, int) override {}
    bool StopRequested() override { return FClock.elapsed() >= FAfter; }

private:
    int FAfter;
    QElapsedTimer FClock;
};

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // "%PDF-1.4" and a gigabyte of zeros (a sparse file: no disk is taken): qpdf looks
        // through all of it for objects to recover, which takes it half a minute and more.
        QFile file(Path("zeros.pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        ASSERT_TRUE(file.resize(qint64(1) << 30));
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Waits up to five seconds for the workers this test started to end.
    static int WorkersLeft() { return fixtures::ChildProcessesLeft(Worker); }
    QTemporaryDir dir;
};

// Отказ during qpdf's repair of a damaged file ends the worker then and there: the read ends
// cancelled (in-process, qpdf would have gone on to its end), the document as it was.
TEST_F(ReaderTest, CancelEndsTheRepairOfADamagedPdf) {
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("photo.jpg"));
    TStopAfter stop(300);
    EXPECT_THROW(doc.AddFile(Path("zeros.pdf"), &stop), inkveil::TCancelled);
    EXPECT_EQ(doc.GetPageCount(), 1);
    EXPECT_EQ(WorkersLeft(), 0);
}

// A check that goes on past the page time limit is refused, naming the file.
TEST_F(ReaderTest, ARepairPastThePageTimeLimitIsRefused) {
    const int saved = inkveil::PageTimeout();
    inkveil::SetPageTimeout(2);
    TMyMagic doc;
    try {
        doc.AddFile(Path("zeros.pdf"));
        ADD_FAILURE() << "a gigabyte of zeros read";
    } catch (const inkveil::TError& e) {
        EXPECT_NE(e.Description().find("zeros.pdf: the check of the PDF went on for 2 seconds"),
                  std::string::npos)
            << e.Description();
    }
    inkveil::SetPageTimeout(saved);
    EXPECT_EQ(doc.GetPageCount(), 0);
    EXPECT_EQ(WorkersLeft(), 0);
}

// The worker dying as a library's fatal error ends it is one failed read, said about the
// user's file; the document keeps its pages, and reads the file once the worker is well.
TEST_F(ReaderTest, AWorkerThatDiesFailsTheReadOnly) {
    struct Case {
        const char* file;
        const char* said;
        int pages;
    };
    for (const Case& c :
         {Case{"pages3.pdf", "pages3.pdf: the check of the PDF stopped with signal 6", 3},
          Case{"photo.jpg", "photo.jpg: the image's reader stopped with signal 6", 1},
          Case{"frames3.tif", "frames3.tif: the image's reader stopped with signal 6", 3}}) {
        SCOPED_TRACE(c.file);
        TMyMagic doc;
        doc.AddFile(fixtures::DataFile("photo.jpg"));
        qputenv("INKVEIL_READER_TEST_ABORT", "1");
        try {
            doc.AddFile(fixtures::DataFile(c.file));
            ADD_FAILURE() << "read by a worker that died";
        } catch (const inkveil::TError& e) {
            EXPECT_NE(e.Description().find(c.said), std::string::npos) << e.Description();
        }
        qunsetenv("INKVEIL_READER_TEST_ABORT");
        EXPECT_EQ(doc.GetPageCount(), 1);
        EXPECT_EQ(doc.PageSources().size(), 1u);
        EXPECT_EQ(WorkersLeft(), 0);
        doc.AddFile(fixtures::DataFile(c.file));
        EXPECT_EQ(doc.GetPageCount(), 1 + c.pages);
    }
}

// Отказ while an image is decoded ends its worker at once, the document as it was.
TEST_F(ReaderTest, CancelEndsAnImageRead) {
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("pages3.pdf"));
    TStopAfter stop(0);
    EXPECT_THROW(doc.AddFile(fixtures::DataFile("frames3.tif"), &stop), inkveil::TCancelled);
    EXPECT_EQ(doc.GetPageCount(), 3);
    EXPECT_EQ(WorkersLeft(), 0);
}

// The program's side of an image read refuses an answer out of its form, or pages that do not
// fit, with its message naming the file, before it holds more than the answer allows.
TEST(ReaderImageFrames, AnAnswerOutOfItsFormIsRefusedNamingTheFile) {
    const auto u32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian<quint32>(value, bytes.data());
        return bytes;
    };
    const auto page = [](std::uint32_t width, std::uint32_t height, std::int32_t units = 1) {
        inkveil::TPageHeader header;
        header.width = width;
        header.height = height;
        header.units = units;
        return TFrame{"PAGE", inkveil::EncodePageHeader(header)};
    };
    const auto rows = [](char channels, int bytes) {
        return TFrame{"ROWS", QByteArray(1, channels) + QByteArray(bytes, '\x7f')};
    };
    const TFrame list1{"LIST", u32(1)};
    struct Case {
        const char* name;
        std::vector<TFrame> frames;
        const char* said; // after "x.gif: "
    };
    const Case cases[] = {
        {"too many frames",
         {{"MANY", {}}},
         "more than the 5 pages the document can still take (10 at most)"},
        {"too many listed",
         {{"LIST", u32(6)}},
         "6 pages, more than the 5 the document can still take (10 at most)"},
        {"a page too wide",
         {{"SIZE", u32(1) + u32(1) + u32(4000000) + u32(1)}},
         "a page of 4000000 x 1 pixels is larger than the"},
        {"sizes cut short",
         {{"SIZE", u32(1)}},
         "the reader's answer is broken: a malformed list of sizes"},
        {"two counts",
         {list1, list1},
         "the reader's answer is broken: a second or malformed frame count"},
        {"a page before the count",
         {page(2, 2)},
         "the reader's answer is broken: a page out of order"},
        {"more pages than counted",
         {list1, page(1, 1), rows(3, 3), page(1, 1)},
         "the reader's answer is broken: a page out of order"},
        {"a page before the last is whole",
         {{"LIST", u32(2)}, page(2, 2), rows(3, 6), page(2, 2)},
         "the reader's answer is broken: a page out of order"},
        {"a page without pixels",
         {list1, page(0, 2)},
         "the reader's answer is broken: a page of 0 x 2 pixels"},
        {"a page header cut short",
         {list1, {"PAGE", QByteArray(10, '\0')}},
         "the reader's answer is broken: a malformed page header"},
        {"units out of range",
         {list1, page(2, 2, 7)},
         "the reader's answer is broken: a page header out of range"},
        {"rows before a page",
         {list1, rows(3, 6)},
         "the reader's answer is broken: rows out of order"},
        {"part of a row",
         {list1, page(2, 2), rows(3, 5)},
         "the reader's answer is broken: rows that do not fit their page"},
        {"more rows than the page",
         {list1, page(2, 2), rows(1, 6)},
         "the reader's answer is broken: rows that do not fit their page"},
        {"two bytes a pixel",
         {list1, page(2, 2), rows(2, 4)},
         "the reader's answer is broken: rows that do not fit their page"},
        {"rows past the page",
         {list1, page(2, 1), rows(3, 6), rows(3, 6)},
         "the reader's answer is broken: rows out of order"},
        {"an unknown frame", {{"DONE", {}}}, "the reader's answer is broken: an unknown frame"},
        // Ended too early: said once the worker has ended.
        {"no count", {}, "the reader's answer is broken: no frame count"},
        {"a page missing",
         {{"LIST", u32(2)}, page(1, 1), rows(3, 3)},
         "the reader's answer is broken: 1 of 2 pages, the last whole"},
        {"rows missing",
         {list1, page(2, 2), rows(1, 2)},
         "the reader's answer is broken: 1 of 1 pages, the last cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inkveil::TImageFrames pages(QStringLiteral("/no/such/x.gif"), inkveil::FileKind::Gif, 5, 10,
                                    nullptr);
        try {
            for (const TFrame& frame : c.frames)
                pages.Take(frame);
            // Every case is refused before any page is handed over.
            inkveil::TPageList into;
            pages.Finish(into);
            ADD_FAILURE() << "taken";
        } catch (const inkveil::TError& e) {
            EXPECT_EQ(e.Description().rfind(std::string("/no/such/x.gif: ") + c.said, 0), 0u)
                << e.Description();
        }
    }
}

} // namespace

namespace {

// A page is what viewers show: an annotation for the screen only (no Print flag) is drawn, one
// for print only (Print and NoView) is not.
TEST(ViewerPages, AnnotationsAreShownAsOnScreen) {
    const auto square = [](const char* colour) {
        const QByteArray draw = QByteArray(colour) + " rg 0 0 80 80 re f";
        return "<< /Type /XObject /Subtype /Form /BBox [0 0 80 80] /Length " +
               QByteArray::number(draw.size()) + " >>\nstream\n" + draw + "\nendstream";
    };
    const QByteArray pdf = fixtures::PdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Annots [5 0 R 6 0 R] >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        // Print (4) and NoView (32), red, lower left; no flags, blue, upper right.
        "<< /Type /Annot /Subtype /Square /Rect [10 10 90 90] /F 36 /AP << /N 7 0 R >> >>",
        "<< /Type /Annot /Subtype /Square /Rect [110 110 190 190] /F 0 /AP << /N 8 0 R >> >>",
        square("1 0 0"),
        square("0 0 1"),
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("annotations.pdf"));
    fixtures::WriteAll(path, pdf);
    TMyMagic doc;
    doc.AddFile(path);
    ASSERT_EQ(doc.GetPageCount(), 1);
    // 200 points at 150 dpi: 417 pixels; the squares' middles at 50 and 150 points.
    const QRgba64 printOnly = doc.GetPixel(0, 104, 312);
    const QRgba64 screenOnly = doc.GetPixel(0, 312, 104);
    EXPECT_EQ(QColor(printOnly.red8(), printOnly.green8(), printOnly.blue8()), QColor(Qt::white));
    EXPECT_EQ(QColor(screenOnly.red8(), screenOnly.green8(), screenOnly.blue8()), QColor(Qt::blue));
}

} // namespace
