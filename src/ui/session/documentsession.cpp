#include "documentsession.h"

#include "filenames.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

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

// A file being opened: read on a thread of its own into pages of its own, handed to the
// window's thread in runs as they come. Its own progress: the read's reports and stop.
struct TDocumentSession::TLoad final : TProgress {
    QString fileName;
    TPasswordSource passwords;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<int> rendered{0};
    std::atomic<int> total{0};
    std::atomic<bool> handedAny{false};
    // The thread is done: failure and warnings are set.
    std::atomic<bool> ended{false};
    std::mutex lock;
    std::vector<std::unique_ptr<TMyMagic>> arrived;
    std::exception_ptr failure;
    QStringList warnings;

    // On the window's thread. The pages come here until the first ones are shown, then into
    // the document, which set aside the one before it, kept here with its history and name.
    std::unique_ptr<TMyMagic> pages = std::make_unique<TMyMagic>();
    bool shown = false;
    std::unique_ptr<TMyMagic> setAside;
    THistory setAsideHistory;
    QString setAsideName;

    ~TLoad() override {
        if (thread.joinable()) {
            stop = true;
            thread.join();
        }
    }
    void Report(int done, int count) override {
        rendered = done;
        total = count;
    }
    bool StopRequested() override { return stop; }
    // Keeps the runner's progress up to date until until() answers true; TCancelled when
    // the runner asks to stop.
    template <class Until> void Watch(TWork& work, Until until) {
        while (!until()) {
            work.Report(rendered, total);
            CheckStop(&work);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        work.Report(rendered, total);
    }
};

TDocumentSession::TDocumentSession(TWorkRunner runner, QObject* parent)
    : QObject(parent), FRunner(std::move(runner)), FText(std::make_unique<TDocumentText>()) {
    // While pages load behind the window, this thread looks for what the loading thread has
    // handed over, and for its end, a few times a second. The loading thread posts nothing to
    // this one: what it hands over passes only through the load's own lock.
    FLoadPoll.setInterval(LoadPollInterval);
    connect(&FLoadPoll, &QTimer::timeout, this, [this] {
        if (FLoad)
            LoadSignalled(FLoad.get());
        else
            FLoadPoll.stop();
    });
}

TDocumentSession::~TDocumentSession() {
    // The loading thread is stopped while the session it reports to still stands.
    FLoad.reset();
}

TMyMagic& TDocumentSession::Document() {
    if (!FMagick)
        FMagick = std::make_unique<TMyMagic>();
    return *FMagick;
}

// ---------------------------------------------------------------------------------------
// Intake

TDocumentSession::TRead TDocumentSession::ReadFiles(const QStringList& fileNames,
                                                    const TPasswordSource& passwords) {
    WaitForLoad();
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

void TDocumentSession::Open(const QString& fileName, const TPasswordSource& passwords) {
    WaitForLoad();
    FLoadWarnings.clear();
    FLoad = std::make_unique<TLoad>();
    TLoad* load = FLoad.get();
    load->fileName = fileName;
    load->passwords = passwords;
    load->thread = std::thread([load] {
        try {
            TMyMagic reading;
            reading.AddFile(load->fileName, load, load->passwords,
                            [&](std::unique_ptr<TMyMagic> pages) {
                                {
                                    const std::lock_guard guard(load->lock);
                                    load->arrived.push_back(std::move(pages));
                                }
                                load->handedAny = true;
                            });
            load->warnings = reading.Warnings();
        } catch (...) {
            load->failure = std::current_exception();
        }
        load->ended = true;
    });

    // Modal until the first page: a password is asked, or the file refused, as before any
    // other open.
    FLoadHeld = true;
    try {
        FRunner(ReadingText(fileName), TRunOn::Background, [load](TWork& work) {
            load->Watch(work, [load] { return load->handedAny || load->ended; });
        });
    } catch (...) {
        FLoadHeld = false;
        FLoad.reset();
        throw;
    }
    FLoadHeld = false;
    TakeArrived();
    if (load->ended) {
        // The whole file came at once.
        load->thread.join();
        const std::exception_ptr failure = load->failure;
        TRead read{std::move(load->pages), 0, load->warnings};
        FLoad.reset();
        if (failure)
            std::rethrow_exception(failure);
        FLoadWarnings = read.warnings;
        Replace(std::move(read));
        return;
    }
    // Its first pages become the document; the one before waits for the end of the load.
    load->setAside = std::move(FMagick);
    load->setAsideName = FFileName;
    FHistory.SwapSteps(load->setAsideHistory);
    FMagick = std::move(load->pages);
    load->shown = true;
    PagesReplaced();
    FLoadPoll.start();
}

QString TDocumentSession::LoadingFile() const {
    return FLoad ? FLoad->fileName : QString();
}

int TDocumentSession::LoadArrived() const {
    return FLoad && FLoad->shown && FMagick ? FMagick->GetPageCount() : 0;
}

int TDocumentSession::LoadTotal() const {
    return FLoad ? FLoad->total.load() : 0;
}

void TDocumentSession::TakeArrived() {
    std::vector<std::unique_ptr<TMyMagic>> batches;
    {
        const std::lock_guard guard(FLoad->lock);
        batches.swap(FLoad->arrived);
    }
    if (batches.empty())
        return;
    TMyMagic& into = FLoad->shown ? Document() : *FLoad->pages;
    for (const std::unique_ptr<TMyMagic>& batch : batches)
        into.AddPages(*batch);
    if (FLoad->shown)
        emit PagesArrived();
}

void TDocumentSession::LoadSignalled(const TLoad* load) {
    if (FLoad.get() != load || !FLoad->shown)
        return; // Open takes what comes before the first pages are shown
    TakeArrived();
    if (FLoad->ended && !FLoadHeld)
        EndLoad();
}

std::exception_ptr TDocumentSession::EndLoad() {
    FLoad->thread.join();
    TakeArrived();
    const std::exception_ptr failure = FLoad->failure;
    FLoadFailure = failure;
    FLoadLostChanges = false;
    if (failure) {
        FLoadLostChanges = FHistory.IsModified();
        PutBackSetAside();
    } else {
        FLoadWarnings = FLoad->warnings;
        PagesReplaced();
    }
    FLoad.reset();
    emit LoadEnded();
    return failure;
}

void TDocumentSession::PutBackSetAside() {
    TLoad& load = *FLoad;
    FMagick = std::move(load.setAside);
    FHistory.SwapSteps(load.setAsideHistory);
    FFileName = load.setAsideName;
    PagesReplaced();
}

void TDocumentSession::WaitForLoad() {
    if (!FLoad)
        return;
    TLoad* load = FLoad.get();
    FLoadHeld = true;
    try {
        FRunner(ReadingText(load->fileName), TRunOn::Background,
                [load](TWork& work) { load->Watch(work, [load] { return load->ended.load(); }); });
    } catch (...) {
        FLoadHeld = false;
        throw;
    }
    FLoadHeld = false;
    // A load that failed is told by LoadEnded; the work that waited for it does not go on.
    if (EndLoad())
        throw TCancelled();
}

void TDocumentSession::CancelLoad() {
    if (!FLoad)
        return;
    FLoad->stop = true;
    FLoad->thread.join();
    PutBackSetAside();
    FLoad.reset();
    FLoadFailure = nullptr;
    FLoadLostChanges = false;
    emit LoadEnded();
}

std::exception_ptr TDocumentSession::TakeLoadFailure() {
    return std::exchange(FLoadFailure, nullptr);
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
    WaitForLoad();
    Document().Clear();
    FHistory.Clear();
    PagesReplaced();
}

// ---------------------------------------------------------------------------------------
// Output

QString TDocumentSession::SaveAs(const QString& fileName) {
    WaitForLoad();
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
    // To the end of the document: its last page first.
    if (toEnd)
        WaitForLoad();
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
    WaitForLoad();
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
    WaitForLoad();
    const TMyMagic& document = Document();
    std::vector<TFindHit> hits;
    FRunner(what, TRunOn::Background,
            [&](TWork& work) { hits = SearchDocument(document, *FText, settings, &work, mode); });
    return hits;
}

} // namespace inkveil
