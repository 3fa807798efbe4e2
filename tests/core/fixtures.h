#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace fixtures {

// Folder of the small files kept with the tests.
QString DataFile(const QString& name);

// Runs a tool with an argument vector, in the C locale and with the system's image-library
// policy; returns its exit code (-1 when it could not start), standard output in out when
// given.
int Run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
        QByteArray* err = nullptr);

// Writes a PDF made by Ghostscript from a PostScript program.
void MakePdfFromPostScript(const QString& pdfPath, const QByteArray& postscript);

// A PDF of count pages of width x height points; page n carries a filled square whose grey
// level and position depend on n, and a line of text.
void MakeNumberedPdf(const QString& pdfPath, int count, int width = 612, int height = 792);

// A PDF written byte by byte, one page per entry: its size in points and its content
// stream (uncompressed).
struct RawPage {
    double width;
    double height;
    QByteArray content;
};
QByteArray RawPdf(const std::vector<RawPage>& pages);

// A PDF file of the objects, numbered from 1 in their order (the catalog first), with its
// cross-reference table; trailer: more entries of the trailer (" /Info 5 0 R").
QByteArray PdfOfObjects(const std::vector<QByteArray>& objects, const QByteArray& trailer = {});

// A one-page PDF whose content draws text with /F1, a standard Type 1 font (Helvetica unless
// named), its boxes as given ("0 0 400 600"; no crop box when empty), turned by /Rotate.
QByteArray TextPdf(const QByteArray& mediaBox, const QByteArray& cropBox, int rotate,
                   const QByteArray& content, const QByteArray& font = "Helvetica");

// Live (not zombie) processes named gs whose parent is this test program, or whose
// command line contains marker when one is given.
int GhostscriptProcesses(const QByteArray& marker = {});
// The same for processes of the name (as /proc shows it: at most 15 characters).
int ChildProcesses(const QByteArray& name, const QByteArray& marker = {});
// Waits up to five seconds for those processes to end; how many are left.
int ChildProcessesLeft(const QByteArray& name, const QByteArray& marker = {});

QByteArray ReadAll(const QString& path);

// photo.jpg with its first Huffman table's code counts made impossible: the JPEG reader
// gives up on it with a warning and an image of 0 x 0 pixels.
QByteArray BadHuffmanJpeg();
void WriteAll(const QString& path, const QByteArray& bytes);

// A picture of the size in one colour whose text "Comment" holds the comment, as editors and
// scanners leave one in the files they write.
QImage CommentedPicture(const QSize& size, const QColor& fill, const QString& comment);

} // namespace fixtures
