#pragma once

// The document session: what the window works on, without any widget. It owns the page
// document, the history of its changes and the text the search read of its pages, and
// carries out every change of them as one transaction: open, add, new, save, burn, undo
// and redo either happen whole or leave the document as it was. Long work runs through a
// runner the window supplies (a progress dialog) and the tests replace. Built on the core
// alone: no Qt Widgets here.

#include "findmark.h"
#include "history.h"
#include "magic.h"
#include "marklabel.h"
#include "progress.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace inkveil {

// Long work as the session sees it: progress and cancel, and what it is doing now.
class TWork : public TProgress {
public:
    // What is being done, from now on (the work moving on to its next file, say).
    // Thread-safe.
    virtual void SetWhat(const QString& what) = 0;
};

// Where long work runs: on a thread of its own (it must then touch no widget), or on the
// calling thread.
enum class TRunOn { Background, Here };

// Runs long work (what: the work, as the user is told it) and returns when it has ended,
// rethrowing what it threw (TCancelled when it was cancelled).
using TWorkRunner =
    std::function<void(const QString& what, TRunOn where, const std::function<void(TWork&)>& work)>;

// Records what one burn changes, page by page, for the history and for putting it back.
class TBurnRecorder {
public:
    // Keeps the pixels of area (page pixels, clipped to the page) of the page, runs draw,
    // which changes nothing outside area, and keeps them again. An empty area is passed over.
    void Change(int page, const QRect& area, const std::function<void()>& draw);

private:
    friend class TDocumentSession;
    TBurnRecorder(TMyMagic& document, TChange& change) : FDocument(document), FChange(change) {}
    TMyMagic& FDocument;
    TChange& FChange;
};

// One burn: one step of the history.
struct TBurn {
    // The step's name, and what the progress dialog says while it runs on several pages.
    QString text;
    QString what;
    // The page it is made on, shown again by undo and redo.
    int page = 0;
    // The pages it burns, in order, and the burn of one of them.
    std::vector<int> pages;
    std::function<void(int page, TBurnRecorder& recorder)> burnPage;
    // It is the next part of the last step (a long stroke burned in parts) and joins it.
    bool extendsLast = false;
};

class TDocumentSession : public QObject {
    Q_OBJECT
public:
    // The image library must be running while the session holds a document.
    explicit TDocumentSession(TWorkRunner runner, QObject* parent = nullptr);
    ~TDocumentSession() override;

    // The page document, created on first use.
    TMyMagic& Document();
    // The document's name: the file it was opened from or last saved to; empty for none.
    const QString& FileName() const { return FFileName; }
    THistory& History() { return FHistory; }
    const THistory& History() const { return FHistory; }

    // Reads the files, first to last, into a new page document and returns it, with the index
    // of the first page of the last file and what the reading was warned of. Throws
    // (TCancelled on cancel), changing nothing, when any of them fails. Protected PDFs ask
    // passwords (may be empty: none to give), on the thread the reading runs on.
    struct TRead {
        std::unique_ptr<TMyMagic> pages;
        int lastFileStart = 0;
        QStringList warnings;
    };
    TRead ReadFiles(const QStringList& fileNames, const TPasswordSource& passwords = {});
    // The pages read become the document, with a new history.
    void Replace(TRead read);

    // Opens the file as the document, with a new history, showing its first pages while the
    // rest are still read: waits under the progress runner until the first page has come (a
    // protected PDF asks its password before any does), and returns with that page current
    // while the rest load in the background, appended on this thread as they come
    // (PagesArrived) until the load ends (LoadEnded). The document set aside stays kept,
    // with its history and name, until the load is whole: a load that fails or is cancelled
    // puts it back. Throws (TCancelled on cancel), changing nothing, when the file fails
    // before its first page. Waits for a load under way first.
    void Open(const QString& fileName, const TPasswordSource& passwords = {});
    // A file is being opened: its first pages are the document, the rest still coming.
    bool Loading() const { return FLoad != nullptr; }
    // The file being opened, and how many pages of it are in the document and it holds
    // (0 until known); empty and 0 when none is.
    QString LoadingFile() const;
    int LoadArrived() const;
    int LoadTotal() const;
    // Waits, under the progress runner, for the load under way to end, for work that needs
    // every page. Throws TCancelled when the wait was cancelled (the load goes on), and the
    // load's own error, with the document set aside back, when the load failed. Returns at
    // once when no file is being opened.
    void WaitForLoad();
    // Ends the load under way: the document set aside is back, with its history and name,
    // and whatever was changed on the pages loaded so far is gone (LoadEnded). Nothing
    // happens when no file is being opened.
    void CancelLoad();
    // How the last load that ended by itself ended: null when it read the whole file (or
    // none ended), else its error, the document set aside being back. Taken: a second call
    // answers null.
    std::exception_ptr TakeLoadFailure();
    // Whether changes made to the pages of the load that failed were lost with it.
    bool LoadFailureLostChanges() const { return FLoadLostChanges; }
    // What the last load that ended whole was warned of while it read its file.
    const QStringList& LoadWarnings() const { return FLoadWarnings; }
    // Appends the pages read and makes the one given (an index into them) current.
    void Append(TRead read, int firstShown);
    // An empty document with a new history.
    void Clear();
    // Names the document: the file it was opened from or last saved to.
    void SetFileName(const QString& fileName) { FFileName = fileName; }

    // Writes every page to the file and returns the name of the (first) file written; the
    // document as it stands is the saved state and a new history starts from it. Throws, changing nothing, when the write fails or is
    // cancelled.
    QString SaveAs(const QString& fileName);

    // Carries out a burn as one step of the history, under the progress runner when it is on
    // several pages. A burn that fails or is cancelled part-way puts every page it reached
    // back as it was, records nothing and rethrows.
    void Burn(const TBurn& burn);
    // A brush stroke (count points, in page pixels) of colour and width burned into page
    // first and, with toEnd, into every page after it, as the step "Четка"; extendsLast
    // joins it to the step of the stroke's earlier part (a long stroke burned in parts).
    void BurnStroke(int first, bool toEnd, std::uint32_t colour, int width, int count,
                    const PointInfo* points, bool extendsLast);
    // Every mark (a page and a rectangle of it, in page pixels) filled with colour, its label
    // drawn into it, as the step "Маркиране", made on page current.
    void BurnMarks(int current, const std::vector<TMark>& marks,
                   std::uint32_t colour);

    // Undoes (redoes) the last (next) step: its pixels are put back first, under the progress
    // runner when it is on several pages, and then the history moves; its page becomes
    // current. A failure or cancel puts back what it had changed and leaves the history where
    // it was. Nothing happens when there is no such step.
    void Undo();
    void Redo();

    // The text of the document's pages as the search reads them, kept until the pages change.
    TDocumentText& Text() { return *FText; }
    // How the search reads pages without a usable text layer (OCR unless the tests set
    // another); forgets the text read so far.
    void SetRecogniser(TRecognise recognise);
    // Finds what the settings ask for, reading the pages as the mode says, in the background.
    std::vector<TFindHit> Search(const TFindSettings& settings, TReadMode mode,
                                 const QString& what);

signals:
    // Pages of the file being opened were appended to the document.
    void PagesArrived();
    // The load of the file being opened ended by itself or by CancelLoad: whole, or with the
    // document set aside back (see TakeLoadFailure).
    void LoadEnded();

private:
    struct TLoad;
    void Apply(const TChange& change, bool after);
    void PagesReplaced();
    // Appends the pages the load has handed over since the last call.
    void TakeArrived();
    // On this thread, a few times a second while a load runs: takes what it handed over, and
    // ends it once it has ended.
    void LoadSignalled(const TLoad* load);
    // Waits for the loading thread to end and ends the load: whole, or with the document set
    // aside back. Returns the load's failure (null when whole).
    std::exception_ptr EndLoad();
    // Puts the document set aside by the load back, with its history and name.
    void PutBackSetAside();

    TWorkRunner FRunner;
    std::unique_ptr<TMyMagic> FMagick;
    THistory FHistory;
    std::unique_ptr<TDocumentText> FText;
    QString FFileName;
    std::unique_ptr<TLoad> FLoad;
    // Open or WaitForLoad is waiting on the load and ends it itself.
    bool FLoadHeld = false;
    std::exception_ptr FLoadFailure;
    bool FLoadLostChanges = false;
    QStringList FLoadWarnings;
    // Looks for pages handed over while a load runs behind the window.
    QTimer FLoadPoll;
    static constexpr int LoadPollInterval = 40; // milliseconds
};

} // namespace inkveil
