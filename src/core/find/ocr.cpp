#include "ocr.h"

#include "constants.h"
#include "errors.h"
#include "progress.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <algorithm>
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

// The resolution pages are rendered at; a page image is taken to be at it.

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
        if (!symbol.isEmpty() && it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)) {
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

} // namespace

TPageText RecognisePageText(const QImage& page, double upscale, const std::atomic<bool>* stop) {
    TPageText text;
    text.fromOcr = true;
    if (page.isNull())
        return text;
    const double scale = upscale > 0.0 ? upscale : 1.0;
    const QSize size(std::max(1, qRound(page.width() * scale)),
                     std::max(1, qRound(page.height() * scale)));
    const QImage grey = Enlarged(page, size);
    // Boxes come back in the enlarged image's pixels; the exact ratio of the two sizes maps them
    // back without the rounding of the size.
    const double backX = double(page.width()) / size.width();
    const double backY = double(page.height()) / size.height();

    // An engine for each call: starting one takes a tenth of a second or two against seconds
    // for the page, and none is kept between searches.
    TOneThreadForOpenMp oneThread;
    tesseract::TessBaseAPI api;
    Start(api);
    api.SetPageSegMode(tesseract::PSM_AUTO);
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

    const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it || it->Empty(tesseract::RIL_WORD))
        return text;
    TTextLine line;
    const auto closeLine = [&] {
        if (!line.glyphs.empty())
            text.lines.push_back(std::move(line));
        line = TTextLine();
    };
    // Every word with text is kept, however unsure Tesseract is of it: on noisy pages the words
    // it rates lowest are still mostly real words misread, and a word left out cannot be marked.
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
            closeLine();
        const std::unique_ptr<const char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
        const QString word = utf8 ? QString::fromUtf8(utf8.get()).trimmed() : QString();
        int left = 0, top = 0, right = 0, bottom = 0;
        if (word.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        const QRectF box(QPointF(left * backX, top * backY), QPointF(right * backX, bottom * backY));
        AppendWord(line, word, box, SymbolGlyphs(*it, word, backX, backY));
    } while (it->Next(tesseract::RIL_WORD));
    closeLine();
    return text;
}

} // namespace inkveil
