/*
 * Writes a minimal text PDF by hand: catalog, page tree and one Helvetica font first, then a page
 * object and its content stream for each page, and last the cross-reference table of byte offsets
 * and the trailer pointing at it.
 */
#include "textpdf.h"

#include <QFile>
#include <stdexcept>
#include <vector>

namespace fakes {

namespace {

// A PDF string literal: backslashes and parentheses escaped.
QByteArray PdfString(const QString& text) {
    QByteArray escaped;
    // toLatin1 turns any character outside Latin-1 into '?'; for example a(b) becomes (a\(b\)).
    for (const char c : text.toLatin1()) {
        if (c == '\\' || c == '(' || c == ')')
            escaped += '\\';
        escaped += c;
    }
    return '(' + escaped + ')';
}

} // namespace

void WriteTextPdf(const QString& fileName, const QList<QStringList>& pages, QSizeF points) {
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content for each page.
    const auto number = [](qsizetype n) { return QByteArray::number(n); };
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", QByteArray(),
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                       "/Encoding /WinAnsiEncoding >>"};
    QByteArray kids;
    for (const QStringList& lines : pages) {
        // Objects are numbered from 1 in vector order, so the first page is object 4 with its
        // content at 5, and the second is 6 and 7.
        const qsizetype page = qsizetype(objects.size()) + 1;
        kids += number(page) + " 0 R ";
        QByteArray content =
            "BT /F1 14 Tf 24 TL 20 " + number(qsizetype(points.height() - 30)) + " Td\n";
        for (const QString& line : lines)
            content += PdfString(line) + " Tj T*\n";
        content += "ET";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(qsizetype(points.width())) +
            ' ' + number(qsizetype(points.height())) +
            "] /Resources << /Font << /F1 3 0 R >> >> /Contents " + number(page + 1) + " 0 R >>");
        objects.push_back("<< /Length " + number(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    // Filled in only now, once every page's reference is known.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + number(pages.size()) + " >>";

    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += number(qsizetype(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 heads the free list; every entry is exactly 20 bytes, and /Size counts object 0 as
    // well.
    pdf += "xref\n0 " + number(qsizetype(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + number(qsizetype(objects.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + number(xref) + "\n%%EOF\n";

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

} // namespace fakes
