#pragma once

// The pages with filled form fields, as the reading worker answers them.

#include <QByteArray>
#include <QString>
#include <vector>

namespace inkveil {

// The 0-based pages of the PDF given by its bytes that show a filled text or choice field, as
// PagesWithFilledFields answers them; qpdf reads it in the calling process, which only the
// reading worker should do. Empty when qpdf cannot read it.
std::vector<int> FilledFieldPages(const QByteArray& bytes);

// A list of 0-based page numbers as the payload of a frame, and back. DecodePageList throws the
// program's error naming fileName when the payload is not such a list.
QByteArray EncodePageList(const std::vector<int>& pages);
std::vector<int> DecodePageList(const QByteArray& payload, const QString& fileName);

} // namespace inkveil
