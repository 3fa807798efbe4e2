#include "fixtures.h"

#include "magic.h"

#include <QFile>
#include <QProcess>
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
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr)
            << "the locale the environment names is not installed";
        session.emplace();
    }
    void TearDown() override { session.reset(); }

private:
    std::optional<inkveil::TMagickSession> session;
};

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
    process.closeWriteChannel();
    process.waitForFinished(600000);
    if (out)
        *out = process.readAllStandardOutput();
    if (err)
        *err = process.readAllStandardError();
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
    QFile::remove(psPath);
    ASSERT_EQ(code, 0) << err.toStdString();
}

void MakeNumberedPdf(const QString& pdfPath, int count, int width, int height) {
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

QByteArray BadHuffmanJpeg() {
    QByteArray jpeg = ReadAll(DataFile("photo.jpg"));
    const qsizetype table = jpeg.indexOf("\xff\xc4");
    for (int k = 0; table > 0 && k < 16; ++k)
        jpeg[table + 5 + k] = '\xff';
    return jpeg;
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

} // namespace fixtures
