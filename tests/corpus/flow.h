#pragma once

// Text flowing down the pages of a layout between margins: paragraphs wrapped into lines and
// kept whole on a page, tables row by row.

#include "layout.h"

#include <vector>

namespace inkveil::corpus {

enum class TAlign { Left, Centre, Right, Justify };

// Paragraphs and tables written down the pages of a layout, from the top margin to the bottom
// one.
class TFlow {
public:
    TFlow(TLayout& layout, double left, double right, double top, double bottom);

    TLayout& Layout() { return FLayout; }
    double Left() const { return FLeft; }
    double Right() const { return FRight; }
    // The top of the next line.
    double y = 0;

    // The pieces wrapped within the margins (indent: more on the left of every line, first:
    // more on the first line). A justified paragraph's last line is left-aligned.
    void Paragraph(const TStyle& style, const TPieces& pieces, TAlign align = TAlign::Justify,
                   double first = 0, double after = Pt(4), double indent = 0);
    // Lines of one paragraph as they would be broken, with no drawing.
    std::vector<TPieces> Break(const QFont& font, const TPieces& pieces, double width) const;
    // The height of a line of the style.
    static double LineHeight(const TStyle& style);
    // The baseline of a line of the style whose top is at top.
    static double Baseline(const TStyle& style, double top);

    void Space(double height) { y += height; }
    // A new page unless the height still fits on this one.
    void Room(double height);
    void NewPage();

    struct TColumn {
        double width;
        TAlign align = TAlign::Left;
    };
    // A table with a grid: a header row on a tint, then the rows; a cell's text wraps within
    // its column. A row that does not fit starts a new page, the header repeated.
    void Table(const std::vector<TColumn>& columns, const std::vector<TPieces>& header,
               const std::vector<std::vector<TPieces>>& rows, const TStyle& headStyle,
               const TStyle& style, double padding = Pt(3));

private:
    double RowHeight(const std::vector<TColumn>& columns, const std::vector<TPieces>& cells,
                     const TStyle& style, double padding) const;
    void Row(const std::vector<TColumn>& columns, const std::vector<TPieces>& cells,
             const TStyle& style, double padding, const QColor& tint);

    TLayout& FLayout;
    double FLeft;
    double FRight;
    double FTop;
    double FBottom;
};

} // namespace inkveil::corpus
