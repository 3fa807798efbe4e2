#pragma once

// The marks a burn over the hits leaves, and the short label a mark may carry: the kind of
// what it covers ("[ЕГН]"), a name's initials ("И.П.Г.", as courts publish acts) or a fixed
// text ("заличено"), drawn into the box as pixels like the box itself.

#include "findmark.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace inkveil {

// What a burned box says.
struct TMarkLabel {
    enum class TMode { None, Kind, Initials, Text };
    TMode mode = TMode::None;
    // The fixed text of TMode::Text.
    QString text;
    friend bool operator==(const TMarkLabel&, const TMarkLabel&) = default;
};

// The label of the command line's --label value: "none", "kind", "initials" or any other
// text, which is then the fixed text; std::nullopt for an empty value.
std::optional<TMarkLabel> MarkLabelOf(const QString& value);

// The label a hit's box carries: none; the kind in brackets ("[ЕГН]", "[адрес]", "[заличено]"
// for a text or an expression); a name's initials ("И.П.Г."), other kinds by their kind; or
// the fixed text.
QString LabelFor(const TFindHit& hit, const TMarkLabel& label);

// One burned box: its page (0-based), its rectangle in page pixels, and its label (empty: none).
struct TMark {
    int page = 0;
    QRect rect;
    QString label;
    friend bool operator==(const TMark&, const TMark&) = default;
};

// The boxes a burn over the hits fills, padded and clipped to each page's size, in the order of
// the hits (see MarkRects); a hit's label goes into its widest box.
std::vector<TMark> MarksOf(const std::vector<TFindHit>& hits, const std::vector<QSize>& pageSizes,
                           const TMarkLabel& label);

// The pixels of a mark of the size: filled with the colour (red in bits 0-7, green 8-15, blue
// 16-23), the label in black or white, whichever stands out more, centred and as large as fits
// inside with a margin. The box alone when the label is empty or cannot be drawn readably inside
// it. Throws the program's error when the image library fails.
QImage LabelledBox(QSize size, std::uint32_t colour, const QString& label);

// Burns the mark into the document's page: the box filled, its label drawn into it.
void BurnMark(TMyMagic& document, const TMark& mark, std::uint32_t colour);

// "ЕГН 4, имена 12, текст 3": how many hits of each kind, kinds in the order of
// kAllIdentifiers, texts and expressions last.
QString CountsByKind(const std::vector<TFindHit>& hits);

} // namespace inkveil
