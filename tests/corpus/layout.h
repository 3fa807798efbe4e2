#pragma once

// A document laid out word by word in layout units (1/1200 inch from the page's top-left
// corner): what is drawn on each page, and the ink box of every word and of every marked
// stretch (planted item, kept name, decoy), one box per printed line. Every variant draws the
// same layout through its own transform and maps the boxes through the same transform.

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;

namespace inkveil::corpus {

constexpr double kLayoutDpi = 1200;
// A4 as the PDF writer sizes it: 595 x 842 points.
constexpr double kPageWidth = 595.0 / 72 * kLayoutDpi;
constexpr double kPageHeight = 842.0 / 72 * kLayoutDpi;
// Points and millimetres in layout units.
constexpr double Pt(double points) {
    return points / 72 * kLayoutDpi;
}
constexpr double Mm(double millimetres) {
    return millimetres / 25.4 * kLayoutDpi;
}

// What a marked stretch of text is to the benchmark.
enum class TMarkRole {
    Item,  // personal data the search must find
    Keep,  // a name the run passes as an exception: it must stay unmarked
    Decoy, // looks like personal data and is not: it must stay unmarked
};

struct TMark {
    TMarkRole role = TMarkRole::Item;
    // Items: the kind's command-line name ("egn", "person"); decoys: what they are ("case
    // number"); kept names: empty.
    QString kind;
    QString text;              // as printed
    int page = -1;             // 0-based
    std::vector<QRectF> boxes; // ink, layout units, one per printed line
};

// Text of a paragraph: plain, or a marked stretch (mark: its index among the layout's marks).
struct TPiece {
    TPiece(const QString& text, int mark = -1) : text(text), mark(mark) {}
    TPiece(const char16_t* text) : text(QString::fromUtf16(text)) {}
    QString text;
    int mark = -1;
};
using TPieces = std::vector<TPiece>;

// The pieces' words, the runs between spaces, each as pieces of their marks ("Петров" of a
// name, then a plain ",").
std::vector<TPieces> Words(const TPieces& pieces);
// A word's text.
QString WordText(const TPieces& word);
// Words from..to as pieces again, single spaces between them.
TPieces JoinWords(const std::vector<TPieces>& words, std::size_t from, std::size_t to);

struct TStyle {
    QFont font;
    QColor colour = Qt::black;
    double lineFactor = 1.2; // line height over the font's height
};

// One thing drawn on a page.
struct TDrawing {
    enum class Kind { Text, Fill, Frame, Line };
    Kind kind = Kind::Text;
    QColor colour;
    QFont font;       // text
    QPointF origin;   // text: the left end of its baseline
    QString text;     // text
    QRectF rect;      // fill, frame
    QLineF line;      // line
    double width = 0; // frame, line: the pen's width
};

// A printed word and its ink box (layout units).
struct TWord {
    QString text;
    QRectF box;
};

struct TPageDrawing {
    std::vector<TDrawing> drawings; // in drawing order
    std::vector<TWord> words;
};

class TLayout {
public:
    // One empty page.
    TLayout();

    // The family at the size in points, unhinted so that its measures hold at every scale.
    static QFont Font(const QString& family, double points, bool bold = false, bool italic = false);

    // A marked stretch of text, to be written as a piece of a paragraph or a line.
    TPiece Item(const QString& kind, const QString& text);
    TPiece Keep(const QString& text);
    TPiece Decoy(const QString& what, const QString& text);

    int Page() const { return int(FPages.size()) - 1; }
    void NewPage() { FPages.emplace_back(); }

    // Width of the pieces written on one line with single spaces.
    static double Width(const QFont& font, const TPieces& pieces);
    // Writes the pieces on one line, its left end at x, its baseline at y: words drawn one by
    // one, each gap a space of the font and extraGap more.
    void Write(const TStyle& style, double x, double baseline, const TPieces& pieces,
               double extraGap = 0);
    // Each character of text (digits) centred in a box of its own; '.' stands between boxes
    // unboxed. mark: the marked stretch the characters are, or -1.
    void WriteInBoxes(const TStyle& style, const QRectF& firstBox, const QString& text, int mark);
    void Fill(const QRectF& rect, const QColor& colour);
    void Frame(const QRectF& rect, const QColor& colour, double width);
    void Line(const QLineF& line, const QColor& colour, double width);

    const std::vector<TPageDrawing>& Pages() const { return FPages; }
    const std::vector<TMark>& Marks() const { return FMarks; }
    // The texts of the kept names, each once, in order of first use.
    QStringList KeepTexts() const;

private:
    int AddMark(TMarkRole role, const QString& kind, const QString& text);
    // Adds the box to the mark on this page, joined to its box of the same line.
    void MarkBox(int mark, int line, const QRectF& box);
    void DrawText(const TStyle& style, const QPointF& origin, const QString& text);

    std::vector<TPageDrawing> FPages;
    std::vector<TMark> FMarks;
    std::vector<int> FMarkLine; // the line of each mark's last box
    int FLines = 0;
};

// Draws the page's drawings in layout units through the painter's transform.
void PaintPage(QPainter& painter, const TPageDrawing& page);

} // namespace inkveil::corpus
