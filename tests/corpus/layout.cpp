#include "layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <stdexcept>

namespace inkveil::corpus {

namespace {

// A word's text as pieces of different marks ("Петров" of a name, then a plain ",").
struct TFragment {
    QString text;
    int mark = -1;
};
using TWordParts = std::vector<TFragment>;

std::vector<TWordParts> Words(const TPieces& pieces) {
    std::vector<TWordParts> words(1);
    for (const TPiece& piece : pieces) {
        qsizetype start = 0;
        for (qsizetype k = 0; k <= piece.text.size(); ++k) {
            if (k < piece.text.size() && piece.text[k] != u' ')
                continue;
            if (k > start)
                words.back().push_back({piece.text.mid(start, k - start), piece.mark});
            if (k < piece.text.size() && !words.back().empty())
                words.emplace_back();
            start = k + 1;
        }
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

QString TextOf(const TWordParts& word) {
    QString text;
    for (const TFragment& fragment : word)
        text += fragment.text;
    return text;
}

// The words as pieces again, single spaces between them.
TPieces Join(const std::vector<TWordParts>& words, std::size_t from, std::size_t to) {
    TPieces pieces;
    for (std::size_t k = from; k < to; ++k) {
        if (k > from)
            pieces.emplace_back(QStringLiteral(" "));
        for (const TFragment& fragment : words[k])
            pieces.emplace_back(fragment.text, fragment.mark);
    }
    return pieces;
}

} // namespace

// ---- TLayout ----

TLayout::TLayout() {
    NewPage();
}

QFont TLayout::Font(const QString& family, double points, bool bold, bool italic) {
    QFont font(family);
    font.setPixelSize(int(Pt(points) + 0.5));
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

int TLayout::AddMark(TMarkRole role, const QString& kind, const QString& text) {
    FMarks.push_back({role, kind, text, -1, {}});
    FMarkLine.push_back(-1);
    return int(FMarks.size()) - 1;
}

TPiece TLayout::Item(const QString& kind, const QString& text) {
    return {text, AddMark(TMarkRole::Item, kind, text)};
}

TPiece TLayout::Keep(const QString& text) {
    return {text, AddMark(TMarkRole::Keep, QString(), text)};
}

TPiece TLayout::Decoy(const QString& what, const QString& text) {
    return {text, AddMark(TMarkRole::Decoy, what, text)};
}

QStringList TLayout::KeepTexts() const {
    QStringList texts;
    for (const TMark& mark : FMarks)
        if (mark.role == TMarkRole::Keep && !texts.contains(mark.text))
            texts << mark.text;
    return texts;
}

void TLayout::MarkBox(int mark, int line, const QRectF& box) {
    TMark& target = FMarks[std::size_t(mark)];
    if (target.page < 0)
        target.page = Page();
    else if (target.page != Page())
        throw std::logic_error("a marked stretch of text runs over two pages");
    if (FMarkLine[std::size_t(mark)] == line)
        target.boxes.back() = target.boxes.back().united(box);
    else
        target.boxes.push_back(box);
    FMarkLine[std::size_t(mark)] = line;
}

void TLayout::DrawText(const TStyle& style, const QPointF& origin, const QString& text) {
    TDrawing drawing;
    drawing.kind = TDrawing::Kind::Text;
    drawing.colour = style.colour;
    drawing.font = style.font;
    drawing.origin = origin;
    drawing.text = text;
    FPages.back().drawings.push_back(drawing);
}

double TLayout::Width(const QFont& font, const TPieces& pieces) {
    const QFontMetricsF metrics(font);
    const std::vector<TWordParts> words = Words(pieces);
    double width = 0;
    for (const TWordParts& word : words)
        width += metrics.horizontalAdvance(TextOf(word));
    if (!words.empty())
        width += double(words.size() - 1) * metrics.horizontalAdvance(u' ');
    return width;
}

void TLayout::Write(const TStyle& style, double x, double baseline, const TPieces& pieces,
                    double extraGap) {
    const QFontMetricsF metrics(style.font);
    const double space = metrics.horizontalAdvance(u' ');
    const int line = ++FLines;
    for (const TWordParts& word : Words(pieces)) {
        const QString text = TextOf(word);
        DrawText(style, {x, baseline}, text);
        FPages.back().words.push_back({text, metrics.tightBoundingRect(text).translated(x, baseline)});
        qsizetype prefix = 0;
        for (const TFragment& fragment : word) {
            if (fragment.mark >= 0) {
                const double offset = metrics.horizontalAdvance(text.left(prefix));
                MarkBox(fragment.mark, line,
                        metrics.tightBoundingRect(fragment.text).translated(x + offset, baseline));
            }
            prefix += fragment.text.size();
        }
        x += metrics.horizontalAdvance(text) + space + extraGap;
    }
}

void TLayout::WriteInBoxes(const TStyle& style, const QRectF& firstBox, const QString& text,
                           int mark) {
    const QFontMetricsF metrics(style.font);
    const int line = ++FLines;
    const double baseline = firstBox.top() + (firstBox.height() + metrics.capHeight()) / 2;
    QRectF box = firstBox;
    for (const QChar c : text) {
        const QString character(c);
        const double advance = metrics.horizontalAdvance(character);
        double x = box.left() + (box.width() - advance) / 2;
        if (c == u'.') {
            // A separator between groups of boxes, on the baseline, taking a third of a box.
            x = box.left() + box.width() / 6 - advance / 2;
            box.translate(box.width() / 3, 0);
        } else {
            Frame(box, QColor(70, 70, 70), Pt(0.6));
            box.translate(box.width(), 0);
        }
        DrawText(style, {x, baseline}, character);
        const QRectF ink = metrics.tightBoundingRect(character).translated(x, baseline);
        FPages.back().words.push_back({character, ink});
        if (mark >= 0)
            MarkBox(mark, line, ink);
    }
}

void TLayout::Fill(const QRectF& rect, const QColor& colour) {
    TDrawing drawing;
    drawing.kind = TDrawing::Kind::Fill;
    drawing.rect = rect;
    drawing.colour = colour;
    FPages.back().drawings.push_back(drawing);
}

void TLayout::Frame(const QRectF& rect, const QColor& colour, double width) {
    TDrawing drawing;
    drawing.kind = TDrawing::Kind::Frame;
    drawing.rect = rect;
    drawing.colour = colour;
    drawing.width = width;
    FPages.back().drawings.push_back(drawing);
}

void TLayout::Line(const QLineF& line, const QColor& colour, double width) {
    TDrawing drawing;
    drawing.kind = TDrawing::Kind::Line;
    drawing.line = line;
    drawing.colour = colour;
    drawing.width = width;
    FPages.back().drawings.push_back(drawing);
}

// ---- TFlow ----

TFlow::TFlow(TLayout& layout, double left, double right, double top, double bottom)
    : y(top), FLayout(layout), FLeft(left), FRight(right), FTop(top), FBottom(bottom) {}

double TFlow::LineHeight(const TStyle& style) {
    return QFontMetricsF(style.font).height() * style.lineFactor;
}

double TFlow::Baseline(const TStyle& style, double top) {
    const QFontMetricsF metrics(style.font);
    return top + metrics.ascent() + (LineHeight(style) - metrics.height()) / 2;
}

std::vector<TPieces> TFlow::Break(const QFont& font, const TPieces& pieces, double width) const {
    const QFontMetricsF metrics(font);
    const double space = metrics.horizontalAdvance(u' ');
    const std::vector<TWordParts> words = Words(pieces);
    std::vector<TPieces> lines;
    std::size_t start = 0;
    double used = 0;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const double advance = metrics.horizontalAdvance(TextOf(words[k]));
        if (k > start && used + space + advance > width) {
            lines.push_back(Join(words, start, k));
            start = k;
            used = advance;
        } else {
            used += (k > start ? space : 0) + advance;
        }
    }
    if (start < words.size())
        lines.push_back(Join(words, start, words.size()));
    return lines;
}

void TFlow::Paragraph(const TStyle& style, const TPieces& pieces, TAlign align, double first,
                      double after, double indent) {
    const double width = FRight - FLeft - indent;
    // The first line is broken on its own: it may be shorter than the rest.
    std::vector<TPieces> lines;
    {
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
    std::size_t lines = 1;
    for (std::size_t k = 0; k < cells.size() && k < columns.size(); ++k)
        lines = std::max(lines, Break(style.font, cells[k], columns[k].width - 2 * padding).size());
    return double(lines) * LineHeight(style) + 2 * padding;
}

void TFlow::Row(const std::vector<TColumn>& columns, const std::vector<TPieces>& cells,
                const TStyle& style, double padding, const QColor& tint) {
    const double height = RowHeight(columns, cells, style, padding);
    double x = FLeft;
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
    Room(RowHeight(columns, header, headStyle, padding) +
         (rows.empty() ? 0 : RowHeight(columns, rows.front(), style, padding)));
    Row(columns, header, headStyle, padding, tint);
    for (const std::vector<TPieces>& row : rows) {
        if (y + RowHeight(columns, row, style, padding) > FBottom) {
            NewPage();
            Row(columns, header, headStyle, padding, tint);
        }
        Row(columns, row, style, padding, QColor());
    }
}

void PaintPage(QPainter& painter, const TPageDrawing& page) {
    for (const TDrawing& drawing : page.drawings) {
        switch (drawing.kind) {
        case TDrawing::Kind::Text:
            painter.setFont(drawing.font);
            painter.setPen(drawing.colour);
            painter.drawText(drawing.origin, drawing.text);
            break;
        case TDrawing::Kind::Fill:
            painter.fillRect(drawing.rect, drawing.colour);
            break;
        case TDrawing::Kind::Frame:
            painter.setPen(QPen(drawing.colour, drawing.width));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(drawing.rect);
            break;
        case TDrawing::Kind::Line:
            painter.setPen(QPen(drawing.colour, drawing.width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(drawing.line);
            break;
        }
    }
}

} // namespace inkveil::corpus
