// The reading worker: parses an untrusted file, given as its standard input, for the program
// that started it, and answers in frames on its standard output. Whatever the file does to the
// libraries here ends this process alone.
//
//   inkveil-reader pdf-check COPY NAME [PASSWORD]
//       reads the PDF with qpdf and writes it anew to COPY; answers "PDFC": the page count
//       (int32) and the pages' area in square points (double), little-endian. NAME: the
//       file's name in messages. PASSWORD: a file in the private folder holding the
//       document's password, removed once read; the copy is then written decrypted. A PDF
//       that opens only with a password is answered "PASS": "needed" when none was given,
//       "wrong" when the one given does not open it.
//
//   inkveil-reader image FORMAT NAME MAXFRAMES
//       decodes the raster image (PNG, JPEG, TIFF, GIF or BMP), refusing more than MAXFRAMES
//       frames, and answers its pages as 8-bit pixels (see imagereader.h).
//
// Any failure is answered with "FAIL" and its description, and exit status 1.

#include "errors.h"
#include "images.h"
#include "pdfreader.h"
#include "reader.h"
#include "sandbox.h"
#include "text.h"
#include "workfolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>

using namespace inkveil;

namespace {

int Usage() {
    std::fputs("inkveil-reader: the program's reading worker, started by the program only\n",
               stderr);
    return 2;
}

void CheckPdf(const QString& copy, const std::string& name, const char* passwordFile) {
    // The password's file is removed once read: the password stays on disk no longer than it
    // must.
    std::optional<std::string> password;
    if (passwordFile) {
        QFile file(QString::fromLocal8Bit(passwordFile));
        const bool opened = file.open(QIODevice::ReadOnly);
        password = opened ? file.readAll().toStdString() : std::string();
        file.remove();
        if (!opened)
            RaiseError(std::string(passwordFile) + ": " + file.errorString().toStdString());
    }
    double area = 0;
    int count = 0;
    try {
        count = WriteCheckedPdf(stdin, name, copy, &area, password ? &*password : nullptr);
    } catch (const TPasswordRefused& e) {
        SendFrame("PASS", e.Given() ? "wrong" : "needed");
        return;
    }
    QByteArray answer(12, '\0');
    qToLittleEndian<qint32>(count, answer.data());
    quint64 bits = 0;
    std::memcpy(&bits, &area, sizeof bits);
    qToLittleEndian<quint64>(bits, answer.data() + 4);
    SendFrame("PDFC", answer);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2)
        return Usage();
    // The tests' way to make the worker die as a library's fatal error would end it.
    if (qEnvironmentVariableIsSet("INKVEIL_READER_TEST_ABORT"))
        std::abort();
    // What the file does to the libraries here cannot write anywhere but the program's private
    // folder, where the program looks for what it asked for.
    const QString given = qEnvironmentVariable(WorkFolderVariable().toLatin1().constData());
    if (!given.isEmpty())
        ConfineWritesTo(given);
    const std::string operation = argv[1];
    try {
        if (operation == "pdf-check" && (argc == 4 || argc == 5)) {
            CheckPdf(QString::fromLocal8Bit(argv[2]), argv[3], argc == 5 ? argv[4] : nullptr);
            return 0;
        }
        if (operation == "image" && argc == 5) {
            SendImage(argv[2], argv[3], argv[4]);
            return 0;
        }
        if (RunTextOperation(argc, argv))
            return 0;
        return Usage();
    } catch (const std::bad_alloc&) {
        SendFrame("FAIL", "not enough memory to read it");
    } catch (const TError& e) {
        SendFrame("FAIL", QByteArray::fromStdString(e.Description()));
    } catch (const std::exception& e) {
        SendFrame("FAIL", QByteArray(e.what()));
    }
    return 1;
}
