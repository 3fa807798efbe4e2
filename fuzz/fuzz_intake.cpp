// Fuzzes the reading of files, as a user's file reaches the program: the signature check,
// the image readers behind the ping checks, the page model every page is made into, qpdf's
// parse and rewrite of a PDF, and the check that a file holds page pixels only (verify).
// Ghostscript runs in a process of its own and renders only the rewritten copy; it is not reached
// from here. An image is decoded as the reading worker decodes it and its answer taken in as the
// program takes it, both in this process.
//
// Besides crashes, leaks and undefined behaviour, it stops on two broken promises:
//   - a failure that is not the program's one error naming the file;
//   - a page that is not of the page model (an 8-bit step in each 16-bit channel, opaque),
//     or whose bitmap differs from its pixels;
//   - a file whose check from its bytes differs from its check from the disk;
//   - the reading worker's framed answer taken in as frames longer than allowed, or as other
//     than the program's error; the same bytes, as an image's answer, taken in as other than
//     pages of the model or the program's error naming the file;
//   - a page's text or list of pages from the worker taken in other than as the program's error
//     naming the file, or a text taken in whose boxes cannot be searched and marked.

#include "errors.h"
#include "filledfields.h"
#include "frames.h"
#include "imagereader.h"
#include "images.h"
#include "intake.h"
#include "magic.h"
#include "pagetext.h"
#include "pdfreader.h"
#include "textframes.h"
#include "verify.h"
#include "wandptr.h"
#include "workfolder.h"

#include <QFile>
#include <QImage>
#include <QRgba64>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace inkveil;

namespace {

constexpr char ErrorForm[] = "An error ocurred. Description: ";

// Smaller limits than the program's: a page as large as the fuzzer's memory cap is only
// slow, and a document of thousands of frames slower still.
constexpr MagickSizeType MaxSide = 4096;
constexpr MagickSizeType MaxArea = 8 * 1024 * 1024;
constexpr int MaxPages = 32;

struct TFuzzSession {
    TMagickSession session;
    QString input;
    QString copy;

    TFuzzSession() {
        SetMagickResourceLimit(WidthResource, MaxSide);
        SetMagickResourceLimit(HeightResource, MaxSide);
        SetMagickResourceLimit(AreaResource, MaxArea);
        SetPageLimit(MaxPages);
        input = WorkFolder() + QStringLiteral("/input");
        copy = WorkFolder() + QStringLiteral("/checked.pdf");
    }
};

TFuzzSession& Session() {
    // Ends at exit, which removes the private folder.
    static TFuzzSession session;
    return session;
}

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    std::abort();
}

void CheckErrorForm(const std::exception& error) {
    const std::string message = error.what();
    if (message.rfind(ErrorForm, 0) != 0)
        Broken("an error outside the program's form: " + message);
    if (message.find(QFile::encodeName(Session().input).toStdString()) == std::string::npos &&
        message.find(QFile::encodeName(Session().copy).toStdString()) == std::string::npos)
        Broken("an error that does not name the file: " + message);
}

bool OfModel(const QRgba64 pixel) {
    return pixel.red() % 257 == 0 && pixel.green() % 257 == 0 && pixel.blue() % 257 == 0 &&
           pixel.alpha() == 65535;
}

// Every page of the document against its bitmap, at its corners and its middle.
void CheckPages(TMyMagic& document) {
    for (int i = 0; i < document.GetPageCount(); ++i) {
        document.SetPageIndex(i);
        if (document.GetPageIndex() != i)
            Broken("page " + std::to_string(i) + " cannot be made current");
        const QSize size = document.GetPageSize();
        QImage bitmap;
        document.DrawToBitmap(bitmap);
        if (bitmap.size() != size)
            Broken("a bitmap of another size than its page");
        const int xs[] = {0, size.width() / 2, size.width() - 1};
        const int ys[] = {0, size.height() / 2, size.height() - 1};
        for (const int y : ys)
            for (const int x : xs) {
                const QRgba64 pixel = document.GetPixel(x, y);
                if (!OfModel(pixel))
                    Broken("a pixel outside the page model on page " + std::to_string(i));
                const QRgb shown = bitmap.pixel(x, y);
                if (qRed(shown) != pixel.red8() || qGreen(shown) != pixel.green8() ||
                    qBlue(shown) != pixel.blue8())
                    Broken("the bitmap differs from the page on page " + std::to_string(i));
            }
    }
}

// Every page taken is a page of the store: a size, grey or RGB, rows that can be read.
void CheckModelPages(const TPageList& pages) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const TPageImage& page = *pages[i];
        if (page.Width() <= 0 || page.Height() <= 0)
            Broken("a page without pixels: page " + std::to_string(i));
        const TPageRead pixels(page);
        if (pixels.Channels() != 1 && pixels.Channels() != 3)
            Broken("a page neither grey nor RGB: page " + std::to_string(i));
        std::vector<std::uint8_t> rgb(std::size_t(page.Width()) * 3);
        for (const int y : {0, page.Height() / 2, page.Height() - 1})
            pixels.RgbRow(y, rgb.data());
    }
}

// The image decoded as the worker decodes it, its frames taken by the program's side.
void ReadImage(FileKind kind) {
    TFuzzSession& session = Session();
    TImageFrames pages(session.input, kind, MaxPages, MaxPages, nullptr);
    const int fd = ::open(QFile::encodeName(session.input).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Broken("the input cannot be opened");
    try {
        SendImageFrames(fd, kind, QFile::encodeName(session.input).toStdString(), MaxPages,
                        [&pages](const char* tag, const QByteArray& payload) {
                            pages.Take(TFrame{QByteArray(tag, 4), payload});
                        });
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    TPageList list;
    pages.Finish(list);
    CheckModelPages(list);
}

// The bytes as the frames of an image's answer, taken by the program's side.
void TakeImageAnswer(const std::vector<TFrame>& frames) {
    TImageFrames pages(Session().input, FileKind::Png, MaxPages, MaxPages, nullptr);
    for (const TFrame& frame : frames)
        pages.Take(frame);
    TPageList list;
    pages.Finish(list);
    CheckModelPages(list);
}

QByteArray HeadOf(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.read(1024) : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Session();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzSession& session = Session();
    {
        QFile file(session.input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            Broken("the input cannot be written: " + file.errorString().toStdString());
    }
    const QByteArray head(reinterpret_cast<const char*>(data),
                          int(std::min<std::size_t>(size, 1024)));
    try {
        const QByteArray bytes =
            QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
        const TVerification fromBytes = VerifyBytes(bytes, session.input);
        const TVerification fromFile = VerifyFile(session.input);
        if (fromBytes.findings != fromFile.findings || fromBytes.pages != fromFile.pages)
            Broken("the check of the bytes differs from the check of the file");
    } catch (const std::runtime_error& error) {
        CheckErrorForm(error);
    }
    // The bytes as the reading worker's answer, cut into pieces of a size the first byte sets.
    std::vector<TFrame> answer;
    try {
        constexpr std::uint64_t MaxPayload = 4096;
        TFrameReader frames(MaxPayload);
        const std::size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
        for (std::size_t at = 0; at < size; at += piece) {
            frames.Append(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
            TFrame frame;
            while (frames.Next(frame))
                if (frame.tag.size() != 4 || std::uint64_t(frame.payload.size()) > MaxPayload)
                    Broken("a frame taken in beyond its form");
                else
                    answer.push_back(frame);
        }
    } catch (const std::runtime_error& error) {
        // Said about the file by the caller, which knows it.
        if (std::string(error.what()).rfind(ErrorForm, 0) != 0)
            Broken(std::string("a frame error outside the program's form: ") + error.what());
    }
    if (!answer.empty()) {
        try {
            TakeImageAnswer(answer);
        } catch (const std::runtime_error& error) {
            CheckErrorForm(error);
        }
    }
    // The bytes as the payload of a page's text and of a list of pages; a text taken in is
    // searched and its whole text marked, as the search does with it.
    const QByteArray payload =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const TPageText page = DecodePageText(payload, session.input);
        const TSearchText search = NormaliseForSearch(page, {true, true});
        MarksForSpan(page, search, 0, search.text.size());
    } catch (const std::runtime_error& error) {
        CheckErrorForm(error);
    }
    try {
        DecodePageList(payload, session.input);
    } catch (const std::runtime_error& error) {
        CheckErrorForm(error);
    }
    try {
        const FileKind kind = SniffFileKind(head);
        if (kind == FileKind::Pdf) {
            if (WriteCheckedPdf(session.input, session.copy) <= 0)
                return 0;
            // The copy is what Ghostscript reads: a PDF from its first byte that qpdf reads
            // again.
            if (SniffFileKind(HeadOf(session.copy)) != FileKind::Pdf)
                Broken("the checked copy is not a PDF");
            WriteCheckedPdf(session.copy, session.input + QStringLiteral(".again.pdf"));
        } else if (kind != FileKind::Unknown) {
            ReadImage(kind);
        } else {
            TMyMagic document;
            document.AddFile(session.input);
            CheckPages(document);
        }
    } catch (const std::runtime_error& error) {
        CheckErrorForm(error);
    }
    return 0;
}
