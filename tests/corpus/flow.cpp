/*
 * Writes paragraphs and tables down the pages of a TLayout between fixed margins, with y as the
 * cursor for the next line's top. Break wraps pieces greedily into lines by their measured word
 * widths. Paragraph and the table rows use Break, then hand each line to the layout's Write at a
 * computed x and baseline. Before drawing, Room compares the height needed with the bottom margin
 * and calls NewPage when it does not fit; NewPage moves y back to the top margin.
 */
#include "flow.h"

#include <QFontMetricsF>
#include <algorithm>

namespace inkveil::corpus {

TFlow::TFlow(TLayout& layout, double left, double right, double top, double bottom)
    : y(top), FLayout(layout), FLeft(left), FRight(right), FTop(top), FBottom(bottom) {}

double TFlow::LineHeight(const TStyle& style) {
    // The font's height is scaled by the style's lineFactor, so a 12-unit font with factor 1.5
    // takes 18.
    return QFontMetricsF(style.font).height() * style.lineFactor;
}

double TFlow::Baseline(const TStyle& style, double top) {
    const QFontMetricsF metrics(style.font);
    // The spare leading is split evenly above and below the text: with font height 12 and line
    // height 18, the baseline sits 3 lower than top plus the ascent.
    return top + metrics.ascent() + (LineHeight(style) - metrics.height()) / 2;
}

std::vector<TPieces> TFlow::Break(const QFont& font, const TPieces& pieces, double width) const {
    const QFontMetricsF metrics(font);
    const double space = metrics.horizontalAdvance(u' ');
    const std::vector<TPieces> words = Words(pieces);
    std::vector<TPieces> lines;
    std::size_t start = 0;
    double used = 0;
    // Greedy fill: a word stays on the current line if it fits with one space before it. With
    // widths 40, 40 and 30, a space of 5 and a width of 100, the running width goes 40, 85, then
    // 120, which overflows. The lines are then the first two words and the third.
    for (std::size_t k = 0; k < words.size(); ++k) {
        const double advance = metrics.horizontalAdvance(WordText(words[k]));
        // The k > start test keeps at least one word on each line, so a word wider than the width
        // stands alone rather than producing an empty line.
        if (k > start && used + space + advance > width) {
            lines.push_back(JoinWords(words, start, k));
            start = k;
            used = advance;
        } else {
            used += (k > start ? space : 0) + advance;
        }
    }
    // With no words this pushes nothing, and the result is an empty vector.
    if (start < words.size())
        lines.push_back(JoinWords(words, start, words.size()));
    return lines;
}

void TFlow::Paragraph(const TStyle& style, const TPieces& pieces, TAlign align, double first,
                      double after, double indent) {
    const double width = FRight - FLeft - indent;
    // The first line is broken on its own: it may be shorter than the rest.
    std::vector<TPieces> lines;
    {
        // Only the first line is taken from the break at the narrower width. The remaining lines
        // are joined back with single spaces and broken again at the full width, because their
        // narrow breaks would waste room.
        const std::vector<TPieces> trial = Break(style.font, pieces, width - first);
        if (!trial.empty()) {
            lines.push_back(trial.front());
            TPieces rest;
            for (std::size_t k = 1; k < trial.size(); ++k) {
                if (!rest.empty())
                    rest.emplace_back(QStringLiteral(" "));
                rest.insert(rest.end(), trial[k].begin(), trial[k].end());
            }
            for (TPieces& line : Break(style.font, rest, width))
                lines.push_back(std::move(line));
        }
    }
    const double height = LineHeight(style);
    // The whole paragraph's height is reserved at once, so a paragraph that does not fit starts on
    // a new page instead of being split at the bottom margin.
    Room(double(lines.size()) * height);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const double left = FLeft + indent + (k == 0 ? first : 0);
        const double room = width - (k == 0 ? first : 0);
        const double used = TLayout::Width(style.font, lines[k]);
        double x = left;
        double extra = 0;
        switch (align) {
        case TAlign::Left:
            break;
        case TAlign::Right:
            x = left + room - used;
            break;
        case TAlign::Centre:
            x = left + (room - used) / 2;
            break;
        // Gaps on every line but the last are widened equally: room 200, used 170 and four words
        // give 10 more per gap. A line with a single word stays left-aligned.
        case TAlign::Justify:
            if (k + 1 < lines.size()) {
                const std::size_t words = Words(lines[k]).size();
                if (words > 1)
                    extra = (room - used) / double(words - 1);
            }
            break;
        }
        FLayout.Write(style, x, Baseline(style, y), lines[k], extra);
        y += height;
    }
    y += after;
}

void TFlow::Room(double height) {
    if (y + height > FBottom)
        NewPage();
}

void TFlow::NewPage() {
    FLayout.NewPage();
    y = FTop;
}

double TFlow::RowHeight(const std::vector<TColumn>& columns, const std::vector<TPieces>& cells,
                        const TStyle& style, double padding) const {
    // Starts at one line, so a row of empty cells still takes one line's height plus padding.
    std::size_t lines = 1;
    // Cells beyond the column count are ignored. Padding on both sides narrows the width each cell
    // wraps in.
    for (std::size_t k = 0; k < cells.size() && k < columns.size(); ++k)
        lines = std::max(lines, Break(style.font, cells[k], columns[k].width - 2 * padding).size());
    return double(lines) * LineHeight(style) + 2 * padding;
}

void TFlow::Row(const std::vector<TColumn>& columns, const std::vector<TPieces>& cells,
                const TStyle& style, double padding, const QColor& tint) {
    const double height = RowHeight(columns, cells, style, padding);
    double x = FLeft;
    // Every column is framed even when cells is shorter, which leaves empty boxes. An invalid
    // tint, such as QColor() gives, skips the fill.
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const QRectF cell(x, y, columns[k].width, height);
        if (tint.isValid())
            FLayout.Fill(cell, tint);
        FLayout.Frame(cell, QColor(60, 60, 60), Pt(0.5));
        if (k < cells.size()) {
            double top = y + padding;
            const double room = columns[k].width - 2 * padding;
            for (const TPieces& line : Break(style.font, cells[k], room)) {
                const double used = TLayout::Width(style.font, line);
                double left = x + padding;
                if (columns[k].align == TAlign::Right)
                    left += room - used;
                else if (columns[k].align == TAlign::Centre)
                    left += (room - used) / 2;
                FLayout.Write(style, left, Baseline(style, top), line);
                top += LineHeight(style);
            }
        }
        x += columns[k].width;
    }
    y += height;
}

void TFlow::Table(const std::vector<TColumn>& columns, const std::vector<TPieces>& header,
                  const std::vector<std::vector<TPieces>>& rows, const TStyle& headStyle,
                  const TStyle& style, double padding) {
    const QColor tint(225, 225, 225);
    // The header is reserved together with the first row, so both start on the same page when they
    // fit there.
    Room(RowHeight(columns, header, headStyle, padding) +
         (rows.empty() ? 0 : RowHeight(columns, rows.front(), style, padding)));
    Row(columns, header, headStyle, padding, tint);
    for (const std::vector<TPieces>& row : rows) {
        // Each row is checked on its own against the bottom margin. One that would cross it starts
        // a new page, and that page opens with the header again.
        if (y + RowHeight(columns, row, style, padding) > FBottom) {
            NewPage();
            Row(columns, header, headStyle, padding, tint);
        }
        Row(columns, row, style, padding, QColor());
    }
}

} // namespace inkveil::corpus
