#include "inkfit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace inkveil {
namespace {

// ---- the ink of one found word ----

// Less difference from the background than this is paper, not a mark (about an eighth of the
// way from white to black).
constexpr int MinContrast = 32;
// How far a covered mark's burn reaches beyond its outermost pixels: the faint edge that
// anti-aliasing or a scanner leaves around a stroke.
constexpr int Spare = 1;

// The background of a stretch of page: the middle value of each channel, as text, however
// dense, leaves most of a line's surroundings bare.
std::array<int, 3> Background(const QImage& rgb) {
    std::array<std::array<int, 256>, 3> counts{};
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                ++counts[c][p[c]];
    }
    const int half = rgb.width() * rgb.height() / 2;
    std::array<int, 3> middle{};
    for (int c = 0; c < 3; ++c) {
        int seen = 0;
        int v = 0;
        while (v < 255 && (seen += counts[c][v]) <= half)
            ++v;
        middle[c] = v;
    }
    return middle;
}

// ---- the layer against the page ----

// A mark this much darker than the paper around it is ink (about a third of white to black).
constexpr int InkContrast = 80;
// The page is measured at half its resolution; the paper around a point is the lightest
// value within this many (half-resolution) pixels, wider than any stroke of body text.
constexpr int PaperRadius = 4;

struct TGrid {
    int width = 0;
    int height = 0;
    int index(int x, int y) const { return y * width + x; }
};

// The lightest value within the radius, along rows or columns: the lightest of two, of four,
// of eight neighbours in turn, then of the nine of the window.
void RunningMax(const std::vector<uchar>& in, std::vector<uchar>& out, const TGrid& grid,
                bool alongRows) {
    static_assert(PaperRadius == 4, "the window is made of runs of 2, 4 and 8");
    const int length = alongRows ? grid.width : grid.height;
    const int lines = alongRows ? grid.height : grid.width;
    std::vector<uchar> line(std::size_t(length) + 2 * PaperRadius + 8, 0);
    std::vector<uchar> two(line.size()), four(line.size()), eight(line.size());
    for (int l = 0; l < lines; ++l) {
        // The line with PaperRadius dark cells before it and more after, which change no
        // maximum of the light.
        for (int k = 0; k < length; ++k)
            line[std::size_t(k + PaperRadius)] =
                in[std::size_t(alongRows ? grid.index(k, l) : grid.index(l, k))];
        const std::size_t size = line.size();
        for (std::size_t k = 0; k + 1 < size; ++k)
            two[k] = std::max(line[k], line[k + 1]);
        for (std::size_t k = 0; k + 3 < size; ++k)
            four[k] = std::max(two[k], two[k + 2]);
        for (std::size_t k = 0; k + 7 < size; ++k)
            eight[k] = std::max(four[k], four[k + 4]);
        // Cells k-4 .. k+4 of the line are cells k .. k+8 of the padded one.
        for (int k = 0; k < length; ++k)
            out[std::size_t(alongRows ? grid.index(k, l) : grid.index(l, k))] =
                std::max(eight[std::size_t(k)], line[std::size_t(k + 8)]);
        std::fill(line.begin(), line.end(), 0);
    }
}

struct TComponent {
    QRect box;
    int size = 0;
    int covered = 0;
};

// Connected marks of the mask, 8 neighbours; under[i] counts a pixel as covered.
std::vector<TComponent> Components(const std::vector<char>& ink, const std::vector<char>& under,
                                   const TGrid& grid) {
    std::vector<TComponent> components;
    std::vector<char> seen(ink.size(), 0);
    std::vector<int> stack;
    for (int y = 0; y < grid.height; ++y) {
        for (int x = 0; x < grid.width; ++x) {
            const int start = grid.index(x, y);
            if (!ink[std::size_t(start)] || seen[std::size_t(start)])
                continue;
            TComponent component;
            int left = x, right = x, top = y, bottom = y;
            seen[std::size_t(start)] = 1;
            stack.push_back(start);
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                const int px = at % grid.width;
                const int py = at / grid.width;
                ++component.size;
                component.covered += under[std::size_t(at)] ? 1 : 0;
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, py);
                bottom = std::max(bottom, py);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx;
                        const int ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= grid.width || ny >= grid.height)
                            continue;
                        const int next = grid.index(nx, ny);
                        if (ink[std::size_t(next)] && !seen[std::size_t(next)]) {
                            seen[std::size_t(next)] = 1;
                            stack.push_back(next);
                        }
                    }
            }
            component.box = QRect(QPoint(left, top), QPoint(right, bottom));
            components.push_back(component);
        }
    }
    return components;
}

// Shaped like a letter or a word of touching letters at the sizes of text (3 to 40 half-pixels,
// 4 to 38 points at 150 dpi), not a rule, a frame or a picture.
bool LooksLikeText(const TComponent& c) {
    const int h = c.box.height();
    return h >= 3 && h <= 40 && c.box.width() <= 12 * h && c.size >= 4;
}

// Rows of at least this many marks shaped like letters side by side are taken for text.
constexpr int RowLetters = 4;

int CountTextRows(std::vector<TComponent> marks) {
    std::sort(marks.begin(), marks.end(),
              [](const TComponent& a, const TComponent& b) { return a.box.left() < b.box.left(); });
    std::vector<int> parent(marks.size());
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int k) {
        while (parent[std::size_t(k)] != k)
            k = parent[std::size_t(k)] = parent[std::size_t(parent[std::size_t(k)])];
        return k;
    };
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const QRect a = marks[i].box;
        for (std::size_t j = i + 1; j < marks.size(); ++j) {
            const QRect b = marks[j].box;
            const int tallest = std::max(a.height(), b.height());
            if (b.left() > a.right() + 2 * tallest)
                break;
            const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
            const int smaller = std::min(a.height(), b.height());
            const bool alike = 2 * smaller >= tallest;
            if (alike && 2 * overlap >= smaller && b.left() - a.right() <= 3 * tallest / 2)
                parent[std::size_t(root(int(j)))] = root(int(i));
        }
    }
    std::vector<int> members(marks.size(), 0);
    for (std::size_t k = 0; k < marks.size(); ++k)
        ++members[std::size_t(root(int(k)))];
    return int(std::count_if(members.begin(), members.end(),
                             [](int n) { return n >= RowLetters; }));
}

// A glyph's box on the half-resolution grid, a pixel wider on each side for rounding.
QRect OnGrid(const QRectF& box, const TGrid& grid) {
    const QRectF b = box.normalized();
    const QRect r(QPoint(int(std::floor(b.left() / 2)) - 1, int(std::floor(b.top() / 2)) - 1),
                  QPoint(int(std::ceil(b.right() / 2)) + 1, int(std::ceil(b.bottom() / 2)) + 1));
    return r & QRect(0, 0, grid.width, grid.height);
}

bool IsBlank(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

QRect CoverInk(const QImage& page, const QRect& box, const TRowBand& band) {
    const QRect pageRect = page.rect();
    const QRect target = box & pageRect;
    if (target.isEmpty() || band.height() <= 0)
        return target;
    const int h = band.height();
    const QRect window =
        QRect(QPoint(target.left() - h, std::min(target.top(), band.top - h / 4)),
              QPoint(target.right() + h, std::max(target.bottom(), band.bottom + h / 4))) &
        pageRect;
    const QImage rgb = page.copy(window).convertToFormat(QImage::Format_RGB888);
    const std::array<int, 3> paper = Background(rgb);
    const TGrid grid{rgb.width(), rgb.height()};
    std::vector<uchar> difference(std::size_t(grid.width) * std::size_t(grid.height));
    for (int y = 0; y < grid.height; ++y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < grid.width; ++x, p += 3) {
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(int(p[c]) - paper[std::size_t(c)]));
            difference[std::size_t(grid.index(x, y))] = uchar(most);
        }
    }
    const QRect inBox = target.translated(-window.topLeft());
    int strongest = 0;
    for (int y = inBox.top(); y <= inBox.bottom(); ++y)
        for (int x = inBox.left(); x <= inBox.right(); ++x)
            strongest = std::max(strongest, int(difference[std::size_t(grid.index(x, y))]));
    if (strongest < MinContrast)
        return target;
    // The hit's own strokes set the measure: its faint edges join its marks, and text in
    // another colour beside it is seen as well.
    const int threshold = std::max(MinContrast, strongest / 3);
    std::vector<char> ink(difference.size());
    for (std::size_t k = 0; k < difference.size(); ++k)
        ink[k] = difference[k] >= threshold ? 1 : 0;
    std::vector<char> inside(difference.size(), 0);
    for (int y = inBox.top(); y <= inBox.bottom(); ++y)
        for (int x = inBox.left(); x <= inBox.right(); ++x)
            inside[std::size_t(grid.index(x, y))] = 1;

    QRect grown = target;
    for (const TComponent& mark : Components(ink, inside, grid)) {
        // A box that holds less than two fifths of a mark only grazes it (the comma after a
        // number): it is a neighbour's. A box cut short holds half of its last letter or more.
        const bool reached = mark.covered > 0 && mark.covered * 5 >= mark.size * 2;
        if (reached)
            grown |= mark.box.translated(window.topLeft()).adjusted(-Spare, -Spare, Spare, Spare);
    }
    return grown & pageRect;
}

bool TLayerFit::Matches() const {
    // Fewer glyphs than a word or two say too little to judge them by.
    constexpr int FewGlyphs = 8;
    constexpr double Agreement = 0.9;
    if (uncoveredTextRows > 0)
        return false;
    return glyphs < FewGlyphs || (glyphsWithInk >= Agreement && inkUnderGlyphs >= Agreement);
}

TLayerFit FitLayerToPixels(const TPageText& layer, const QImage& page) {
    TLayerFit fit;
    if (page.isNull())
        return fit;
    const QImage rgb = page.format() == QImage::Format_RGB888
                           ? page
                           : page.convertToFormat(QImage::Format_RGB888);
    const TGrid grid{(rgb.width() + 1) / 2, (rgb.height() + 1) / 2};
    const std::size_t cells = std::size_t(grid.width) * std::size_t(grid.height);
    // The darkest channel shows coloured ink as well as black; the darkest of four pixels keeps
    // thin strokes at half the resolution.
    std::vector<uchar> value(cells, 255);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* p = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, p += 3) {
            uchar& v = value[std::size_t(grid.index(x / 2, y / 2))];
            v = std::min({v, p[0], p[1], p[2]});
        }
    }
    std::vector<uchar> rows(cells), paper(cells);
    RunningMax(value, rows, grid, true);
    RunningMax(rows, paper, grid, false);
    std::vector<char> ink(cells);
    for (std::size_t k = 0; k < cells; ++k)
        ink[k] = int(paper[k]) - int(value[k]) >= InkContrast ? 1 : 0;

    // Where the glyphs lie, and which of them hold ink.
    std::vector<char> under(cells, 0);
    std::vector<char> inBand(cells, 0);
    int withInk = 0;
    for (const TTextLine& line : layer.lines) {
        QRect lineBox;
        for (const TTextGlyph& glyph : line.glyphs) {
            if (IsBlank(glyph.text))
                continue;
            const QRect r = OnGrid(glyph.box, grid);
            if (r.isEmpty())
                continue;
            ++fit.glyphs;
            lineBox |= r;
            bool holds = false;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const std::size_t at = std::size_t(grid.index(x, y));
                    under[at] = 1;
                    holds = holds || ink[at];
                }
            withInk += holds ? 1 : 0;
        }
        if (lineBox.isEmpty())
            continue;
        const QRect band =
            lineBox.adjusted(-lineBox.height(), 0, lineBox.height(), 0) & QRect(0, 0, grid.width, grid.height);
        for (int y = band.top(); y <= band.bottom(); ++y)
            std::fill_n(inBand.begin() + grid.index(band.left(), y), band.width(), 1);
    }
    if (fit.glyphs > 0)
        fit.glyphsWithInk = double(withInk) / fit.glyphs;

    // The marks shaped like text: those within the lines should lie under glyphs, and those
    // nowhere near a glyph are text the layer does not hold.
    long long bandInk = 0;
    long long bandInkUnder = 0;
    std::vector<TComponent> uncovered;
    std::vector<char> textMark(cells, 0);
    for (const TComponent& mark : Components(ink, under, grid)) {
        if (!LooksLikeText(mark))
            continue;
        if (mark.covered * 10 < mark.size * 3)
            uncovered.push_back(mark);
        for (int y = mark.box.top(); y <= mark.box.bottom(); ++y)
            for (int x = mark.box.left(); x <= mark.box.right(); ++x)
                textMark[std::size_t(grid.index(x, y))] = 1;
    }
    for (std::size_t k = 0; k < cells; ++k) {
        if (ink[k] && textMark[k] && inBand[k]) {
            ++bandInk;
            bandInkUnder += under[k] ? 1 : 0;
        }
    }
    if (bandInk > 0)
        fit.inkUnderGlyphs = double(bandInkUnder) / double(bandInk);
    fit.uncoveredTextRows = CountTextRows(std::move(uncovered));
    return fit;
}

} // namespace inkveil
