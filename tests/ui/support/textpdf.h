#pragma once

// PDFs with a text layer for the window's search tests, written byte by byte.

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace fakes {

// Writes a PDF with one page per entry, each of the given size in points, its lines printed
// top to bottom in 14-point Helvetica from 20 points in and 30 points down, 24 points apart.
// The lines must be ASCII. At 150 dots per inch a page of 300 x 200 points comes in as
// 625 x 417 pixels.
void WriteTextPdf(const QString& fileName, const QList<QStringList>& pages,
                  QSizeF points = QSizeF(300, 200));

} // namespace fakes
