/*
 * Breaks runs of marked text into words, places them on the current page as drawing records, and
 * replays a page's records onto a QPainter. Marks are made by Item, Keep and Decoy, each returning
 * an index that travels inside a TPiece; when Write or WriteInBoxes places such a piece, MarkBox
 * gathers its ink rectangles on the page. The last entry of FPages is the page being drawn, and
 * the constructor opens one so that it exists from the start. Each Write or WriteInBoxes call
 * bumps FLines, which lets MarkBox tell lines apart. A marked stretch has to stay on one page.
 */
#include "layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <stdexcept>

namespace inkveil::corpus {

// Splits only at spaces and joins across piece boundaries, so one word can hold fragments with
// different marks. For example, {"ab c", none} and {"d e", mark 2} give [ab], [c, d(2)] and
// [e(2)]. Repeated spaces make no empty words, and empty input gives no words.
std::vector<TPieces> Words(const TPieces& pieces) {
    std::vector<TPieces> words(1);
    for (const TPiece& piece : pieces) {
        qsizetype start = 0;
        for (qsizetype k = 0; k <= piece.text.size(); ++k) {
            if (k < piece.text.size() && piece.text[k] != u' ')
                continue;
            if (k > start)
                words.back().emplace_back(piece.text.mid(start, k - start), piece.mark);
            // A new word starts only after a space, and only once the current word has text; the k
            // == size pass ends a piece without ending its word.
            if (k < piece.text.size() && !words.back().empty())
                words.emplace_back();
            start = k + 1;
        }
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

QString WordText(const TPieces& word) {
    QString text;
    for (const TPiece& piece : word)
        text += piece.text;
    return text;
}

// Takes the half-open range [from, to) and puts a space piece between words, so Words splits the
// result at the same places again.
TPieces JoinWords(const std::vector<TPieces>& words, std::size_t from, std::size_t to) {
    TPieces pieces;
    for (std::size_t k = from; k < to; ++k) {
        if (k > from)
            pieces.emplace_back(QStringLiteral(" "));
        pieces.insert(pieces.end(), words[k].begin(), words[k].end());
    }
    return pieces;
}

// ---- TLayout ----

TLayout::TLayout() {
    NewPage();
}

QFont TLayout::Font(const QString& family, double points, bool bold, bool italic) {
    QFont font(family);
    font.setPixelSize(int(Pt(points) + 0.5));
    font.setBold(bold);
    font.setItalic(italic);
    // Without hinting, glyph outlines and advances are not snapped to the pixel grid.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// FMarks and FMarkLine stay index-parallel. A page of -1 means the mark has not been placed, and a
// line of -1 means no box has been recorded for it.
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

// Gives each distinct text once, in the order it was first marked.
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
    // Boxes from the same line are merged, so a mark that covers two words in one Write becomes
    // one box that spans the gap. A mark that wraps gets one box per line.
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

// Adds the word advances plus one space between each pair. This matches how far Write moves when
// extraGap is 0.
double TLayout::Width(const QFont& font, const TPieces& pieces) {
    const QFontMetricsF metrics(font);
    const std::vector<TPieces> words = Words(pieces);
    double width = 0;
    for (const TPieces& word : words)
        width += metrics.horizontalAdvance(WordText(word));
    if (!words.empty())
        width += double(words.size() - 1) * metrics.horizontalAdvance(u' ');
    return width;
}

void TLayout::Write(const TStyle& style, double x, double baseline, const TPieces& pieces,
                    double extraGap) {
    const QFontMetricsF metrics(style.font);
    const double space = metrics.horizontalAdvance(u' ');
    const int line = ++FLines;
    for (const TPieces& word : Words(pieces)) {
        const QString text = WordText(word);
        DrawText(style, {x, baseline}, text);
        FPages.back().words.push_back(
            {text, metrics.tightBoundingRect(text).translated(x, baseline)});
        qsizetype prefix = 0;
        for (const TPiece& fragment : word) {
            if (fragment.mark >= 0) {
                // A fragment's box starts after the advance of the word text in front of it. For
                // the word "c"+"d(2)", the box for d is offset by advance("c").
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
    // Centres the cap height in the box. With top 100, height 20 and cap height 10, the baseline
    // is at 115, so capitals span 105 to 115.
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
        // Every character carries the same mark on the same line, so the boxes merge into one
        // rectangle over the whole run.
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

void PaintPage(QPainter& painter, const TPageDrawing& page) {
    // Draws the records in the order they were made, so a later fill covers earlier text.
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
            // With no brush, the rectangle is only outlined and is not filled with the previous
            // brush.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(drawing.rect);
            break;
        case TDrawing::Kind::Line:
            // A flat cap stops the stroke exactly at the line's end points.
            painter.setPen(QPen(drawing.colour, drawing.width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(drawing.line);
            break;
        }
    }
}

} // namespace inkveil::corpus
