// Hostile PDFs: Ghostscript reads the PDF that qpdf understood and nothing else, and it can
// always be stopped: by the page time limit, by a failing page range, by the program's
// death.

#include "errors.h"
#include "fixtures.h"
#include "ghostscript.h"
#include "intake.h"
#include "magic.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>
#include <zlib.h>

using inkveil::TMyMagic;

namespace {

// A page of many random stroked lines: seconds of work for Ghostscript per thousand.
QByteArray ManyLines(int count) {
    std::mt19937 random(1);
    std::uniform_int_distribution<int> x(0, 612), y(0, 792);
    QByteArray content = "1 w\n";
    for (int i = 0; i < count; ++i)
        content += QByteArray::number(x(random)) + ' ' + QByteArray::number(y(random)) + " m " +
                   QByteArray::number(x(random)) + ' ' + QByteArray::number(y(random)) + " l S\n";
    return content;
}

// Sets the page time limit for one test.
class PageTimeout {
public:
    explicit PageTimeout(int seconds) : FSaved(inkveil::PageTimeout()) {
        inkveil::SetPageTimeout(seconds);
    }
    ~PageTimeout() { inkveil::SetPageTimeout(FSaved); }

private:
    int FSaved;
};

// A GIF of count frames of 1 x 1 pixels, red and blue in turn (frame 0 red).
QByteArray FramesGif(int count) {
    QByteArray gif = QByteArray("GIF89a") + QByteArray("\x01\x00\x01\x00\x80\x00\x00", 7) +
                     QByteArray("\xff\x00\x00\x00\x00\xff", 6);
    for (int i = 0; i < count; ++i) {
        gif += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        // LZW, 2-bit codes: clear, the colour index, end.
        gif += i % 2 == 0 ? QByteArray("\x02\x02\x44\x01\x00", 5)
                          : QByteArray("\x02\x02\x4c\x01\x00", 5);
    }
    return gif + ";";
}

class HostileTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }

    // The message of a read that must fail, and how long it took to fail.
    std::string FailedRead(const QString& path, qint64& milliseconds) {
        TMyMagic doc;
        doc.AddFile(fixtures::DataFile("photo.jpg"));
        QElapsedTimer clock;
        clock.start();
        std::string message;
        try {
            doc.AddFile(path);
            ADD_FAILURE() << "the read did not fail";
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        milliseconds = clock.elapsed();
        EXPECT_EQ(doc.GetPageCount(), 1) << "the document is unchanged";
        EXPECT_EQ(fixtures::GhostscriptProcesses(), 0) << "no Ghostscript left running";
        return message;
    }

    QTemporaryDir dir;
};

// A PostScript program carrying a PDF: whatever the program does (loop for ever, draw a
// page of its own), what is read is the PDF's own pages.
TEST_F(HostileTest, PostScriptInFrontOfAPdfIsNeverRun) {
    const QByteArray pdf = fixtures::ReadAll(fixtures::DataFile("pages3.pdf"));
    TMyMagic original;
    original.AddFile(fixtures::DataFile("pages3.pdf"));

    struct Case {
        const char* name;
        QByteArray program;
    };
    const Case cases[] = {
        {"loops for ever", "%!PS\n{ } loop\n"},
        {"shows another page",
         "%!PS\n/Helvetica findfont 60 scalefont setfont 50 400 moveto (NOT THE PDF) show "
         "showpage quit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path("polyglot.pdf");
        fixtures::WriteAll(path, c.program + pdf);
        QElapsedTimer clock;
        clock.start();
        TMyMagic doc;
        doc.AddFile(path);
        EXPECT_LT(clock.elapsed(), 30000);
        ASSERT_EQ(doc.GetPageCount(), 3);
        for (int i = 0; i < 3; ++i) {
            doc.SetPageIndex(i);
            original.SetPageIndex(i);
            QImage read, expected;
            doc.DrawToBitmap(read);
            original.DrawToBitmap(expected);
            EXPECT_EQ(read, expected) << "page " << i + 1;
        }
    }
}

// A page that keeps Ghostscript busy is given up after the page time limit, with a
// message naming the file; a failing page range stops the other one at once.
TEST_F(HostileTest, GhostscriptIsStoppedWhenAPageTakesTooLongOrAnotherRangeFails) {
    const PageTimeout limit(2);
    const QString slow = Path("200000-lines.pdf");
    fixtures::WriteAll(slow, fixtures::RawPdf({{612, 792, ManyLines(200000)}}));
    qint64 took = 0;
    const std::string message = FailedRead(slow, took);
    EXPECT_NE(message.find("200000-lines.pdf"), std::string::npos) << message;
    EXPECT_NE(message.find("no page for 2 seconds"), std::string::npos) << message;
    EXPECT_LT(took, 15000);

    // 40 pages: the first too large to hold, the last one slow. Its range is stopped as
    // soon as the first range fails, long before its own time limit.
    const PageTimeout longer(120);
    std::vector<fixtures::RawPage> pages(40, fixtures::RawPage{612, 792, "0 0 m 10 10 l S"});
    pages.front() = {10000, 10000, ""};
    pages.back() = {612, 792, ManyLines(200000)};
    const QString mixed = Path("mixed.pdf");
    fixtures::WriteAll(mixed, fixtures::RawPdf(pages));
    const std::string tooLarge = FailedRead(mixed, took);
    EXPECT_NE(tooLarge.find("mixed.pdf"), std::string::npos) << tooLarge;
    EXPECT_NE(tooLarge.find("larger than"), std::string::npos) << tooLarge;
    EXPECT_LT(took, 20000);
}

// Thousands of pages are walked in steps, not searched for from the first each time; a
// document of more pages than the limit is refused before any page is kept.
TEST_F(HostileTest, ManyPagesAreWalkedOnceAndLimited) {
    const QString gif = Path("frames.gif");
    fixtures::WriteAll(gif, FramesGif(6000));
    QElapsedTimer clock;
    clock.start();
    TMyMagic doc;
    doc.AddFile(gif);
    ASSERT_EQ(doc.GetPageCount(), 6000);
    const auto isRed = [&doc] { return doc.GetPixel(0, 0).red() == 65535; };
    for (int i = 0; i < 6000; ++i) {
        doc.SetPageIndex(i);
        ASSERT_EQ(doc.GetPageIndex(), i);
        ASSERT_EQ(isRed(), i % 2 == 0) << "page " << i;
    }
    for (int i = 5999; i >= 0; i -= 7) {
        doc.SetPageIndex(i);
        ASSERT_EQ(isRed(), i % 2 == 0) << "page " << i;
    }
    for (const int i : {4001, 2, 5998, 3, 3000, 0, 5999}) {
        doc.SetPageIndex(i);
        ASSERT_EQ(doc.GetPageIndex(), i);
        ASSERT_EQ(isRed(), i % 2 == 0) << "page " << i;
    }
    EXPECT_LT(clock.elapsed(), 20000);

    const int saved = inkveil::PageLimit();
    inkveil::SetPageLimit(6005);
    const QString pdf = Path("ten.pdf");
    fixtures::MakeNumberedPdf(pdf, 10, 100, 100);
    TMyMagic limited;
    limited.AddFile(gif);
    for (const QString& path : {gif, pdf}) {
        try {
            limited.AddFile(path);
            ADD_FAILURE() << "a document beyond the page limit";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(QFileInfo(path).fileName().toStdString()),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("more than the 5 "), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(limited.GetPageCount(), 6000);
    inkveil::SetPageLimit(saved);
}

// The frames of a GIF are counted by a walk of its blocks before any is decoded: 200,000
// frames of one pixel in 3 MB are refused at once, not after every frame was pinged.
TEST_F(HostileTest, GifFramesAreCountedBeforeAnyIsDecoded) {
    const auto count = [](const QByteArray& gif, int most) {
        QBuffer buffer;
        buffer.setData(gif);
        buffer.open(QIODevice::ReadOnly);
        return inkveil::CountGifFrames(buffer, most);
    };
    QByteArray extended = FramesGif(3);
    // A comment extension and a frame with a local colour table of two entries.
    extended.insert(13 + 6, QByteArray("\x21\xfe\x03"
                                       "abc\x00",
                                       7));
    extended.chop(1);
    extended += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x80", 10) +
                QByteArray("\x00\x00\x00\xff\xff\xff", 6) + QByteArray("\x02\x02\x44\x01\x00;", 6);
    struct Case {
        QByteArray gif;
        int most;
        int counted;
    };
    for (const Case& c : {Case{FramesGif(1), 10, 1}, Case{FramesGif(6000), 10000, 6000},
                          Case{FramesGif(6000), 100, 101}, Case{extended, 10, 4},
                          Case{FramesGif(5).chopped(1), 10, 5}, // no trailer
                          Case{FramesGif(5).left(40), 10, -1},  // cut inside a frame
                          Case{QByteArray("GIF89a"), 10, -1}, Case{QByteArray("PNG"), 10, -1}}) {
        EXPECT_EQ(count(c.gif, c.most), c.counted) << c.gif.left(20).toHex().toStdString();
    }

    const QString many = Path("many.gif");
    fixtures::WriteAll(many, FramesGif(200000));
    TMyMagic doc;
    doc.AddFile(fixtures::DataFile("photo.jpg"));
    try {
        doc.AddFile(many);
        ADD_FAILURE() << "200,000 frames taken";
    } catch (const inkveil::TError& e) {
        EXPECT_NE(e.Description().find("many.gif: more than the 9999 pages"), std::string::npos)
            << e.Description();
    }
    EXPECT_EQ(doc.GetPageCount(), 1);
}

// Damage a reader can read past gives pages and a warning that names the file; damage it
// cannot gives the program's message naming the file, with the reason where one exists.
TEST_F(HostileTest, DamageIsToldNeverPassedOverInSilence) {
    QImage picture(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    const QString jpeg = Path("whole.jpg");
    const QString png = Path("whole.png");
    ASSERT_TRUE(picture.save(jpeg, "JPEG", 90));
    ASSERT_TRUE(picture.save(png));
    const auto half = [](const QString& path) {
        return fixtures::ReadAll(path).left(QFileInfo(path).size() / 2);
    };
    // A page whose content stream does not inflate.
    const QByteArray badStream =
        fixtures::RawPdf({{200, 200, "0 0 m 100 100 l S"}})
            .replace("<< /Length 17 >>", "<< /Length 17 /Filter /FlateDecode >>");

    struct Case {
        QByteArray name;
        QByteArray bytes;
        const char* said; // in the warning, or in the message when the read fails
        bool loads;
    };
    const Case cases[] = {
        {"half.jpg", half(jpeg), "Premature end of JPEG file", true},
        {"broken-stream.pdf", badStream, "Output may be incorrect", true},
        {"half.png", half(png), "damaged or incomplete", false},
        // Its reader stops with an error before the pixels (a profile cut short): the rows
        // it never wrote would show memory of earlier pages.
        {"stopped-reader.jpg",
         fixtures::ReadAll(fixtures::DataFile(QStringLiteral("stopped-reader.jpg"))),
         "insufficient image data", false},
        {"a-name-far-too-long-" + QByteArray(300, 'x') + ".png",
         {},
         std::strerror(ENAMETOOLONG),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.left(30).toStdString());
        const QString path = Path(QString::fromUtf8(c.name));
        if (!c.bytes.isEmpty())
            fixtures::WriteAll(path, c.bytes);
        TMyMagic doc;
        try {
            doc.AddFile(path);
            EXPECT_TRUE(c.loads) << "a read that should fail";
            EXPECT_EQ(doc.GetPageCount(), 1);
            ASSERT_EQ(doc.Warnings().size(), 1);
            const QString warning = doc.Warnings().front();
            EXPECT_TRUE(warning.startsWith(QString::fromUtf8(c.name) + ": "))
                << warning.toStdString();
            EXPECT_TRUE(warning.contains(c.said)) << warning.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.loads) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.name.left(20).toStdString()), std::string::npos)
                << e.what();
        }
    }
    TMyMagic clean;
    clean.AddFile(png);
    EXPECT_TRUE(clean.Warnings().isEmpty());
}

// Pages are measured before their pixels are read: a file whose pages could not be held
// is refused at once, saying how much they need; a PNG that declares more pixels than its
// bytes can hold is refused without allocating them.
TEST_F(HostileTest, PagesThatCannotBeHeldAreRefusedBeforeTheyAreRead) {
    EXPECT_GT(inkveil::MemoryLimit(), 0u);
    EXPECT_LE(double(inkveil::MemoryLimit()),
              double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGE_SIZE)) / 2 + 1);

    // 10,000 pages of 108 x 108 inches: about 21,000 GB of page pixels.
    std::vector<fixtures::RawPage> pages(10000, fixtures::RawPage{7800, 7800, ""});
    const QString huge = Path("huge.pdf");
    fixtures::WriteAll(huge, fixtures::RawPdf(pages));
    // A PNG of 15000 x 15000 pixels in 69 bytes.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&png](const QByteArray& type, const QByteArray& data) {
        QByteArray length(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), length.data());
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(
            quint32(crc32(0, reinterpret_cast<const Bytef*>((type + data).constData()),
                          uInt(type.size() + data.size()))),
            crc.data());
        png += length + type + data + crc;
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(15000, header.data());
    qToBigEndian<quint32>(15000, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    chunk("IHDR", header);
    chunk("IDAT", qCompress(QByteArray(100, '\0')).mid(4)); // zlib data of 100 zero bytes
    chunk("IEND", {});
    const QString bomb = Path("bomb.png");
    fixtures::WriteAll(bomb, png);

    struct Case {
        QString path;
        const char* said;
    };
    for (const Case& c :
         {Case{huge, "needs about"}, Case{bomb, "15000 x 15000 pixels, more than"}}) {
        SCOPED_TRACE(c.path.toStdString());
        qint64 took = 0;
        const std::string message = FailedRead(c.path, took);
        EXPECT_NE(message.find(QFileInfo(c.path).fileName().toStdString()), std::string::npos)
            << message;
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
        // A guard against a read that goes on for ever, generous for a busy machine: the
        // message above says the pages were refused before being read.
        EXPECT_LT(took, 60000);
    }
}

// A damaged PDF about which qpdf speaks without naming the file (found by fuzzing): the
// message names it all the same.
TEST_F(HostileTest, QpdfReasonWithoutTheNameStillNamesTheFile) {
    const QString copy = Path("unnamed.pdf");
    ASSERT_TRUE(QFile::copy(fixtures::DataFile("unnamed-qpdf-error.pdf"), copy));
    qint64 took = 0;
    const std::string message = FailedRead(copy, took);
    EXPECT_EQ(message.rfind("An error ocurred. Description: " + copy.toStdString() + ": ", 0), 0u)
        << message;
    EXPECT_NE(message.find("attempted on object of type null"), std::string::npos) << message;
}

// A file of gigabytes, almost all of it holes, behind an image signature: refused without
// being read through.
TEST_F(HostileTest, HugeSparseFileIsNotReadThrough) {
    const QString sparse = Path("sparse.png");
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n", 8);
        ASSERT_TRUE(file.resize(qint64(6) << 30));
    }
    qint64 took = 0;
    const std::string message = FailedRead(sparse, took);
    EXPECT_NE(message.find("sparse.png"), std::string::npos) << message;
    EXPECT_LT(took, 5000);
}

// A save onto a full disk fails with the system's reason and leaves nothing there.
TEST_F(HostileTest, FullDiskSaysSo) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a small disk is mounted for this test, which needs root";
    const QString small = Path("small");
    QDir().mkpath(small);
    if (fixtures::Run("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", small}) != 0)
        GTEST_SKIP() << "this machine lets no tmpfs be mounted";
    const auto unmount = qScopeGuard([&] { fixtures::Run("umount", {small}); });
    // Noise packs badly: each page file is larger than the whole disk.
    QImage noise(200, 200, QImage::Format_RGB32);
    std::mt19937 random(3);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            noise.setPixel(x, y, random());
    const QString source = Path("noise.png");
    ASSERT_TRUE(noise.save(source));
    TMyMagic doc;
    doc.AddFile(source);
    doc.AddFile(source);
    for (const char* name : {"out.pdf", "out.png"}) {
        try {
            doc.SaveToFile(small + "/" + name);
            ADD_FAILURE() << "saved onto a full disk";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("/small/out"), std::string::npos) << e.what();
        }
        EXPECT_EQ(QDir(small).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
}

// The command-line tool started on a PDF that takes long to render, its private folder below
// cache (as XDG_CACHE_HOME), the runtime folder given too; returns once Ghostscript runs.
class TSlowRead {
public:
    TSlowRead(const QString& slow, const QString& cache, const QString& runtime) {
        for (const QString& folder : {cache, runtime}) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CACHE_HOME", cache);
        environment.insert("XDG_RUNTIME_DIR", runtime);
        marker = cache.toUtf8();
        cli.setProcessEnvironment(environment);
        // As from a terminal: a test run in the background (the sanitizer shards, a shell's
        // "&") passes on SIGINT ignored, and an ignored signal stays ignored in the program.
        cli.setChildProcessModifier([] {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGHUP, SIG_DFL);
        });
        cli.start(INKVEIL_CLI, {"info", slow});
        EXPECT_TRUE(cli.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (fixtures::GhostscriptProcesses(marker) == 0 && clock.elapsed() < 20000)
            QThread::msleep(50);
    }
    // Waits up to five seconds for the Ghostscript processes of the run to end.
    int GhostscriptLeft() const { return fixtures::ChildProcessesLeft("gs", marker); }
    QProcessEnvironment environment;
    QByteArray marker;
    QProcess cli;
};

// Killed in the middle of a read, the command-line tool leaves no Ghostscript running;
// its private folder, on disk below the user's cache folder and never in the RAM-backed
// runtime folder, with the copy Ghostscript was reading, goes at the next start.
TEST_F(HostileTest, KilledProgramLeavesNoGhostscriptAndNoFiles) {
    const QString slow = Path("slow.pdf");
    fixtures::WriteAll(slow, fixtures::RawPdf({{612, 792, ManyLines(200000)}}));
    const QString runs = Path("cache") + "/inkveil";
    TSlowRead read(slow, Path("cache"), Path("runtime"));
    ASSERT_EQ(fixtures::GhostscriptProcesses(read.marker), 1) << "Ghostscript never started";
    const QStringList folders = QDir(runs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1) << "the program's folder";
    EXPECT_EQ(QFileInfo(runs + "/" + folders.front()).permissions() & 0x0077, 0)
        << "only its owner may look in";
    EXPECT_FALSE(QDir(runs + "/" + folders.front()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(Path("runtime")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());

    read.cli.kill(); // SIGKILL: nothing of the program runs any more
    ASSERT_TRUE(read.cli.waitForFinished());
    EXPECT_EQ(read.GhostscriptLeft(), 0);

    QProcess next;
    next.setProcessEnvironment(read.environment);
    next.start(INKVEIL_CLI, {"info", fixtures::DataFile("photo.jpg")});
    ASSERT_TRUE(next.waitForFinished());
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_EQ(QDir(runs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList())
        << "nothing of either run is left";
}

// Ended by a signal that lets it clean up (the desktop's end, Ctrl+C, a closed terminal), the
// command-line tool removes its private folder at once and ends as the signal ends a program.
TEST_F(HostileTest, EndSignalRemovesThePrivateFolder) {
    const QString slow = Path("slow.pdf");
    fixtures::WriteAll(slow, fixtures::RawPdf({{612, 792, ManyLines(200000)}}));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const QString cache = Path(QString("cache-%1").arg(signal));
        TSlowRead read(slow, cache, Path("runtime"));
        ASSERT_EQ(fixtures::GhostscriptProcesses(read.marker), 1) << "Ghostscript never started";
        const QString runs = cache + "/inkveil";
        ASSERT_EQ(QDir(runs).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

        ::kill(pid_t(read.cli.processId()), signal);
        ASSERT_TRUE(read.cli.waitForFinished(10000));
        EXPECT_EQ(read.cli.exitStatus(), QProcess::CrashExit) << "ended by the signal";
        EXPECT_EQ(read.GhostscriptLeft(), 0);
        EXPECT_EQ(QDir(runs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
}

} // namespace
