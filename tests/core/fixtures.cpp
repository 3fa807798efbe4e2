/*
 * Builds the files and helpers the core tests share: PDFs laid out byte by byte, PDFs made by
 * Ghostscript from PostScript, a broken JPEG, pictures, and runs of outside tools in a fixed
 * environment. A global test environment sets the locale from the environment and holds the
 * image-library session from the first test to the last. RawPdf and TextPdf only list their
 * objects; PdfOfObjects numbers them, records their offsets and writes the cross-reference table
 * and trailer. ChildProcesses scans /proc for live processes of a name, and ChildProcessesLeft
 * polls it until they are gone.
 */
#include "fixtures.h"

#include "magic.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <clocale>
#include <gtest/gtest.h>
#include <optional>

namespace fixtures {

namespace {

// The image library runs for the whole test program, as it does for the application, and
// the C library follows the locale of the environment, as it does under Qt: the suite
// runs in the users' locale (a decimal comma) as well as in C.
class MagickEnvironment : public ::testing::Environment {
public:
    // setlocale with "" takes the locale named by LC_ALL or LANG; a null result stops the setup
    // before the session is made.
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr)
            << "the locale the environment names is not installed";
        session.emplace();
    }
    // Resetting the optional ends the session after the last test, mirroring its creation in
    // SetUp.
    void TearDown() override { session.reset(); }

private:
    std::optional<inkveil::TMagickSession> session;
};

// The initializer runs before main, so the environment is registered before any test starts; gtest
// owns the object from here on.
[[maybe_unused]] ::testing::Environment* const magickEnvironment =
    ::testing::AddGlobalTestEnvironment(new MagickEnvironment);

} // namespace

QString DataFile(const QString& name) {
    return QStringLiteral(INKVEIL_TEST_DATA "/") + name;
}

int Run(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err) {
    // The tools the tests run speak in the C locale, and use their own image-library
    // policy, not the program's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("MAGICK_CONFIGURE_PATH"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    if (!process.waitForStarted(30000))
        return -1;
    // Closing the tool's input at once gives it end of file, so a tool that reads standard input
    // cannot wait for it.
    process.closeWriteChannel();
    process.waitForFinished(600000);
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
    // A crash gives -1 instead of whatever exit code the process state holds.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void MakePdfFromPostScript(const QString& pdfPath, const QByteArray& postscript) {
    const QString psPath = pdfPath + QStringLiteral(".ps");
    WriteAll(psPath, postscript);
    QByteArray err;
    const int code = Run(QStringLiteral("gs"),
                         {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                          "-sOutputFile=" + pdfPath, psPath},
                         nullptr, &err);
    // The PostScript file is removed before the assertion, so a failed gs run leaves no .ps
    // behind.
    QFile::remove(psPath);
    ASSERT_EQ(code, 0) << err.toStdString();
}

void MakeNumberedPdf(const QString& pdfPath, int count, int width, int height) {
    // For n from 1 to count: grey level (n mod 10) * 20 / 255 and a 60 x 60 square at x = 20 + (n
    // mod 10) * 30; page 13, say, gets grey 60/255 and its square at x = 110.
    const QByteArray ps = QStringLiteral(R"(%!PS
/Helvetica findfont 24 scalefont setfont
1 1 %1 {
  /n exch def
  << /PageSize [%2 %3] >> setpagedevice
  n 10 mod 20 mul 255 div setgray
  20 n 10 mod 30 mul add 40 60 60 rectfill
  0 setgray 20 20 moveto (Page ) show n 5 string cvs show
  showpage
} for
)")
                              .arg(count)
                              .arg(width)
                              .arg(height)
                              .toLatin1();
    MakePdfFromPostScript(pdfPath, ps);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int GhostscriptProcesses(const QByteArray& marker) {
    return ChildProcesses("gs", marker);
}

int ChildProcessesLeft(const QByteArray& name, const QByteArray& marker) {
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for up to five seconds, then counts once more so the result is the latest
    // state.
    while (ChildProcesses(name, marker) > 0 && clock.elapsed() < 5000)
        QThread::msleep(20);
    return ChildProcesses(name, marker);
}

int ChildProcesses(const QByteArray& name, const QByteArray& marker) {
    int found = 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toInt(&isPid);
        // Only numeric entries of /proc are processes.
        if (!isPid)
            continue;
        // /proc/PID/stat: "pid (comm) state ppid ..."
        const QByteArray stat = ReadAll("/proc/" + entry + "/stat");
        // The name is taken between the first '(' and the last ')'; the fields after ") " begin
        // with state, then parent pid: "123 (gs) S 456 ..." gives "S" and "456".
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0 || stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1) != name)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields[0] == "Z")
            continue;
        // With no marker only children of this program count; with one, any process whose command
        // line holds it counts, whatever its parent.
        if (marker.isEmpty() ? fields[1].toLongLong() == QCoreApplication::applicationPid()
                             : ReadAll("/proc/" + entry + "/cmdline").contains(marker))
            ++found;
    }
    return found;
}

QByteArray PdfOfObjects(const std::vector<QByteArray>& objects, const QByteArray& trailer) {
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Each offset is taken before its object is appended, so it is the byte where "N 0 obj"
        // begins.
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qsizetype(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the free head of the list, so /Size is the object count plus one; each entry is
    // exactly 20 bytes: ten offset digits, " 00000 n " and a newline.
    pdf +=
        "xref\n0 " + QByteArray::number(qsizetype(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(objects.size() + 1)) +
           " /Root 1 0 R" + trailer + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray RawPdf(const std::vector<RawPage>& pages) {
    const int count = int(pages.size());
    // Objects: 1 catalog, 2 page tree, then for page k a page (3 + 2k) and its content (4 + 2k).
    std::vector<QByteArray> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int k = 0; k < count; ++k)
        kids += QByteArray::number(3 + 2 * k) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) +
                      " >>");
    for (const RawPage& page : pages) {
        // Two objects per page: for the second page four objects exist already, so the page is 5
        // and its content 6, as 3 + 2k and 4 + 2k give.
        const int self = int(objects.size()) + 1;
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                          QByteArray::number(page.width) + " " + QByteArray::number(page.height) +
                          "] /Contents " + QByteArray::number(self + 1) + " 0 R >>");
        objects.push_back("<< /Length " + QByteArray::number(page.content.size()) +
                          " >>\nstream\n" + page.content + "\nendstream");
    }
    return PdfOfObjects(objects);
}

QByteArray BadHuffmanJpeg() {
    QByteArray jpeg = ReadAll(DataFile("photo.jpg"));
    // After the FF C4 marker come two length bytes and one class/id byte, so the sixteen code
    // counts sit at offsets 5 to 20; table > 0 also skips the case where no marker is found.
    const qsizetype table = jpeg.indexOf("\xff\xc4");
    for (int k = 0; table > 0 && k < 16; ++k)
        jpeg[table + 5 + k] = '\xff';
    return jpeg;
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Truncate drops any longer earlier content of the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QImage CommentedPicture(const QSize& size, const QColor& fill, const QString& comment) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(fill);
    picture.setText("Comment", comment);
    return picture;
}

QByteArray TextPdf(const QByteArray& mediaBox, const QByteArray& cropBox, int rotate,
                   const QByteArray& content, const QByteArray& font) {
    const QByteArray crop = cropBox.isEmpty() ? QByteArray() : " /CropBox [" + cropBox + "]";
    // Objects 4 and 5 are the content stream and the font that the page names as /F1.
    const std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "]" + crop + " /Rotate " +
            QByteArray::number(rotate) +
            " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /" + font + " >>"};
    return PdfOfObjects(objects);
}

} // namespace fixtures
