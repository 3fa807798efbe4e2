#include "rulings.h"

#include <QRgb>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace inkveil {
namespace {

// The lengths that tell a ruling from print, in pixels, from the page's longer side: an A4
// page at 150 to 300 dpi, or a phone's photo of one. Print of 10 to 14 points is 20 to 40
// pixels tall there; a line is at least twice that long, as thin as a ruling of up to a
// millimetre, and passes under crossing ink (a descender, a crossing ruling) as wide as a
// bold stroke or two. A box's side is at least a quarter of the shortest line.
struct TSizes {
    int minLine = 0;
    int maxThick = 0;
    int maxGap = 0;
    int minSide = 0;
};

TSizes SizesFor(QSize size) {
    const int longSide = std::max(size.width(), size.height());
    TSizes sizes;
    sizes.minLine = std::max(40, longSide / 35);
    sizes.maxThick = std::max(4, longSide / 300);
    sizes.maxGap = 2 * sizes.maxThick;
    sizes.minSide = sizes.minLine / 4;
    return sizes;
}

// The paper's grey level is taken in square blocks of this many pixels a side: small enough to
// follow a photo's light falling off, large enough that print never covers three quarters of
// one. A pixel is dark, ink or line, below four fifths of its block's paper: the faint grey of a
// printed ruling is, a scan's noise on the paper is not.
constexpr int Block = 32;

// The paper of each block of the page: its grey level, and its colour to paint lines over with.
class TPaper {
public:
    TPaper(const QImage& rgb32, const std::vector<uchar>& grey)
        : FColumns((rgb32.width() + Block - 1) / Block),
          FRows((rgb32.height() + Block - 1) / Block), FLevels(std::size_t(FColumns) * FRows, 255),
          FColours(FLevels.size(), qRgb(255, 255, 255)) {
        const int width = rgb32.width();
        const int height = rgb32.height();
        std::array<int, 256> counts{};
        for (int row = 0; row < FRows; ++row)
            for (int column = 0; column < FColumns; ++column) {
                counts.fill(0);
                const int left = column * Block;
                const int right = std::min(width, left + Block);
                const int bottom = std::min(height, (row + 1) * Block);
                for (int y = row * Block; y < bottom; ++y) {
                    const uchar* line = grey.data() + std::size_t(y) * width;
                    for (int x = left; x < right; ++x)
                        ++counts[line[x]];
                }
                const int pixels = (right - left) * (bottom - row * Block);
                // The level a quarter of the block's pixels are at or above.
                int level = 255;
                for (int above = 0; level > 0; --level) {
                    above += counts[std::size_t(level)];
                    if (4 * above >= pixels)
                        break;
                }
                // The paper's colour: the mean of the pixels near that level, for a photo's
                // tinted paper is painted with its tint.
                long r = 0, g = 0, b = 0, n = 0;
                for (int y = row * Block; y < bottom; ++y) {
                    const uchar* line = grey.data() + std::size_t(y) * width;
                    const QRgb* colours = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
                    for (int x = left; x < right; ++x)
                        if (std::abs(line[x] - level) <= 16) {
                            r += qRed(colours[x]);
                            g += qGreen(colours[x]);
                            b += qBlue(colours[x]);
                            ++n;
                        }
                }
                const std::size_t k = std::size_t(row) * FColumns + column;
                FLevels[k] = uchar(level);
                if (n)
                    FColours[k] = qRgb(int(r / n), int(g / n), int(b / n));
                else
                    FColours[k] = qRgb(level, level, level);
            }
    }

    // The paper's grey level and its colour at pixel (x, y).
    int At(int x, int y) const { return FLevels[Index(x, y)]; }
    QRgb ColourAt(int x, int y) const { return FColours[Index(x, y)]; }

private:
    std::size_t Index(int x, int y) const { return std::size_t(y / Block) * FColumns + x / Block; }

    int FColumns;
    int FRows;
    std::vector<uchar> FLevels;
    std::vector<QRgb> FColours;
};

// A page's pixels as strips across a direction of lines: for horizontal lines each strip is a
// column of pixels, top to bottom; for vertical lines each strip is a row. A line crosses
// every strip along it in a short run.
struct TStrips {
    const uchar* data = nullptr;
    int count = 0;
    int length = 0;
    const uchar* Strip(int s) const { return data + std::size_t(s) * length; }
};

// Where a chain crosses one strip: pixels from..to of it; a strip the chain passes under
// crossing ink has from > to.
struct TRun {
    int from = 1;
    int to = 0;
    bool Empty() const { return from > to; }
};

// Thin runs of dark pixels in consecutive strips, each near the one before: a line followed
// along a page that may be a little turned. It passes strips where crossing ink makes the run
// thick (or a speck of dust breaks it).
struct TChain {
    int first = 0;
    std::vector<TRun> runs;
    int own = 0;
    // The last strip it was seen in: a run of its own, or ink over its place.
    int seen = 0;
    int Last() const { return first + int(runs.size()) - 1; }
    int Span() const { return int(runs.size()); }
    // The last strip's run is always a run of its own.
    const TRun& End() const { return runs.back(); }
};

// Drops from a chain's ends the pieces of a few strips that a gap parts from the rest: a speck
// of dust or a letter's stroke near the end of a line, not the line.
void TrimSpecks(TChain& chain, const TSizes& sizes) {
    // The own runs in a row from strip index from on, going by step.
    const auto pieceAt = [&](int from, int step) {
        int length = 0;
        for (int k = from; k >= 0 && k < chain.Span() && !chain.runs[std::size_t(k)].Empty();
             k += step)
            ++length;
        return length;
    };
    for (;;) {
        const int length = pieceAt(0, 1);
        if (length >= chain.Span() || length > sizes.maxThick)
            break;
        std::size_t next = std::size_t(length);
        while (chain.runs[next].Empty())
            ++next;
        chain.runs.erase(chain.runs.begin(), chain.runs.begin() + std::ptrdiff_t(next));
        chain.first += int(next);
        chain.own -= length;
    }
    for (;;) {
        const int length = pieceAt(chain.Span() - 1, -1);
        if (length >= chain.Span() || length > sizes.maxThick)
            break;
        std::size_t last = chain.runs.size() - 1 - std::size_t(length);
        while (chain.runs[last].Empty())
            --last;
        chain.runs.resize(last + 1);
        chain.own -= length;
    }
}

// The chains of thin runs in the strips that span at least keep strips.
std::vector<TChain> FindChains(const TStrips& strips, const TSizes& sizes, int keep) {
    std::vector<TChain> found;
    std::vector<TChain> active;
    std::vector<int> keys;
    std::vector<TRun> runs;
    std::vector<TChain> started;
    const auto close = [&](TChain& chain) {
        TrimSpecks(chain, sizes);
        if (chain.Span() >= keep)
            found.push_back(std::move(chain));
    };
    for (int s = 0; s < strips.count; ++s) {
        const uchar* strip = strips.Strip(s);
        runs.clear();
        for (int i = 0; i < strips.length;) {
            if (!strip[i]) {
                ++i;
                continue;
            }
            int j = i;
            while (j < strips.length && strip[j])
                ++j;
            if (j - i <= sizes.maxThick)
                runs.push_back({i, j - 1});
            i = j;
        }

        // Chains whose place has been paper for longer than a speck's gap are done: a line
        // goes on under ink of any width (print standing on it), not over paper. The rest are
        // kept in the order of their last runs, to be looked up by position.
        std::size_t kept = 0;
        for (std::size_t k = 0; k < active.size(); ++k) {
            if (s - active[k].seen - 1 > sizes.maxGap)
                close(active[k]);
            else if (kept++ != k)
                active[kept - 1] = std::move(active[k]);
        }
        active.resize(kept);
        std::sort(active.begin(), active.end(),
                  [](const TChain& a, const TChain& b) { return a.End().from < b.End().from; });
        keys.resize(active.size());
        for (std::size_t k = 0; k < active.size(); ++k)
            keys[k] = active[k].End().from;

        // Each run continues the chain nearest to it that ends across from it (drifting a pixel
        // a strip, a little more after a gap), one run a chain; the others start chains.
        const int reach = sizes.maxThick + 2 + sizes.maxGap / 4;
        started.clear();
        for (const TRun& run : runs) {
            std::size_t best = active.size();
            int bestOffset = 0;
            for (std::size_t k = std::size_t(
                     std::lower_bound(keys.begin(), keys.end(), run.from - reach) - keys.begin());
                 k < active.size() && keys[k] <= run.to + reach; ++k) {
                const TChain& chain = active[k];
                if (chain.Last() == s)
                    continue;
                const int drift = 1 + std::min(s - chain.Last() - 1, sizes.maxGap) / 4;
                const TRun& end = chain.End();
                if (run.from > end.to + drift || run.to < end.from - drift)
                    continue;
                const int offset = std::abs(run.from + run.to - end.from - end.to);
                if (best == active.size() || offset < bestOffset ||
                    (offset == bestOffset && chain.own > active[best].own)) {
                    best = k;
                    bestOffset = offset;
                }
            }
            if (best == active.size()) {
                TChain chain;
                chain.first = s;
                chain.runs.push_back(run);
                chain.own = 1;
                chain.seen = s;
                started.push_back(std::move(chain));
                continue;
            }
            TChain& chain = active[best];
            chain.runs.resize(std::size_t(s - chain.first), TRun());
            chain.runs.push_back(run);
            ++chain.own;
            chain.seen = s;
        }
        for (TChain& chain : active)
            if (chain.Last() != s && strip[(chain.End().from + chain.End().to) / 2])
                chain.seen = s;
        for (TChain& chain : started)
            active.push_back(std::move(chain));
    }
    for (TChain& chain : active)
        close(chain);
    return found;
}

// A chain is a line when its own runs cover most of its span: crossing ink and specks leave
// gaps in a line, but a row of letters' bars with stems between them is more gap than bar.
bool MostlyOwn(const TChain& chain) {
    return 10 * chain.own >= 7 * chain.Span();
}

// Whether the chain runs unbroken for half a line's least length somewhere, as a ruling does
// between the print and rulings that cross it. Strokes of letters at the same height along a
// line of print (the bars of "+ 359" at its middle) make a chain as long, but in pieces no
// longer than a letter.
bool LongSomewhere(const TChain& chain, const TSizes& sizes) {
    int stretch = 0;
    for (const TRun& run : chain.runs) {
        stretch = run.Empty() ? 0 : stretch + 1;
        if (2 * stretch >= sizes.minLine)
            return true;
    }
    return false;
}

// Whether other ink crosses or touches the chain somewhere: a strip it passes where the dark
// run at its place is too thick for the line alone (a letter's stroke, a crossing ruling), not
// where the line is merely broken.
bool Crossed(const TChain& chain, const TStrips& strips) {
    int previous = 0;
    for (int k = 0; k < chain.Span(); ++k) {
        if (!chain.runs[std::size_t(k)].Empty()) {
            previous = k;
            continue;
        }
        int next = k + 1;
        while (chain.runs[std::size_t(next)].Empty())
            ++next;
        const TRun& before = chain.runs[std::size_t(previous)];
        const TRun& after = chain.runs[std::size_t(next)];
        const double t = double(k - previous) / (next - previous);
        const double from = before.from + t * (after.from - before.from);
        const double to = before.to + t * (after.to - before.to);
        const int middle = int(0.5 * (from + to) + 0.5);
        if (middle >= 0 && middle < strips.length && strips.Strip(chain.first + k)[middle])
            return true;
    }
    return false;
}

// Flags of a pixel: on a line's band, horizontal or vertical, and whether that band is the
// line's own run there (not a strip it passes under ink).
enum : uchar {
    HorizontalBand = 1,
    HorizontalOwn = 2,
    VerticalBand = 4,
    VerticalOwn = 8,
};

// Marks a chain's band in the flags, with a pixel of the line's soft edge either side: its own
// runs, the strips it passes under ink (between the runs either side of them), and
// beyond its ends as far as a crossing line is thick (where a table's rulings meet in a corner).
void MarkBand(const TChain& chain, bool horizontal, const TSizes& sizes, int width, int height,
              std::vector<uchar>& flags) {
    const uchar band = horizontal ? HorizontalBand : VerticalBand;
    const uchar own = horizontal ? HorizontalOwn : VerticalOwn;
    const int count = horizontal ? width : height;
    const int length = horizontal ? height : width;
    const auto mark = [&](int s, TRun run, uchar bits) {
        if (s < 0 || s >= count)
            return;
        for (int i = std::max(0, run.from - 1); i <= std::min(length - 1, run.to + 1); ++i) {
            const std::size_t at =
                horizontal ? std::size_t(i) * width + s : std::size_t(s) * width + i;
            flags[at] |= bits;
        }
    };
    const int span = chain.Span();
    int previous = 0;
    for (int k = 0; k < span; ++k) {
        const TRun& run = chain.runs[std::size_t(k)];
        if (!run.Empty()) {
            mark(chain.first + k, run, uchar(band | own));
            previous = k;
            continue;
        }
        int next = k + 1;
        while (chain.runs[std::size_t(next)].Empty())
            ++next;
        const TRun& before = chain.runs[std::size_t(previous)];
        const TRun& after = chain.runs[std::size_t(next)];
        const int thick = std::max(before.to - before.from, after.to - after.from);
        const double t = double(k - previous) / (next - previous);
        const int from = int(before.from + t * (after.from - before.from) + 0.5);
        mark(chain.first + k, {from, from + thick}, band);
    }
    for (int k = 1; k <= sizes.maxThick + 1; ++k) {
        mark(chain.first - k, chain.runs.front(), band);
        mark(chain.Last() + k, chain.End(), band);
    }
}

// Whether a horizontal band lies at the vertical chain's top end (or its bottom end), a few
// pixels either way: the chain meets a ruling there. A box's side may stop short of the ruling
// or poke through it by a pixel or two.
bool MeetsHorizontal(const TChain& chain, bool atTop, const TSizes& sizes, int width, int height,
                     const std::vector<uchar>& flags) {
    const TRun& run = atTop ? chain.runs.front() : chain.End();
    const int end = atTop ? chain.first : chain.Last();
    for (int y = std::max(0, end - sizes.maxThick - 2);
         y <= std::min(height - 1, end + sizes.maxThick + 2); ++y)
        for (int x = std::max(0, run.from); x <= std::min(width - 1, run.to); ++x)
            if (flags[std::size_t(y) * width + x] & HorizontalBand)
                return true;
    return false;
}

// A box's side: where it stands across the row (the middle of its runs), its thickness, and
// the first and last pixels along it, in page pixels.
struct TSide {
    double x = 0;
    int thick = 0;
    int top = 0;
    int bottom = 0;
};

TSide SideOf(const TChain& chain) {
    TSide side;
    side.top = chain.first;
    side.bottom = chain.Last();
    for (const TRun& run : chain.runs)
        if (!run.Empty()) {
            side.x += 0.5 * (run.from + run.to);
            side.thick = std::max(side.thick, run.to - run.from + 1);
        }
    side.x /= chain.own;
    return side;
}

// The rows of boxes the sides make: sides of the same height, each within a box and a half of
// the one before it, left to right; a box wider than tall ends a row. A box's inside keeps
// clear of its sides.
std::vector<TBoxRow> BoxRows(std::vector<TSide> sides) {
    std::sort(sides.begin(), sides.end(), [](const TSide& a, const TSide& b) { return a.x < b.x; });
    std::vector<std::vector<TSide>> rows;
    for (const TSide& side : sides) {
        const auto joins = [&](const std::vector<TSide>& row) {
            const TSide& last = row.back();
            const int height = last.bottom - last.top;
            return std::abs(side.top - last.top) * 4 <= height &&
                   std::abs(side.bottom - last.bottom) * 4 <= height && side.x > last.x &&
                   side.x - last.x <= 1.5 * height;
        };
        const auto row = std::find_if(rows.begin(), rows.end(), joins);
        if (row != rows.end())
            row->push_back(side);
        else
            rows.push_back({side});
    }
    std::vector<TBoxRow> found;
    for (const std::vector<TSide>& row : rows) {
        TBoxRow boxes;
        for (std::size_t k = 1; k < row.size(); ++k) {
            const TSide& a = row[k - 1];
            const TSide& b = row[k];
            const QRect inside(
                QPoint(int(std::ceil(a.x + a.thick / 2.0)) + 1, std::min(a.top, b.top)),
                QPoint(int(std::floor(b.x - b.thick / 2.0)) - 1, std::max(a.bottom, b.bottom)));
            if (inside.width() <= 0 || inside.height() <= 0)
                continue;
            // A box wider than it is tall holds more than a character: a table's cell.
            if (5 * inside.width() > 6 * inside.height()) {
                if (!boxes.boxes.empty())
                    found.push_back(std::move(boxes));
                boxes = TBoxRow();
                continue;
            }
            boxes.boxes.push_back(inside);
        }
        if (!boxes.boxes.empty())
            found.push_back(std::move(boxes));
    }
    return found;
}

} // namespace

TRulings WithoutRulings(const QImage& page) {
    if (page.isNull())
        return {page, {}};
    const QImage rgb32 = page.convertToFormat(QImage::Format_RGB32);
    const int width = rgb32.width();
    const int height = rgb32.height();
    const TSizes sizes = SizesFor(rgb32.size());

    std::vector<uchar> grey(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        for (int x = 0; x < width; ++x)
            grey[std::size_t(y) * width + x] = uchar(qGray(line[x]));
    }
    const TPaper paper(rgb32, grey);
    // Dark pixels row by row (for vertical lines) and column by column (for horizontal ones).
    std::vector<uchar> rows(grey.size());
    std::vector<uchar> columns(grey.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[std::size_t(y) * width + x] =
                5 * grey[std::size_t(y) * width + x] < 4 * paper.At(x, y);
    // Turned a block at a time, which keeps both sides in the cache.
    for (int top = 0; top < height; top += Block)
        for (int left = 0; left < width; left += Block)
            for (int x = left; x < std::min(width, left + Block); ++x)
                for (int y = top; y < std::min(height, top + Block); ++y)
                    columns[std::size_t(x) * height + y] = rows[std::size_t(y) * width + x];

    std::vector<uchar> flags(grey.size(), 0);
    bool found = false;
    // A ruling that nothing crosses or touches is left as it is: OCR's layout analysis takes
    // it for a line, and reads the print near it as it always has.
    const TStrips columnStrips{columns.data(), width, height};
    const TStrips rowStrips{rows.data(), height, width};
    for (const TChain& chain : FindChains(columnStrips, sizes, sizes.minLine))
        if (MostlyOwn(chain) && LongSomewhere(chain, sizes) && Crossed(chain, columnStrips)) {
            MarkBand(chain, true, sizes, width, height, flags);
            found = true;
        }
    std::vector<TSide> sides;
    // Long vertical lines; and the sides of boxes, shorter, that stand on a horizontal ruling
    // and hang from one. A letter's stem meets a ruling at one end at most.
    for (const TChain& chain : FindChains(rowStrips, sizes, sizes.minSide)) {
        if (!MostlyOwn(chain))
            continue;
        const bool side = found && chain.Span() < 2 * sizes.minLine &&
                          MeetsHorizontal(chain, true, sizes, width, height, flags) &&
                          MeetsHorizontal(chain, false, sizes, width, height, flags);
        if (side)
            sides.push_back(SideOf(chain));
        else if (chain.Span() < sizes.minLine || !LongSomewhere(chain, sizes) ||
                 !Crossed(chain, rowStrips))
            continue;
        MarkBand(chain, false, sizes, width, height, flags);
        found = true;
    }
    if (!found)
        return {page, {}};

    // A line's own runs are painted over; where it passes under other ink, only where that ink
    // is a crossing line. Beside print that crosses it, a line is left as it is for a pixel: a
    // stroke's soft edge lies there (a wider margin leaves stubs of the line that read as marks).
    const auto underPrint = [&](uchar f) {
        return (f & (HorizontalBand | VerticalBand)) && !(f & (HorizontalOwn | VerticalOwn)) &&
               !((f & HorizontalBand) && (f & VerticalBand));
    };
    const auto besidePrint = [&](int x, int y, bool horizontal) {
        for (int k = -1; k <= 1; ++k) {
            const int nx = horizontal ? x + k : x;
            const int ny = horizontal ? y : y + k;
            if (k == 0 || nx < 0 || ny < 0 || nx >= width || ny >= height)
                continue;
            const uchar f = flags[std::size_t(ny) * width + nx];
            if (underPrint(f) && (f & (horizontal ? HorizontalBand : VerticalBand)))
                return true;
        }
        return false;
    };
    QImage cleaned = rgb32;
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(cleaned.scanLine(y));
        const uchar* flag = flags.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            const uchar f = flag[x];
            const bool crossing = (f & HorizontalBand) && (f & VerticalBand);
            const bool own = ((f & HorizontalOwn) && !besidePrint(x, y, true)) ||
                             ((f & VerticalOwn) && !besidePrint(x, y, false));
            if (own || crossing)
                line[x] = paper.ColourAt(x, y);
        }
    }
    return {cleaned, BoxRows(std::move(sides))};
}

} // namespace inkveil
