#include "documentsession.h"

#include "filenames.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {

namespace {

// The progress dialog's words for reading a file.
QString ReadingText(const QString& fileName) {
    return u"Отваряне на „%1“"_s.arg(ExtractFileName(fileName));
}

// Puts the pixels a patch kept, from after the change or from before it, back into its page.
void PutPatch(TMyMagic& document, const TPagePatch& patch, bool after) {
    document.SetPixels(patch.page, patch.topLeft, after ? patch.after : patch.before);
}

} // namespace

void TBurnRecorder::Change(int page, const QRect& area, const std::function<void()>& draw) {
    const QRect changed = area & QRect(QPoint(0, 0), FDocument.GetPageSize(page));
    if (changed.isEmpty())
        return;
    FChange.patches.push_back({page, changed.topLeft(), FDocument.GetPixels(page, changed), {}});
    draw();
    FChange.patches.back().after = FDocument.GetPixels(page, changed);
}

TDocumentSession::TDocumentSession(TWorkRunner runner, QObject* parent)
    : QObject(parent), FRunner(std::move(runner)), FText(std::make_unique<TDocumentText>()) {}

TDocumentSession::~TDocumentSession() = default;

TMyMagic& TDocumentSession::Document() {
    if (!FMagick)
        FMagick = std::make_unique<TMyMagic>();
    return *FMagick;
}

// ---------------------------------------------------------------------------------------
// Intake

TDocumentSession::TRead TDocumentSession::ReadFiles(const QStringList& fileNames,
                                                    const TPasswordSource& passwords) {
    TRead read{std::make_unique<TMyMagic>(), 0, {}};
    FRunner(ReadingText(fileNames.value(0)), TRunOn::Background, [&](TWork& work) {
        for (const QString& fileName : fileNames) {
            work.SetWhat(ReadingText(fileName));
            read.lastFileStart = read.pages->GetPageCount();
            read.pages->AddFile(fileName, &work, passwords);
            read.warnings << read.pages->Warnings();
        }
    });
    return read;
}

void TDocumentSession::PagesReplaced() {
    FText->Clear();
}

void TDocumentSession::Replace(TRead read) {
    FMagick = std::move(read.pages);
    FHistory.Clear();
    PagesReplaced();
}

void TDocumentSession::Append(TRead read, int firstShown) {
    TMyMagic& document = Document();
    const int before = document.GetPageCount();
    document.AddPages(*read.pages);
    if (document.GetPageCount() > before)
        document.SetPageIndex(before + firstShown);
    PagesReplaced();
}

void TDocumentSession::Clear() {
    Document().Clear();
    FHistory.Clear();
    PagesReplaced();
}

// ---------------------------------------------------------------------------------------
// Output

QString TDocumentSession::SaveAs(const QString& fileName) {
    TMyMagic& document = Document();
    QString written;
    FRunner(u"Записване на „%1“"_s.arg(ExtractFileName(fileName)), TRunOn::Background,
            [&](TWork& work) { written = document.SaveToFile(fileName, &work); });
    // What was written is the saved state: a new history starts from it.
    FHistory.Clear();
    return written;
}

// ---------------------------------------------------------------------------------------
// Burns, undo and redo

void TDocumentSession::Burn(const TBurn& burn) {
    TMyMagic& document = Document();
    auto change = std::make_shared<TChange>();
    change->text = burn.text;
    change->page = burn.page;
    TBurnRecorder recorder(document, *change);
    try {
        if (burn.pages.size() == 1) {
            burn.burnPage(burn.pages.front(), recorder);
        } else if (!burn.pages.empty()) {
            FRunner(burn.what, TRunOn::Here, [&](TWork& work) {
                const int count = int(burn.pages.size());
                work.Report(0, count);
                for (int k = 0; k < count; ++k) {
                    CheckStop(&work);
                    burn.burnPage(burn.pages[std::size_t(k)], recorder);
                    work.Report(k + 1, count);
                }
            });
        }
    } catch (...) {
        // Nothing of a burn that did not end stays: every page it reached is put back.
        for (auto patch = change->patches.rbegin(); patch != change->patches.rend(); ++patch)
            PutPatch(document, *patch, false);
        throw;
    }
    if (!change->patches.empty())
        FHistory.Push(change, burn.extendsLast);
}

void TDocumentSession::BurnStroke(int first, bool toEnd, std::uint32_t colour, int width,
                                   int count, const PointInfo* points, bool extendsLast) {
    TMyMagic& document = Document();
    const int last = toEnd ? document.GetPageCount() - 1 : first;
    TBurn burn{u"Четка"_s, u"Нанасяне на четката върху страниците"_s, first, {}, {}, extendsLast};
    for (int page = first; page <= last; ++page)
        burn.pages.push_back(page);
    burn.burnPage = [&](int page, TBurnRecorder& recorder) {
        recorder.Change(page, document.StrokeBounds(page, width, count, points),
                        [&] { document.DrawStroke(page, colour, width, count, points); });
    };
    Burn(burn);
}

void TDocumentSession::BurnMarks(int current, const std::vector<TMark>& marks,
                                 std::uint32_t colour) {
    TMyMagic& document = Document();
    TBurn burn{u"Маркиране"_s, u"Маркиране на намереното"_s, current, {}, {}, false};
    for (const TMark& mark : marks)
        burn.pages.push_back(mark.page);
    std::sort(burn.pages.begin(), burn.pages.end());
    burn.pages.erase(std::unique(burn.pages.begin(), burn.pages.end()), burn.pages.end());
    burn.burnPage = [&](int page, TBurnRecorder& recorder) {
        for (const TMark& mark : marks) {
            if (mark.page == page)
                recorder.Change(page, mark.rect, [&] { BurnMark(document, mark, colour); });
        }
    };
    Burn(burn);
}

void TDocumentSession::Apply(const TChange& change, bool after) {
    TMyMagic& document = Document();
    const auto& patches = change.patches;
    const int count = int(patches.size());
    // Redo puts the patches back first to last, undo last to first.
    const auto patchAt = [&](int k) -> const TPagePatch& {
        return patches[std::size_t(after ? k : count - 1 - k)];
    };
    int reached = 0;
    const auto apply = [&](TProgress* progress) {
        for (int k = 0; k < count; ++k) {
            CheckStop(progress);
            reached = k + 1;
            PutPatch(document, patchAt(k), after);
            if (progress)
                progress->Report(k + 1, count);
        }
    };
    const bool manyPages = std::any_of(patches.begin(), patches.end(),
                                       [&](const TPagePatch& p) { return p.page != change.page; });
    try {
        if (manyPages)
            FRunner(after ? u"Повтаряне на промяната"_s : u"Отменяне на промяната"_s,
                    TRunOn::Here, [&](TWork& work) { apply(&work); });
        else
            apply(nullptr);
    } catch (...) {
        // The document goes back to where it was before the step was begun.
        for (int k = reached - 1; k >= 0; --k)
            PutPatch(document, patchAt(k), !after);
        throw;
    }
}

void TDocumentSession::Undo() {
    if (const std::shared_ptr<const TChange> step = FHistory.UndoStep()) {
        Apply(*step, false);
        FHistory.Undone();
        Document().SetPageIndex(step->page);
    }
}

void TDocumentSession::Redo() {
    if (const std::shared_ptr<const TChange> step = FHistory.RedoStep()) {
        Apply(*step, true);
        FHistory.Redone();
        Document().SetPageIndex(step->page);
    }
}

// ---------------------------------------------------------------------------------------
// Find

void TDocumentSession::SetRecogniser(TRecognise recognise) {
    FText = std::make_unique<TDocumentText>(std::move(recognise));
}

std::vector<TFindHit> TDocumentSession::Search(const TFindSettings& settings, TReadMode mode,
                                               const QString& what) {
    const TMyMagic& document = Document();
    std::vector<TFindHit> hits;
    FRunner(what, TRunOn::Background,
            [&](TWork& work) { hits = SearchDocument(document, *FText, settings, &work, mode); });
    return hits;
}

} // namespace inkveil
