#include "ocr.h"

#include "constants.h"
#include "errors.h"
#include "progress.h"
#include "rulings.h"

#include <QRectF>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>
#include <vector>

#if defined(__unix__)
#include <dlfcn.h>
#endif

namespace inkveil {
namespace {

// The languages read, and the names their data files carry.
constexpr const char* Languages = "bul+eng";
struct TLanguage {
    const char* code;
    const char* name;
};
constexpr TLanguage LanguageData[] = {{"bul", "Bulgarian"}, {"eng", "English"}};

// While it lives, OpenMP parallel regions started on the calling thread run on that thread
// alone. Tesseract's recognition asks OpenMP for several threads at each step of its network;
// the caller already runs one page per core, and extra threads there only contend for the same
// cores, spinning while they wait (a page took four times as long on two cores). A limit of 0
// active levels makes every region inactive, and OpenMP keeps that limit per thread (libgomp
// since GCC 11), so other threads, the image library's among them, are left as they were; unlike
// OMP_THREAD_LIMIT, it needs nothing set before the libraries load. OpenMP is reached through
// the library Tesseract loaded, on Unix systems; where it is not found, this does nothing.
class TOneThreadForOpenMp {
public:
    TOneThreadForOpenMp() {
        const TApi& api = Api();
        if (api.set && api.get) {
            FSaved = api.get();
            api.set(0);
        }
    }
    ~TOneThreadForOpenMp() {
        if (FSaved >= 0)
            Api().set(FSaved);
    }
    TOneThreadForOpenMp(const TOneThreadForOpenMp&) = delete;
    TOneThreadForOpenMp& operator=(const TOneThreadForOpenMp&) = delete;

private:
    struct TApi {
        void (*set)(int) = nullptr;
        int (*get)() = nullptr;
    };
    static const TApi& Api() {
        static const TApi api = [] {
            TApi found;
#if defined(__unix__)
            found.set =
                reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
            found.get =
                reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "omp_get_max_active_levels"));
#endif
            return found;
        }();
        return api;
    }
    int FSaved = -1;
};

// A recognition engine started with both languages. Throws the program's error when it cannot
// start or when a language's data did not load.
void Start(tesseract::TessBaseAPI& api) {
    // Tesseract writes its notes ("Detected 12 diacritics", a data file it could not open) to
    // standard error; the program says what matters in its own message. The setting is shared
    // by every engine, so it is made once, before any engine reads.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        tesseract::TessBaseAPI settings;
#ifdef _WIN32
        settings.SetVariable("debug_file", "NUL");
#else
        settings.SetVariable("debug_file", "/dev/null");
#endif
    });
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    const std::string folder =
        prefix.isEmpty() ? std::string("Tesseract's tessdata folder") : prefix.toStdString();
    if (api.Init(nullptr, Languages, tesseract::OEM_LSTM_ONLY) != 0)
        RaiseError("cannot start Tesseract for text recognition: its language data "
                   "bul.traineddata and eng.traineddata could not be loaded from " +
                   folder);
    std::vector<std::string> loaded;
    api.GetLoadedLanguagesAsVector(&loaded);
    QStringList missing;
    for (const TLanguage& language : LanguageData)
        if (std::find(loaded.begin(), loaded.end(), language.code) == loaded.end())
            missing << QStringLiteral("%1 (%2.traineddata)").arg(language.name, language.code);
    if (!missing.isEmpty())
        RaiseError("Tesseract could not load its language data for " +
                   missing.join(QStringLiteral(" and ")).toStdString() + " from " + folder);
}

// The page grey and enlarged; Qt scales smoothly only in 32 bits a pixel.
QImage Enlarged(const QImage& page, QSize size) {
    return page.convertToFormat(QImage::Format_RGB32)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
}

// Tesseract asks this after each word it recognised whether to give up the page.
bool StopAsked(void* stop, int /*words*/) {
    return stop && static_cast<const std::atomic<bool>*>(stop)->load();
}

// The word's characters with the boxes Tesseract found for them, when they spell the word;
// otherwise none, and the word's box is cut evenly. A word's box may hold the ink of a mark
// Tesseract read as nothing (a quote after a number): its characters' own boxes leave it out.
std::vector<TTextGlyph> SymbolGlyphs(const tesseract::ResultIterator& word, const QString& text,
                                     double backX, double backY) {
    std::vector<TTextGlyph> glyphs;
    QString spelt;
    const std::unique_ptr<tesseract::ResultIterator> it(new tesseract::ResultIterator(word));
    do {
        const std::unique_ptr<const char[]> utf8(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        const QString symbol = utf8 ? QString::fromUtf8(utf8.get()).trimmed() : QString();
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!symbol.isEmpty() &&
            it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)) {
            glyphs.push_back({symbol, QRectF(QPointF(left * backX, top * backY),
                                             QPointF(right * backX, bottom * backY))});
            spelt += symbol;
        }
        if (spelt.size() > text.size())
            return {};
    } while (!it->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
             it->Next(tesseract::RIL_SYMBOL));
    if (spelt != text)
        return {};
    return glyphs;
}

// One word of one reading, in page pixels, before the words of two readings are put together.
struct TReadWord {
    QString text;
    QRectF box;
    std::vector<TTextGlyph> glyphs;
    float confidence = 0.0f;
    // The reading's line it stands in, counted from 0.
    int line = 0;
};

// Readings of whole pages made in this process.
std::atomic<int> passesMade{0};

// Recognises the grey image (the page enlarged by scale) with the started engine and gives its
// words in page pixels. Throws TCancelled when *stop becomes true, the program's error when
// Tesseract fails.
std::vector<TReadWord> ReadWords(tesseract::TessBaseAPI& api, const QImage& grey, double scale,
                                 QSizeF back, const std::atomic<bool>* stop) {
    api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    api.SetSourceResolution(qRound(PageResolution * scale));
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = StopAsked;
    monitor.cancel_this = const_cast<std::atomic<bool>*>(stop);
    if (stop && stop->load())
        throw TCancelled();
    const int failed = api.Recognize(&monitor);
    if (stop && stop->load())
        throw TCancelled();
    if (failed != 0)
        RaiseError("Tesseract could not recognise the text of a page");

    std::vector<TReadWord> words;
    const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it || it->Empty(tesseract::RIL_WORD))
        return words;
    // Every word with text is kept, however unsure Tesseract is of it: on noisy pages the words
    // it rates lowest are still mostly real words misread, and a word left out cannot be marked.
    int line = -1;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
            ++line;
        const std::unique_ptr<const char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
        const QString word = utf8 ? QString::fromUtf8(utf8.get()).trimmed() : QString();
        int left = 0, top = 0, right = 0, bottom = 0;
        if (word.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        const QRectF box(QPointF(left * back.width(), top * back.height()),
                         QPointF(right * back.width(), bottom * back.height()));
        words.push_back({word, box, SymbolGlyphs(*it, word, back.width(), back.height()),
                         it->Confidence(tesseract::RIL_WORD), std::max(line, 0)});
    } while (it->Next(tesseract::RIL_WORD));
    return words;
}

// The words in lines as their reading grouped them, each line in the order of its words.
void AppendLines(TPageText& text, const std::vector<TReadWord>& words) {
    TTextLine line;
    int current = -1;
    for (const TReadWord& word : words) {
        if (word.line != current && !line.glyphs.empty()) {
            text.lines.push_back(std::move(line));
            line = TTextLine();
        }
        current = word.line;
        AppendWord(line, word.text, word.box, word.glyphs);
    }
    if (!line.glyphs.empty())
        text.lines.push_back(std::move(line));
}

// A word read with this confidence or more (Tesseract's 0-100) is taken as read: the ink under
// it needs no second reading. Misread marks and shapes on a coloured panel come back far lower.
constexpr float ConfidentWord = 60.0f;

// The background of a page is estimated in cells of this many page pixels, each from the
// colours of the square of Window x Window cells around it: wider than a stroke of large
// print, so that the paper or panel, not the ink, is the commonest colour there.
constexpr int Cell = 8;
constexpr int Window = 5;
// Every Sampled-th pixel of every Sampled-th row of the window is counted: a hundred samples
// tell the commonest colour of a window as well as all of them.
constexpr int Sampled = 4;

// Colour distances (Euclidean, 8-bit RGB): up to Near a pixel is of its background, from Far
// on it is ink clearly apart from it. In the normalised copy a distance up to InkFloor is
// paper (noise, JPEG's ringing) and from InkFull on full black.
constexpr int Near = 40;
constexpr int Far = 80;
constexpr int InkFloor = 24;
constexpr int InkFull = 144;

// The square of the colours' distance: compared with squared limits, no root is taken per pixel.
int Distance2(QRgb a, QRgb b) {
    const int r = qRed(a) - qRed(b);
    const int g = qGreen(a) - qGreen(b);
    const int bl = qBlue(a) - qBlue(b);
    return r * r + g * g + bl * bl;
}

// Light, nearly neutral: paper as the first reading sees it, dark ink on it read as it is.
bool PaperLike(QRgb c) {
    const int high = std::max({qRed(c), qGreen(c), qBlue(c)});
    const int low = std::min({qRed(c), qGreen(c), qBlue(c)});
    return low >= 170 && high - low < 48;
}

// The background colour around each cell of the page, found when first asked for: the mean of
// the window's pixels near its commonest colour (colours counted in bins of 32 levels a
// channel).
class TBackground {
public:
    explicit TBackground(const QImage& rgb32)
        : FPage(rgb32), FColumns((rgb32.width() + Cell - 1) / Cell),
          FRows((rgb32.height() + Cell - 1) / Cell), FCells(std::size_t(FColumns) * FRows, 0),
          FKnown(FCells.size(), false) {}

    // The background of the cell that holds page pixel (x, y).
    QRgb At(int x, int y) { return OfCell(x / Cell, y / Cell); }

    QRgb OfCell(int column, int row) {
        const std::size_t k = std::size_t(row) * FColumns + column;
        if (!FKnown[k]) {
            FCells[k] = Estimate(column, row);
            FKnown[k] = true;
        }
        return FCells[k];
    }

private:
    QRgb Estimate(int column, int row) {
        const int half = Window / 2;
        const int left = std::max(0, (column - half) * Cell);
        const int top = std::max(0, (row - half) * Cell);
        const int right = std::min(FPage.width(), (column + half + 1) * Cell);
        const int bottom = std::min(FPage.height(), (row + half + 1) * Cell);
        FSamples.clear();
        int commonest = 0;
        for (int y = top; y < bottom; y += Sampled) {
            const QRgb* line = reinterpret_cast<const QRgb*>(FPage.constScanLine(y));
            for (int x = left; x < right; x += Sampled) {
                const QRgb c = line[x];
                FSamples.push_back(c);
                const int bin = Bin(c);
                if (++FCounts[std::size_t(bin)] > FCounts[std::size_t(commonest)])
                    commonest = bin;
            }
        }
        // Only the bins counted are cleared for the next window.
        for (const QRgb c : FSamples)
            FCounts[std::size_t(Bin(c))] = 0;
        // The commonest bin's mean, then the mean of every sample near it: a plain colour that
        // noise spreads over two bins is taken whole.
        const QRgb centre =
            MeanOf([&](QRgb c) { return Bin(c) == commonest; }, qRgb(255, 255, 255));
        return MeanOf([&](QRgb c) { return Distance2(c, centre) < Near * Near; }, centre);
    }

    static int Bin(QRgb c) { return (qRed(c) >> 5) << 6 | (qGreen(c) >> 5) << 3 | qBlue(c) >> 5; }

    template <class Take> QRgb MeanOf(Take take, QRgb none) const {
        long r = 0, g = 0, b = 0, n = 0;
        for (const QRgb c : FSamples)
            if (take(c)) {
                r += qRed(c);
                g += qGreen(c);
                b += qBlue(c);
                ++n;
            }
        return n ? qRgb(int(r / n), int(g / n), int(b / n)) : none;
    }

    const QImage& FPage;
    int FColumns;
    int FRows;
    std::vector<QRgb> FCells;
    std::vector<bool> FKnown;
    std::vector<QRgb> FSamples;
    std::array<int, 512> FCounts{};
};

// Blocks of this many page pixels are judged for unread text; a page needs MinUnreadBlocks of
// them (a short number in 10-point print covers three) for its second reading.
constexpr int Block = 16;
constexpr std::size_t MinUnreadBlocks = 3;

// Whether the block at (left, top) looks like text on a dark or coloured background: mostly its
// background, some ink clearly apart from it and little in between (a photograph's gradients
// are in between), and strokes crossed twice along some rows and some columns (a panel's edge
// or a rule is crossed at most once along either).
bool TextOnColour(const QImage& rgb32, TBackground& background, int left, int top) {
    const int right = std::min(rgb32.width(), left + Block);
    const int bottom = std::min(rgb32.height(), top + Block);
    const int pixels = (right - left) * (bottom - top);
    int paper = 0;
    for (int y = top; y < bottom; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        for (int x = left; x < right; ++x)
            paper += PaperLike(line[x]) ? 1 : 0;
    }
    // Mostly paper: the first reading saw this block as it is.
    if (2 * paper >= pixels)
        return false;

    int near = 0, far = 0, rowsCrossed = 0;
    std::array<bool, Block> inkAbove{};
    std::array<int, Block> columnCrossings{};
    for (int y = top; y < bottom; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        int crossings = 0;
        bool inkBefore = false;
        for (int x = left; x < right; ++x) {
            const int d2 = Distance2(line[x], background.At(x, y));
            const bool ink = d2 >= Far * Far;
            near += d2 < Near * Near ? 1 : 0;
            far += ink ? 1 : 0;
            if (x > left && ink != inkBefore)
                ++crossings;
            const std::size_t c = std::size_t(x - left);
            if (y > top && ink != inkAbove[c])
                ++columnCrossings[c];
            inkBefore = ink;
            inkAbove[c] = ink;
        }
        rowsCrossed += crossings >= 2 ? 1 : 0;
    }
    const int columnsCrossed = int(std::count_if(columnCrossings.begin(), columnCrossings.end(),
                                                 [](int n) { return n >= 2; }));
    return 100 * near >= 35 * pixels && 100 * far >= 4 * pixels && 100 * far <= 60 * pixels &&
           100 * (near + far) >= 75 * pixels && rowsCrossed >= 2 && columnsCrossed >= 2;
}

// The blocks of the page (page pixels) that show text on a dark or coloured background and that
// no confident word of the first reading covers.
std::vector<QRect> UnreadTextOnColour(const QImage& rgb32, TBackground& background,
                                      const std::vector<TReadWord>& read) {
    const int columns = (rgb32.width() + Block - 1) / Block;
    const int rows = (rgb32.height() + Block - 1) / Block;
    std::vector<bool> covered(std::size_t(columns) * rows, false);
    for (const TReadWord& word : read) {
        if (word.confidence < ConfidentWord)
            continue;
        const QRect box = word.box.toAlignedRect().adjusted(-2, -2, 2, 2) & rgb32.rect();
        for (int row = box.top() / Block; row <= box.bottom() / Block; ++row)
            for (int column = box.left() / Block; column <= box.right() / Block; ++column)
                covered[std::size_t(row) * columns + column] = true;
    }
    std::vector<QRect> unread;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            if (!covered[std::size_t(row) * columns + column] &&
                TextOnColour(rgb32, background, column * Block, row * Block))
                unread.push_back(QRect(column * Block, row * Block, Block, Block) & rgb32.rect());
    return unread;
}

// The normalised copy of the page (grey, its size) from its background.
QImage Normalised(const QImage& rgb32, TBackground& background) {
    QImage grey(rgb32.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb32.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int left = 0; left < rgb32.width(); left += Cell) {
            const QRgb paper = background.At(left, y);
            const int right = std::min(rgb32.width(), left + Cell);
            for (int x = left; x < right; ++x) {
                const int d2 = Distance2(in[x], paper);
                int ink = 0;
                if (d2 >= InkFull * InkFull)
                    ink = 255;
                else if (d2 > InkFloor * InkFloor)
                    ink = (int(std::sqrt(float(d2))) - InkFloor) * 255 / (InkFull - InkFloor);
                out[x] = uchar(255 - ink);
            }
        }
    }
    return grey;
}

// The words of the second reading that add to the first: those over the unread text (a panel's
// edge or corner, also dark in the normalised copy, is no text and reads as bars and stray
// letters) that no confident word of the first reading covers, with a letter or a digit. A word
// of the first reading that was unsure of ink the second read with more confidence is dropped
// from the first, both being readings of the same ink.
void Merge(std::vector<TReadWord>& first, std::vector<TReadWord>& second,
           const std::vector<QRect>& unread) {
    const auto overlap = [](const TReadWord& a, const TReadWord& b) {
        return a.box.intersects(b.box);
    };
    const auto hasLetterOrDigit = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
    };
    const auto overUnread = [&](const TReadWord& word) {
        return std::any_of(unread.begin(), unread.end(),
                           [&](const QRect& block) { return word.box.intersects(block); });
    };
    std::erase_if(second, [&](const TReadWord& word) {
        return !hasLetterOrDigit(word.text) || !overUnread(word) ||
               std::any_of(first.begin(), first.end(), [&](const TReadWord& read) {
                   return read.confidence >= ConfidentWord && overlap(read, word);
               });
    });
    std::erase_if(first, [&](const TReadWord& read) {
        return std::any_of(second.begin(), second.end(), [&](const TReadWord& word) {
            return overlap(read, word) && word.confidence > read.confidence;
        });
    });
    std::erase_if(second, [&](const TReadWord& word) {
        return std::any_of(first.begin(), first.end(),
                           [&](const TReadWord& read) { return overlap(read, word); });
    });
}

// ---- Rows of boxes ----

// A box's ink as the strip of a row of boxes holds it: its columns from pageLeft on and the
// box's rows from pageTop on, put at the strip's column stripLeft and its margin's row on.
struct TBoxPiece {
    int stripLeft = 0;
    int width = 0;
    int pageLeft = 0;
    int pageTop = 0;
};

// What each pixel of a box is: paper, ink, or a speck of dust (or noise) to be left out.
enum : uchar { InkNone = 0, InkKept = 1, InkSpeck = 2 };

// The box's pixels (row by row) as paper, ink and specks: pixels darker than two thirds of the
// paper are ink, and of the groups of touching ink pixels, those smaller than a quarter of the
// largest (a digit, or a date's dot in the box between two groups) are specks. characters: how
// many characters the ink makes, side by side.
std::vector<uchar> InkOf(const QImage& rgb32, const QRect& box, int paper, int& characters) {
    characters = 0;
    const int width = box.width();
    const int height = box.height();
    std::vector<uchar> mask(std::size_t(width) * height, InkNone);
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb32.constScanLine(box.top() + y));
        for (int x = 0; x < width; ++x)
            if (3 * qGray(line[box.left() + x]) < 2 * paper)
                mask[std::size_t(y) * width + x] = InkKept;
    }
    std::vector<int> group(mask.size(), -1);
    std::vector<int> sizes;
    std::vector<int> stack;
    for (std::size_t start = 0; start < mask.size(); ++start) {
        if (mask[start] != InkKept || group[start] >= 0)
            continue;
        const int id = int(sizes.size());
        int size = 0;
        stack.assign(1, int(start));
        group[start] = id;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++size;
            const int x = at % width, y = at / width;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const std::size_t k = std::size_t(ny) * width + nx;
                    if (mask[k] == InkKept && group[k] < 0) {
                        group[k] = id;
                        stack.push_back(int(k));
                    }
                }
        }
        sizes.push_back(size);
    }
    if (sizes.empty())
        return mask;
    const int largest = *std::max_element(sizes.begin(), sizes.end());
    std::vector<int> lefts(sizes.size(), width), rights(sizes.size(), -1);
    for (std::size_t k = 0; k < mask.size(); ++k) {
        if (group[k] < 0)
            continue;
        const std::size_t id = std::size_t(group[k]);
        if (4 * sizes[id] < largest) {
            mask[k] = InkSpeck;
            continue;
        }
        lefts[id] = std::min(lefts[id], int(k % width));
        rights[id] = std::max(rights[id], int(k % width));
    }
    // Groups side by side, not one over another (as a letter's accent): characters.
    characters = 0;
    int reached = -1;
    std::vector<std::size_t> order(sizes.size());
    for (std::size_t id = 0; id < order.size(); ++id)
        order[id] = id;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return lefts[a] < lefts[b]; });
    for (const std::size_t id : order) {
        if (rights[id] < 0)
            continue;
        if (lefts[id] > reached)
            ++characters;
        reached = std::max(reached, rights[id]);
    }
    return mask;
}

// The ink of a row of boxes set side by side in a strip of paper with the spacing of print,
// grey, each box's ink whole (from its first column of ink to its last) without specks, and
// the boxes' tops level, which a turned page's are not. Boxes without ink are left out; a row
// without any, or with a box holding more than one character, gives a null image.
QImage BoxRowStrip(const QImage& rgb32, const TBoxRow& row, int& margin,
                   std::vector<TBoxPiece>& pieces) {
    pieces.clear();
    // The paper's level: a quarter of the boxes' pixels are at it or lighter.
    std::array<int, 256> counts{};
    int pixels = 0;
    int height = 0;
    for (const QRect& box : row.boxes) {
        const QRect inside = box & rgb32.rect();
        height = std::max(height, box.height());
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
            for (int x = inside.left(); x <= inside.right(); ++x) {
                ++counts[std::size_t(qGray(line[x]))];
                ++pixels;
            }
        }
    }
    int paper = 255;
    for (int above = 0; paper > 0; --paper) {
        above += counts[std::size_t(paper)];
        if (4 * above >= pixels)
            break;
    }
    // Ink is darker than two thirds of the paper; the columns of a box from its first ink to its
    // last, with a column of paper either side.
    struct TInk {
        QRect box;
        int left;
        int right;
        std::vector<uchar> mask;
    };
    std::vector<TInk> inks;
    int inkHeight = 0;
    for (const QRect& box : row.boxes) {
        const QRect inside = box & rgb32.rect();
        if (inside.isEmpty())
            continue;
        int characters = 0;
        TInk ink{inside, 0, 0, InkOf(rgb32, inside, paper, characters)};
        // Cells of a grid that hold numbers ("12" a day of a calendar) are no boxes for one
        // character each: set side by side, their numbers would run into one.
        if (characters > 1)
            return {};
        int left = inside.width(), right = -1, top = inside.height(), bottom = -1;
        for (int y = 0; y < inside.height(); ++y)
            for (int x = 0; x < inside.width(); ++x)
                if (ink.mask[std::size_t(y) * inside.width() + x] == InkKept) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (left > right)
            continue;
        ink.left = inside.left() + std::max(0, left - 1);
        ink.right = inside.left() + std::min(inside.width() - 1, right + 1);
        inkHeight = std::max(inkHeight, bottom - top + 1);
        inks.push_back(std::move(ink));
    }
    if (inks.empty())
        return {};
    // Characters of print stand about a fifth of their height apart.
    const int gap = std::max(2, inkHeight / 5);
    margin = std::max(8, height / 2);
    int width = 2 * margin - gap;
    for (const TInk& ink : inks)
        width += ink.right - ink.left + 1 + gap;
    QImage strip(width, height + 2 * margin, QImage::Format_Grayscale8);
    strip.fill(uchar(paper));
    int x = margin;
    for (const TInk& ink : inks) {
        const int pieceWidth = ink.right - ink.left + 1;
        pieces.push_back({x, pieceWidth, ink.left, ink.box.top()});
        for (int y = ink.box.top(); y <= ink.box.bottom(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
            uchar* out = strip.scanLine(margin + y - ink.box.top());
            for (int k = 0; k < pieceWidth; ++k) {
                const int bx = ink.left + k - ink.box.left();
                const int by = y - ink.box.top();
                // A speck's pixels and the soft edge around them are paper in the strip.
                bool speck = false;
                for (int dy = -1; dy <= 1 && !speck; ++dy)
                    for (int dx = -1; dx <= 1 && !speck; ++dx) {
                        const int sx = bx + dx, sy = by + dy;
                        speck = sx >= 0 && sy >= 0 && sx < ink.box.width() &&
                                sy < ink.box.height() &&
                                ink.mask[std::size_t(sy) * ink.box.width() + sx] == InkSpeck;
                    }
                if (!speck)
                    out[x + k] = uchar(qGray(in[ink.left + k]));
            }
        }
        x += pieceWidth + gap;
    }
    return strip;
}

// A box of the strip of a row of boxes moved back to where its ink is on the page: by the
// piece its middle falls in, or the nearest.
QRectF ToPage(const QRectF& box, const std::vector<TBoxPiece>& pieces, int margin) {
    const double middle = box.center().x();
    const TBoxPiece* piece = &pieces.front();
    double distance = 1e9;
    for (const TBoxPiece& p : pieces) {
        const double d = middle < p.stripLeft             ? p.stripLeft - middle
                         : middle > p.stripLeft + p.width ? middle - p.stripLeft - p.width
                                                          : 0.0;
        if (d < distance) {
            distance = d;
            piece = &p;
        }
    }
    return box.translated(piece->pageLeft - piece->stripLeft, piece->pageTop - margin);
}

// Digits printed one per box stand far apart, and Tesseract reads such a row as letters and
// strokes ("в о т о" for 8 0 1 0): each row of boxes is read once more, its boxes' ink set
// side by side as print, as one line, and its words take the place of the words the page's
// reading made of the row; their boxes lie on the ink of the page.
void ReadBoxRows(tesseract::TessBaseAPI& api, const TRulings& rulings, double scale,
                 const std::atomic<bool>* stop, std::vector<TReadWord>& words) {
    if (rulings.boxRows.empty())
        return;
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    std::vector<TBoxPiece> pieces;
    for (const TBoxRow& row : rulings.boxRows) {
        int margin = 0;
        const QImage strip = BoxRowStrip(rulings.page, row, margin, pieces);
        if (strip.isNull())
            continue;
        const QSize size(std::max(1, qRound(strip.width() * scale)),
                         std::max(1, qRound(strip.height() * scale)));
        const QSizeF back(double(strip.width()) / size.width(),
                          double(strip.height()) / size.height());
        std::vector<TReadWord> read = ReadWords(api, Enlarged(strip, size), scale, back, stop);
        if (read.empty())
            continue;
        for (TReadWord& word : read) {
            QRectF box;
            for (TTextGlyph& glyph : word.glyphs) {
                glyph.box = ToPage(glyph.box, pieces, margin);
                box |= glyph.box;
            }
            if (word.glyphs.empty()) {
                const QRectF left =
                    ToPage(QRectF(word.box.topLeft(), QSizeF(1, 1)), pieces, margin);
                const QRectF right = ToPage(
                    QRectF(word.box.topRight() - QPointF(1, 0), QSizeF(1, 1)), pieces, margin);
                box = QRectF(QPointF(left.left(), left.top()),
                             QPointF(right.right(), left.top() + word.box.height()));
            }
            word.box = box;
        }

        // The page's words over the row give way; the row's words stand where the first of
        // them stood, in its line, or after the last word left of the row on its level.
        QRectF area;
        for (const QRect& box : row.boxes)
            area |= QRectF(box);
        const double reach = area.height() / 2;
        const QRectF over = area.adjusted(-reach, 0, reach, 0);
        std::size_t at = words.size();
        int line = words.empty() ? 0 : words.back().line + 1;
        for (std::size_t k = 0; k < words.size(); ++k) {
            const TReadWord& word = words[k];
            if (over.contains(word.box.center())) {
                if (at == words.size()) {
                    at = k;
                    line = word.line;
                }
            } else if (at == words.size() && word.box.center().x() < area.left() &&
                       word.box.center().y() >= area.top() &&
                       word.box.center().y() <= area.bottom()) {
                at = k + 1;
                line = word.line;
            }
        }
        std::vector<TReadWord> kept(words.begin(), words.begin() + std::ptrdiff_t(at));
        for (TReadWord& word : read) {
            word.line = line;
            kept.push_back(std::move(word));
        }
        for (std::size_t k = at; k < words.size(); ++k)
            if (!over.contains(words[k].box.center()))
                kept.push_back(std::move(words[k]));
        words = std::move(kept);
    }
    api.SetPageSegMode(tesseract::PSM_AUTO);
}

} // namespace

QImage ContrastNormalised(const QImage& page) {
    if (page.isNull())
        return {};
    const QImage rgb32 = page.convertToFormat(QImage::Format_RGB32);
    TBackground background(rgb32);
    return Normalised(rgb32, background);
}

int OcrPassesMade() {
    return passesMade.load();
}

void CountOcrPasses(int passes) {
    passesMade += passes;
}

namespace {

// The whole page read at once, enlarged by scale (more than 0).
TPageText RecogniseWhole(const QImage& page, double scale, const std::atomic<bool>* stop,
                         TOcrPasses passes) {
    TPageText text;
    text.fromOcr = true;
    const QSize size(std::max(1, qRound(page.width() * scale)),
                     std::max(1, qRound(page.height() * scale)));
    // Boxes come back in the enlarged image's pixels; the exact ratio of the two sizes maps them
    // back without the rounding of the size.
    const QSizeF back(double(page.width()) / size.width(), double(page.height()) / size.height());

    // An engine for each call, both readings on it: starting one takes a tenth of a second or
    // two against seconds for the page, and none is kept between searches.
    TOneThreadForOpenMp oneThread;
    tesseract::TessBaseAPI api;
    Start(api);
    api.SetPageSegMode(tesseract::PSM_AUTO);
    // Rulings read as strokes among the characters (a digit box's sides as "|" or "1"): both
    // readings read the page without them.
    const TRulings rulings = WithoutRulings(page.convertToFormat(QImage::Format_RGB32));
    const QImage& rgb32 = rulings.page;
    ++passesMade;
    std::vector<TReadWord> words = ReadWords(api, Enlarged(rgb32, size), scale, back, stop);
    ReadBoxRows(api, rulings, scale, stop, words);

    // Light text on a coloured panel is faint or inverted in grey, and Tesseract reads it as
    // nothing or as noise. Where such text is left unread the page is read once more with every
    // colour made dark by its distance from the background around it, the words already read
    // blanked out; a page of dark print on light paper never gets here.
    if (passes == TOcrPasses::AsNeeded) {
        TBackground background(rgb32);
        const std::vector<QRect> unread = UnreadTextOnColour(rgb32, background, words);
        if (unread.size() >= MinUnreadBlocks) {
            QImage normalised = Normalised(rgb32, background);
            for (const TReadWord& read : words)
                if (read.confidence >= ConfidentWord) {
                    const QRect box = read.box.toAlignedRect() & normalised.rect();
                    for (int y = box.top(); y <= box.bottom(); ++y)
                        std::fill_n(normalised.scanLine(y) + box.left(), box.width(), uchar(255));
                }
            ++passesMade;
            std::vector<TReadWord> more =
                ReadWords(api, Enlarged(normalised, size), scale, back, stop);
            Merge(words, more, unread);
            AppendLines(text, words);
            AppendLines(text, more);
            return text;
        }
    }
    AppendLines(text, words);
    return text;
}

// ---- Tiles ----

// A page larger than this, enlarged, is read in tiles: the enlarged image, its 32-bit copies
// and Tesseract's own images of it grow with the page, and a page of 16000 x 16000 pixels
// would take gigabytes at once. Tiles of about TileSide enlarged pixels a side take a few
// hundred megabytes whatever the page.
constexpr double MaxWholeArea = 64e6;
constexpr int TileSide = 4096;
// Neighbouring tiles share this many page pixels: a word wider or a line taller than that is the
// only one that may be cut at a seam. Each is taken from the tile whose own part (the tile less
// half the shared strip on each inner side) holds its middle, so that it is taken once.
constexpr int TileOverlap = 384;

// The tiles' spans along one side: [begin, end) of each, and of the part each one owns.
struct TTileSpan {
    int begin = 0;
    int end = 0;
    int ownBegin = 0;
    int ownEnd = 0;
};

std::vector<TTileSpan> TileSpans(int length, int side) {
    const int overlap = std::min(TileOverlap, side / 4);
    const int count =
        std::max(1, int(std::ceil(double(length - overlap) / double(side - overlap))));
    const int step = (length - overlap + count - 1) / count;
    std::vector<TTileSpan> spans;
    for (int k = 0; k < count; ++k) {
        TTileSpan span;
        span.begin = k * step;
        span.end = k + 1 == count ? length : std::min(length, span.begin + step + overlap);
        span.ownBegin = k == 0 ? 0 : span.begin + overlap / 2;
        span.ownEnd = k + 1 == count ? length : span.begin + step + overlap / 2;
        spans.push_back(span);
    }
    return spans;
}

// One word of a tile's reading, in page pixels.
struct TTileWord {
    QString text;
    QRectF box;
    std::vector<TTextGlyph> glyphs;
};

// The words of a line: runs of glyphs that are not white space.
std::vector<TTileWord> WordsOf(const TTextLine& line, QPointF offset) {
    std::vector<TTileWord> words;
    TTileWord word;
    const auto finish = [&] {
        if (!word.glyphs.empty())
            words.push_back(std::move(word));
        word = TTileWord();
    };
    for (const TTextGlyph& glyph : line.glyphs) {
        if (glyph.text.trimmed().isEmpty()) {
            finish();
            continue;
        }
        TTextGlyph moved = glyph;
        moved.box.translate(offset);
        word.text += moved.text;
        word.box |= moved.box;
        word.glyphs.push_back(std::move(moved));
    }
    finish();
    return words;
}

// Whether a line that ended at `last` goes on with a word at `next` right of it: the two
// boxes share most of their height and stand no further apart than a few of it.
bool GoesOn(const QRectF& last, const QRectF& next) {
    const double height = std::max(last.height(), next.height());
    const double shared = std::min(last.bottom(), next.bottom()) - std::max(last.top(), next.top());
    const double gap = next.left() - last.right();
    return height > 0 && shared >= 0.5 * height && gap > -0.5 * height && gap < 3.0 * height;
}

// The page read in overlapping tiles, band by band from the top, each band's tiles from the
// left; a line that runs on into the next tile of its band is one line.
TPageText RecogniseTiles(const QImage& page, double scale, const std::atomic<bool>* stop,
                         TOcrPasses passes) {
    TPageText text;
    text.fromOcr = true;
    const int side = std::max(4 * TileOverlap, int(TileSide / scale));
    const std::vector<TTileSpan> columns = TileSpans(page.width(), side);
    const std::vector<TTileSpan> rows = TileSpans(page.height(), side);
    for (const TTileSpan& row : rows) {
        // The band's lines, the box of each one's last word and the tile it came from.
        std::vector<TTextLine> band;
        std::vector<QRectF> ends;
        std::vector<int> endTiles;
        for (int c = 0; c < int(columns.size()); ++c) {
            const TTileSpan& column = columns[std::size_t(c)];
            if (stop && stop->load())
                throw TCancelled();
            const QRect tile(column.begin, row.begin, column.end - column.begin,
                             row.end - row.begin);
            const TPageText read = RecogniseWhole(page.copy(tile), scale, stop, passes);
            for (const TTextLine& line : read.lines) {
                std::vector<TTileWord> words = WordsOf(line, QPointF(tile.topLeft()));
                // A line is the band's whose own rows hold the middle of the line, so that a
                // line across a seam between bands is taken whole by one of them; a word is the
                // tile's whose own columns hold its middle.
                QRectF box;
                for (const TTileWord& word : words)
                    box |= word.box;
                const double middle = box.center().y();
                if (words.empty() || middle < row.ownBegin || middle >= row.ownEnd)
                    continue;
                std::erase_if(words, [&](const TTileWord& word) {
                    const double x = word.box.center().x();
                    return x < column.ownBegin || x >= column.ownEnd;
                });
                if (words.empty())
                    continue;
                // A line that ended in the tile to the left, where this one begins, takes its
                // words.
                std::size_t into = band.size();
                for (std::size_t k = 0; k < band.size() && into == band.size(); ++k)
                    if (endTiles[k] == c - 1 && GoesOn(ends[k], words.front().box))
                        into = k;
                if (into == band.size()) {
                    band.emplace_back();
                    ends.emplace_back();
                    endTiles.push_back(c);
                }
                for (const TTileWord& word : words)
                    AppendWord(band[into], word.text, word.box, word.glyphs);
                ends[into] = words.back().box;
                endTiles[into] = c;
            }
        }
        for (TTextLine& line : band)
            text.lines.push_back(std::move(line));
    }
    return text;
}

} // namespace

TPageText RecognisePageText(const QImage& page, double upscale, const std::atomic<bool>* stop,
                            TOcrPasses passes) {
    if (page.isNull()) {
        TPageText text;
        text.fromOcr = true;
        return text;
    }
    const double scale = upscale > 0.0 ? upscale : 1.0;
    if (double(page.width()) * page.height() * scale * scale > MaxWholeArea)
        return RecogniseTiles(page, scale, stop, passes);
    return RecogniseWhole(page, scale, stop, passes);
}

} // namespace inkveil
