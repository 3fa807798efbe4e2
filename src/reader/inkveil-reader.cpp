// The reading worker: parses an untrusted file, given as its standard input, for the program
// that started it, and answers in frames on its standard output. Whatever the file does to the
// libraries here ends this process alone.
//
//   inkveil-reader pdf-check COPY NAME
//       reads the PDF with qpdf and writes it anew to COPY; answers "PDFC": the page count
//       (int32) and the pages' area in square points (double), little-endian. NAME: the
//       file's name in messages.
//
// Any failure is answered with "FAIL" and its description, and exit status 1.

#include "errors.h"
#include "pdfreader.h"
#include "reader.h"
#include "text.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

using namespace inkveil;

namespace {

int Usage() {
    std::fputs("inkveil-reader: the program's reading worker, started by the program only\n",
               stderr);
    return 2;
}

void CheckPdf(const QString& copy, const std::string& name) {
    double area = 0;
    const int count = WriteCheckedPdf(stdin, name, copy, &area);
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
    const std::string operation = argv[1];
    try {
        if (operation == "pdf-check" && argc == 4) {
            CheckPdf(QString::fromLocal8Bit(argv[2]), argv[3]);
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
