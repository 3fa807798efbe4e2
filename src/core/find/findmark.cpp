#include "findmark.h"

#include "errors.h"
#include "filenames.h"
#include "fontcheck.h"
#include "inkfit.h"
#include "marklabel.h"
#include "names.h"
#include "ocr.h"
#include "parallel.h"
#include "pdfreader.h"
#include "pdftext.h"
#include "progress.h"
#include "readertext.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <deque>
#include <cmath>
#include <exception>
#include <future>
#include <map>
#include <string>
#include <sys/stat.h>
#include <tuple>

namespace inkveil {
namespace {

// ---- target lists ----

const QString KeyTexts = QStringLiteral("texts");
const QString KeyRegexes = QStringLiteral("regexes");
const QString KeyIdentifiers = QStringLiteral("identifiers");
const QString KeyWholeWord = QStringLiteral("wholeWord");
const QString KeyCaseSensitive = QStringLiteral("caseSensitive");
const QString KeyIgnoreSpaces = QStringLiteral("ignoreSpacesInNumbers");
const QString KeyJoinHyphens = QStringLiteral("joinHyphenatedWords");
const QString KeyBurnWholeWords = QStringLiteral("burnWholeWords");
const QString KeyKeep = QStringLiteral("keep");

[[noreturn]] void RaiseListError(const QString& fileName, const std::string& reason) {
    RaiseError(Utf8(fileName) + ": not a list of search targets: " + reason);
}

QStringList Strings(const QJsonObject& object, const QString& key, const QString& fileName) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        RaiseListError(fileName, '"' + key.toStdString() + "\" is not a list");
    QStringList strings;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            RaiseListError(fileName, '"' + key.toStdString() + "\" holds something not text");
        strings << item.toString();
    }
    return strings;
}

bool Flag(const QJsonObject& object, const QString& key, const QString& fileName,
          bool absent = false) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return absent;
    if (!value.isBool())
        RaiseListError(fileName, '"' + key.toStdString() + "\" is not true or false");
    return value.toBool();
}

// ---- the text layer's trust ----

bool Implausible(char32_t c) {
    // The replacement character, private-use characters and controls are what a font without
    // a map to Unicode gives.
    return c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000) ||
           (c < 0x20 && c != '\t');
}

// A word as a Cyrillic font without a map to Unicode gives it, read as Latin: capitals after
// small letters and not starting a part of the word ("noJI", "6paK", where camel case such
// as "drawString" goes on in small letters), a digit between letters ("npe3uMe"), or Latin
// and Cyrillic letters mixed ("JIuцe").
bool OddWord(const std::u32string& word) {
    bool latin = false;
    bool cyrillic = false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        const char32_t c = word[k];
        if (QChar::isLetter(c)) {
            const QChar::Script script = QChar::script(c);
            latin = latin || script == QChar::Script_Latin;
            cyrillic = cyrillic || script == QChar::Script_Cyrillic;
        }
        if (k == 0)
            continue;
        const char32_t before = word[k - 1];
        const bool last = k + 1 == word.size();
        if (QChar::isUpper(c) && QChar::isLower(before) && (last || !QChar::isLower(word[k + 1])))
            return true;
        if (QChar::isDigit(c) && QChar::isLetter(before) && !last && QChar::isLetter(word[k + 1]))
            return true;
    }
    return latin && cyrillic;
}

// ---- reading pages ----

// How much larger a page is read for OCR: a 150-dpi page at 300 dpi, where 10-point capitals
// are about 30 pixels high, as the recognition works best; an image that large already as it
// is; nothing larger than about 40 megapixels.
double UpscaleFor(const TPageSource& source, QSize size) {
    const double pixels = double(size.width()) * size.height();
    double upscale = source.pdf || std::max(size.width(), size.height()) < 2000 ? 2.0 : 1.0;
    if (pixels > 0)
        upscale = std::min(upscale, std::sqrt(40e6 / pixels));
    return std::max(upscale, 1.0);
}

// The file is as it was when the page was read from it.
bool Unchanged(const TPageSource& source) {
    // By the name's bytes, as it was read: a name that is not UTF-8 is found too.
    struct stat status {};
    if (::stat(NameBytes(source.fileName).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return qint64(status.st_size) == source.fileSize &&
           modified == source.modified.toMSecsSinceEpoch();
}

// ---- hits ----

// Where a stretch of the text begins on the page: its line and glyph, for the order of hits.
std::pair<int, int> PlaceOf(const TSearchText& search, qsizetype start) {
    for (qsizetype k = start; k < qsizetype(search.sources.size()); ++k)
        if (search.sources[std::size_t(k)].count > 0)
            return {search.sources[std::size_t(k)].line, search.sources[std::size_t(k)].glyph};
    return {INT_MAX, INT_MAX};
}

// How much of the text a hit's context shows on each side.
constexpr qsizetype ContextChars = 30;

void SetContext(TFindHit& hit, const QString& text, qsizetype start, qsizetype length) {
    qsizetype from = std::max<qsizetype>(0, start - ContextChars);
    qsizetype to = std::min(text.size(), start + length + ContextChars);
    // Whole words at the edges where the cut falls inside one.
    if (from > 0) {
        const qsizetype space = text.indexOf(u' ', from);
        if (space >= 0 && space < start)
            from = space + 1;
    }
    if (to < text.size()) {
        const qsizetype space = text.lastIndexOf(u' ', to - 1);
        if (space >= start + length)
            to = space;
    }
    const QString ellipsis(QChar(0x2026));
    hit.context = (from > 0 ? ellipsis : QString()) + text.mid(from, to - from) +
                  (to < text.size() ? ellipsis : QString());
    hit.contextStart = start - from + (from > 0 ? 1 : 0);
}

// The rows the line's printed glyphs take.
TRowBand BandOf(const TTextLine& line) {
    QRectF box;
    for (const TTextGlyph& glyph : line.glyphs)
        if (!glyph.text.trimmed().isEmpty())
            box = box.united(glyph.box.normalized());
    if (box.isEmpty())
        return {};
    return {int(std::floor(box.top())), int(std::ceil(box.bottom())) - 1};
}

// Of identifiers found in overlapping stretches, the longest (the first of equals) stays.
std::vector<std::pair<TTextSpan, TIdentifier>>
LongestOfOverlapping(std::vector<std::pair<TTextSpan, TIdentifier>> found) {
    std::vector<std::size_t> order(found.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return found[a].first.length > found[b].first.length;
    });
    std::vector<char> kept(found.size(), 0);
    for (std::size_t k : order) {
        const TTextSpan& span = found[k].first;
        bool overlaps = false;
        for (std::size_t j = 0; j < found.size() && !overlaps; ++j) {
            const TTextSpan& other = found[j].first;
            overlaps = kept[j] && span.start < other.start + other.length &&
                       other.start < span.start + span.length;
        }
        kept[k] = overlaps ? 0 : 1;
    }
    std::vector<std::pair<TTextSpan, TIdentifier>> longest;
    for (std::size_t k = 0; k < found.size(); ++k)
        if (kept[k])
            longest.push_back(found[k]);
    return longest;
}

struct TPageHits {
    const TPageText& page;
    int index;
    std::vector<std::tuple<std::pair<int, int>, std::size_t, TFindHit>> hits;

    void Add(const TSearchText& search, const TTextSpan& span, const QString& what,
             std::optional<TIdentifier> identifier = std::nullopt) {
        TFindHit hit;
        hit.page = index;
        std::vector<int> lines;
        const std::vector<QRect> boxes = MarksForSpan(page, search, span.start, span.length, &lines);
        // Glyphs without area (OCR's boxes of text it could not place) give no box to burn.
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].isEmpty())
                continue;
            hit.boxes.push_back(boxes[b]);
            hit.bands.push_back(BandOf(page.lines[std::size_t(lines[b])]));
        }
        if (hit.boxes.empty())
            return;
        for (const auto& other : hits)
            if (std::get<2>(other).boxes == hit.boxes)
                return;
        hit.text = search.text.mid(span.start, span.length);
        SetContext(hit, search.text, span.start, span.length);
        hit.what = what;
        hit.identifier = identifier;
        hit.fromOcr = page.fromOcr;
        hits.emplace_back(PlaceOf(search, span.start), hits.size(), std::move(hit));
    }
};

// Letters and digits only, in lower case: "175 074 752" and "175074752" are one exception.
QString Compact(QStringView text) {
    QString compact;
    for (QChar c : text)
        if (c.isLetterOrNumber())
            compact += c.toLower();
    return compact;
}

} // namespace

bool IsException(QStringView found, const QStringList& exceptions) {
    const QString compact = Compact(found);
    if (compact.isEmpty())
        return false;
    const QStringList words = found.toString().split(u' ', Qt::SkipEmptyParts);
    for (const QString& exception : exceptions) {
        if (Compact(exception) == compact)
            return true;
        // A part of an excepted name ("Иванова" of "Мария Иванова"), or its initials.
        const QStringList parts = exception.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        if (Compact(InitialsOf(exception)) == compact)
            return true;
        bool within = true;
        for (const QString& word : words)
            within = within && parts.contains(word, Qt::CaseInsensitive);
        if (within && !words.isEmpty())
            return true;
    }
    return false;
}

bool TFindSettings::IsEmpty() const {
    const auto blank = [](const QString& s) { return s.trimmed().isEmpty(); };
    return std::all_of(texts.begin(), texts.end(), blank) &&
           std::all_of(regexes.begin(), regexes.end(), blank) && identifiers.empty();
}

QByteArray FindSettingsToJson(const TFindSettings& settings) {
    QJsonArray identifiers;
    for (TIdentifier identifier : settings.identifiers)
        identifiers.append(IdentifierName(identifier));
    QJsonObject object;
    object.insert(KeyTexts, QJsonArray::fromStringList(settings.texts));
    object.insert(KeyRegexes, QJsonArray::fromStringList(settings.regexes));
    object.insert(KeyIdentifiers, identifiers);
    object.insert(KeyWholeWord, settings.wholeWord);
    object.insert(KeyCaseSensitive, settings.caseSensitive);
    object.insert(KeyIgnoreSpaces, settings.ignoreSpacesInNumbers);
    object.insert(KeyJoinHyphens, settings.joinHyphenatedWords);
    object.insert(KeyBurnWholeWords, settings.burnWholeWords);
    object.insert(KeyKeep, QJsonArray::fromStringList(settings.keep));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

TFindSettings FindSettingsFromJson(const QByteArray& json, const QString& fileName) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        RaiseListError(fileName, error.errorString().toStdString() + " at byte " +
                                     std::to_string(error.offset + 1));
    if (!document.isObject())
        RaiseListError(fileName, "the file holds no object");
    const QJsonObject object = document.object();
    TFindSettings settings;
    settings.texts = Strings(object, KeyTexts, fileName);
    settings.regexes = Strings(object, KeyRegexes, fileName);
    for (const QString& name : Strings(object, KeyIdentifiers, fileName)) {
        const std::optional<TIdentifier> identifier = IdentifierByName(name);
        if (!identifier)
            RaiseListError(fileName, "unknown identifier \"" + Utf8(name) + '"');
        if (std::find(settings.identifiers.begin(), settings.identifiers.end(), *identifier) ==
            settings.identifiers.end())
            settings.identifiers.push_back(*identifier);
    }
    settings.wholeWord = Flag(object, KeyWholeWord, fileName);
    settings.caseSensitive = Flag(object, KeyCaseSensitive, fileName);
    settings.ignoreSpacesInNumbers = Flag(object, KeyIgnoreSpaces, fileName);
    settings.joinHyphenatedWords = Flag(object, KeyJoinHyphens, fileName);
    settings.burnWholeWords = Flag(object, KeyBurnWholeWords, fileName, true);
    settings.keep = Strings(object, KeyKeep, fileName);
    return settings;
}

TFindSettings LoadFindSettings(const QString& fileName) {
    // Opened by its name's bytes: a name that is not UTF-8 reaches its own file.
    const int fd = OpenForReading(fileName);
    if (fd < 0)
        RaiseError(Utf8(fileName) + ": " + Utf8(qt_error_string(errno)));
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // A list of targets is a few lines; anything far larger is not one.
    constexpr qint64 MaxBytes = 1 << 20;
    if (file.size() > MaxBytes)
        RaiseListError(fileName, "larger than 1 MiB");
    const QByteArray json = file.read(MaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        RaiseError(Utf8(fileName) + ": " + Utf8(file.errorString()));
    return FindSettingsFromJson(json, fileName);
}

void SaveFindSettings(const QString& fileName, const TFindSettings& settings) {
    QSaveFile file(fileName);
    const QByteArray json = FindSettingsToJson(settings);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        RaiseError(Utf8(fileName) + ": " + Utf8(file.errorString()));
}

bool TextLayerLooksWrong(const TPageText& page) {
    int letters = 0;
    int implausible = 0;
    int words = 0;
    int oddWords = 0;
    std::u32string word;
    const auto endWord = [&] {
        int wordLetters = 0;
        for (char32_t c : word)
            wordLetters += QChar::isLetter(c) ? 1 : 0;
        if (wordLetters >= 2) {
            ++words;
            oddWords += OddWord(word) ? 1 : 0;
        }
        word.clear();
    };
    for (const TTextLine& line : page.lines) {
        for (const TTextGlyph& glyph : line.glyphs) {
            for (char32_t c : glyph.text.toUcs4()) {
                if (Implausible(c)) {
                    ++implausible;
                } else if (QChar::isLetterOrNumber(c)) {
                    letters += QChar::isLetter(c) ? 1 : 0;
                    word += c;
                } else {
                    endWord();
                }
            }
        }
        endWord();
    }
    // Fewer letters than a line holds: a scan, or a page of pictures with a page number.
    constexpr int FewLetters = 20;
    if (letters < FewLetters)
        return true;
    if (implausible * 10 > letters)
        return true;
    return words >= 10 && oddWords * 100 > words * 15;
}

TDocumentText::TDocumentText(TRecognise recognise) : FRecognise(std::move(recognise)) {}

void TDocumentText::Clear() {
    FSearch.clear();
    FOcr.clear();
}

std::vector<TPageText> TDocumentText::Read(const TMyMagic& document, TProgress* progress,
                                           TReadMode mode) {
    const int count = document.GetPageCount();
    const std::vector<TPageSource>& sources = document.PageSources();
    const std::vector<std::uint64_t>& revisions = document.PageRevisions();
    FSearch.resize(std::size_t(count));
    FOcr.resize(std::size_t(count));

    // What each page needs: nothing when its pixels were read already.
    std::map<QString, std::vector<int>> byFile;
    std::vector<int> needOcr;
    int total = 0;
    for (int k = 0; k < count; ++k) {
        const std::size_t i = std::size_t(k);
        const std::uint64_t revision = i < revisions.size() ? revisions[i] : 0;
        if (mode == TReadMode::PixelsOnly) {
            if (FOcr[i].revision != revision || revision == 0) {
                needOcr.push_back(k);
                ++total;
            }
            continue;
        }
        if (FSearch[i].revision == revision && revision != 0)
            continue;
        if (FOcr[i].revision == revision && revision != 0) {
            FSearch[i] = FOcr[i];
            continue;
        }
        ++total;
        const TPageSource source = i < sources.size() ? sources[i] : TPageSource();
        // A text layer tells what the file shows: only a page as the file showed it has one.
        if (source.pdf && source.page >= 0 && !document.PageEdited(k) && Unchanged(source))
            byFile[source.fileName].push_back(k);
        else
            needOcr.push_back(k);
    }

    int done = 0;
    if (progress && total > 0)
        progress->Report(0, total);

    // The text layers, each file read once for all its pages, each page's layer held against
    // the page's pixels, and a few words of each of its fonts read by OCR, before it is trusted.
    struct TLayered {
        int page;
        TPageText text;
    };
    std::vector<TLayered> layered;
    std::vector<TFontSample> samples;
    std::map<QString, TSampled> sampled;
    constexpr int SamplesPerFont = 6;
    // Words that look like numbers read at most, in a whole reading.
    int evenLeft = 60;
    for (const auto& entry : byFile) {
        // Named, not bound: the lambdas below use them, and C++20 lets no lambda capture a
        // structured binding.
        const QString& fileName = entry.first;
        const std::vector<int>& pages = entry.second;
        CheckStop(progress);
        std::vector<TPdfPageRequest> requests;
        for (int k : pages)
            requests.push_back({sources[std::size_t(k)].page, document.GetPageSize(k)});
        // Both read in the reading worker: a file that crashes a library there ends the search
        // with the program's message, not the program.
        const auto stop = [progress] { return progress && progress->StopRequested(); };
        // The pixels are there whatever the text layer is: a layer that cannot be read leaves
        // its pages to OCR.
        std::vector<TPageText> texts =
            ReadPdfTextInReader(fileName, requests, stop).value_or(std::vector<TPageText>());
        // A filled form field is laid out by each viewer its own way: its page is read as
        // Ghostscript drew it, by OCR.
        const std::vector<int> filled = PagesWithFilledFields(fileName, stop);
        // Each usable page's layer is held against its pixels on every core; the words to read
        // by OCR are then chosen in page order.
        std::vector<std::size_t> usable;
        for (std::size_t j = 0; j < pages.size(); ++j) {
            const int k = pages[j];
            if (j < texts.size() && !TextLayerLooksWrong(texts[j]) &&
                std::find(filled.begin(), filled.end(), sources[std::size_t(k)].page) == filled.end())
                usable.push_back(j);
            else
                needOcr.push_back(k);
        }
        std::vector<char> matches(usable.size(), false);
        ParallelFor(int(usable.size()), progress, [&](int u, const TStopQuery&) {
            const std::size_t j = usable[std::size_t(u)];
            const int k = pages[j];
            const QImage pixels = document.GetPixels(k, QRect(QPoint(0, 0), document.GetPageSize(k)));
            matches[std::size_t(u)] = FitLayerToPixels(texts[j], pixels).Matches();
        });
        for (std::size_t u = 0; u < usable.size(); ++u) {
            const std::size_t j = usable[u];
            const int k = pages[j];
            if (!matches[u]) {
                needOcr.push_back(k);
                continue;
            }
            const QImage pixels = document.GetPixels(k, QRect(QPoint(0, 0), document.GetPageSize(k)));
            SampleFonts(texts[j], pixels, k, fileName + u'\n', sampled, SamplesPerFont, evenLeft,
                        samples);
            layered.push_back({k, std::move(texts[j])});
        }
    }
    CheckStop(progress);
    // Read by OCR: a page with a word that looks like a number and reads otherwise, and every
    // page with words in a font most of whose words read otherwise.
    std::vector<int> misread;
    std::map<QString, std::pair<int, int>> fonts; // words read alike, all
    // The samples are read in the reading worker too, named by the file of the first.
    const std::vector<bool> alike =
        JudgeSamples(samples, nullptr, [&](const QImage& sheet, double upscale) {
            const QString name = samples.front().font.section(u'\n', 0, 0);
            return RecogniseImageInReader(
                sheet, upscale, name, [progress] { return progress && progress->StopRequested(); });
        });
    for (std::size_t k = 0; k < samples.size(); ++k) {
        if (samples[k].even && !alike[k])
            misread.push_back(samples[k].page);
        if (!samples[k].even) {
            fonts[samples[k].font].first += alike[k] ? 1 : 0;
            ++fonts[samples[k].font].second;
        }
    }
    std::vector<QString> failedFonts;
    for (const auto& [font, counts] : fonts)
        if (2 * counts.first < counts.second)
            failedFonts.push_back(font);
    for (TLayered& page : layered) {
        bool trusted = std::find(misread.begin(), misread.end(), page.page) == misread.end();
        const QString file = sources[std::size_t(page.page)].fileName + u'\n';
        for (const QString& font : failedFonts) {
            if (!trusted || !font.startsWith(file))
                continue;
            const QString name = font.mid(file.size());
            for (const TTextLine& line : page.text.lines)
                for (const TTextGlyph& glyph : line.glyphs)
                    trusted = trusted && glyph.font != name;
        }
        if (!trusted) {
            needOcr.push_back(page.page);
            continue;
        }
        FSearch[std::size_t(page.page)] = {revisions[std::size_t(page.page)], std::move(page.text)};
        ++done;
        if (progress)
            progress->Report(done, total);
    }
    std::sort(needOcr.begin(), needOcr.end());
    Recognise(document, needOcr, mode == TReadMode::Search, progress, done, total);

    std::vector<TPageText> pages;
    pages.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k)
        pages.push_back(mode == TReadMode::PixelsOnly ? FOcr[std::size_t(k)].text
                                                      : FSearch[std::size_t(k)].text);
    return pages;
}

void TDocumentText::Recognise(const TMyMagic& document, const std::vector<int>& pages,
                              bool forSearch, TProgress* progress, int& done, int total) {
    if (pages.empty())
        return;
    // One page a core, each handed out as a core comes free. A page read whole is kept even
    // when the reading stops meanwhile.
    const std::vector<std::uint64_t>& revisions = document.PageRevisions();
    std::atomic<int> finished{done};
    const auto count = qScopeGuard([&] { done = finished; });
    ParallelFor(int(pages.size()), progress, [&](int j, const TStopQuery& stopping) {
        const int k = pages[std::size_t(j)];
        const std::uint64_t revision = revisions[std::size_t(k)];
        const QSize size = document.GetPageSize(k);
        const TPageSource source = std::size_t(k) < document.PageSources().size()
                                       ? document.PageSources()[std::size_t(k)]
                                       : TPageSource();
        const double upscale = UpscaleFor(source, size);
        // By default the page is recognised in the reading worker, its pixels handed over strip
        // by strip: the program holds no copy of a whole page, and a page that crashes the
        // recognition ends the search with the program's message naming its file.
        TPageText text;
        if (FRecognise) {
            text = FRecognise(document.GetPixels(k, QRect(QPoint(0, 0), size)), upscale,
                              stopping.Flag());
        } else {
            const QString name =
                source.fileName.isEmpty() ? QStringLiteral("page %1").arg(k + 1) : source.fileName;
            text = RecognisePageInReader(document, k, upscale, name, stopping.Flag());
        }
        text.fromOcr = true;
        FOcr[std::size_t(k)] = {revision, std::move(text)};
        if (forSearch)
            FSearch[std::size_t(k)] = FOcr[std::size_t(k)];
        if (progress)
            progress->Report(++finished, total);
    });
}

std::vector<TFindHit> FindHits(const std::vector<TPageText>& pages, const TFindSettings& settings) {
    const TNormaliseOptions options{settings.joinHyphenatedWords, settings.ignoreSpacesInNumbers};
    // Identifiers know their own groups: they are looked for in the text as printed.
    const TNormaliseOptions printed{settings.joinHyphenatedWords, false};

    QStringList needles;
    QStringList needleNames;
    for (const QString& text : settings.texts) {
        const QString needle = NormaliseNeedle(text, options);
        if (!needle.trimmed().isEmpty()) {
            needles << needle;
            needleNames << text;
        }
    }
    std::vector<QRegularExpression> expressions;
    QStringList expressionNames;
    for (const QString& pattern : settings.regexes) {
        if (pattern.isEmpty())
            continue;
        // Whole words: nothing of a word right before or after the match.
        const QString full = settings.wholeWord
                                 ? QStringLiteral("(?<![\\w])(?:") + pattern + QStringLiteral(")(?![\\w])")
                                 : pattern;
        QRegularExpression expression(full, settings.caseSensitive
                                                ? QRegularExpression::NoPatternOption
                                                : QRegularExpression::CaseInsensitiveOption);
        // The user's own pattern is judged, so that the error shows what they typed.
        FindRegex(QString(), QRegularExpression(pattern));
        expressions.push_back(expression);
        expressionNames << pattern;
    }

    // Identifiers first on every page, since a name found on one page is looked for in all its
    // forms on every page.
    using TFound = std::vector<std::pair<TTextSpan, TIdentifier>>;
    std::vector<TSearchText> printedText(pages.size());
    std::vector<TFound> found(pages.size());
    std::vector<TPersonName> names;
    const bool people = std::find(settings.identifiers.begin(), settings.identifiers.end(),
                                  TIdentifier::Person) != settings.identifiers.end();
    for (std::size_t p = 0; p < pages.size() && !settings.identifiers.empty(); ++p) {
        if (pages[p].lines.empty())
            continue;
        printedText[p] = NormaliseForSearch(pages[p], printed);
        const QString& text = printedText[p].text;
        for (TIdentifier identifier : settings.identifiers)
            for (const TTextSpan& span : FindIdentifier(identifier, text, pages[p].fromOcr))
                if (!IsException(text.mid(span.start, span.length), settings.keep)) {
                    found[p].emplace_back(span, identifier);
                    if (identifier == TIdentifier::Person) {
                        TPersonName name = PersonNameOf(QStringView(text).mid(span.start, span.length));
                        if (std::find(names.begin(), names.end(), name) == names.end())
                            names.push_back(std::move(name));
                    }
                }
    }
    if (people && !names.empty()) {
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const QString& text = printedText[p].text;
            for (const TTextSpan& span : FindNameForms(text, names))
                if (!IsException(text.mid(span.start, span.length), settings.keep))
                    found[p].emplace_back(span, TIdentifier::Person);
        }
    }

    std::vector<TFindHit> hits;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const TPageText& page = pages[p];
        if (page.lines.empty())
            continue;
        TPageHits pageHits{page, int(p), {}};
        if (!needles.isEmpty() || !expressions.empty()) {
            const TSearchText search = NormaliseForSearch(page, options);
            const bool widen = settings.burnWholeWords && !settings.wholeWord;
            const auto add = [&](TTextSpan span, const QString& what) {
                if (!IsException(search.text.mid(span.start, span.length), settings.keep))
                    pageHits.Add(search, span, what);
            };
            for (qsizetype n = 0; n < needles.size(); ++n)
                for (const TTextSpan& span :
                     FindText(search.text, needles[n], settings.wholeWord, settings.caseSensitive))
                    add(widen ? WholeWordsAround(search.text, span) : span, needleNames[n]);
            for (std::size_t e = 0; e < expressions.size(); ++e)
                for (const TTextSpan& span : FindRegex(search.text, expressions[e]))
                    add(span, expressionNames[qsizetype(e)]);
        }
        for (const auto& [span, identifier] : LongestOfOverlapping(std::move(found[p])))
            pageHits.Add(printedText[p], span, IdentifierLabel(identifier), identifier);
        std::stable_sort(pageHits.hits.begin(), pageHits.hits.end(),
                         [](const auto& a, const auto& b) {
                             return std::tie(std::get<0>(a), std::get<1>(a)) <
                                    std::tie(std::get<0>(b), std::get<1>(b));
                         });
        for (auto& hit : pageHits.hits)
            hits.push_back(std::move(std::get<2>(hit)));
    }
    return hits;
}

void CoverHitsInInk(const TMyMagic& document, std::vector<TFindHit>& hits) {
    std::vector<std::size_t> order(hits.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return hits[a].page < hits[b].page; });
    QImage pixels;
    int shown = -1;
    for (std::size_t k : order) {
        TFindHit& hit = hits[k];
        if (hit.page < 0 || hit.page >= document.GetPageCount())
            continue;
        if (hit.page != shown) {
            pixels = document.GetPixels(hit.page, QRect(QPoint(0, 0), document.GetPageSize(hit.page)));
            shown = hit.page;
        }
        for (std::size_t b = 0; b < hit.boxes.size() && b < hit.bands.size(); ++b)
            hit.boxes[b] = CoverInk(pixels, hit.boxes[b], hit.bands[b]);
    }
}

std::vector<TFindHit> SearchDocument(const TMyMagic& document, TDocumentText& text,
                                     const TFindSettings& settings, TProgress* progress,
                                     TReadMode mode) {
    std::vector<TFindHit> hits = FindHits(text.Read(document, progress, mode), settings);
    CoverHitsInInk(document, hits);
    return hits;
}

std::vector<std::pair<int, QRect>> MarkRects(const std::vector<TFindHit>& hits,
                                             const std::vector<QSize>& pageSizes) {
    std::vector<std::pair<int, QRect>> rects;
    for (const TMark& mark : MarksOf(hits, pageSizes, {}))
        rects.emplace_back(mark.page, mark.rect);
    return rects;
}

} // namespace inkveil
