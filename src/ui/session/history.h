#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>
#include <vector>

namespace inkveil {

// What one change did to one page: the pixels of the rectangle it changed, before and
// after (page pixels, 8 bits per channel).
struct TPagePatch {
    int page = 0;
    QPoint topLeft;
    QImage before;
    QImage after;
};

// One change of page pixels (a stroke on one page or on every page to the end, a set of
// marks): one undo step. page is the page it was made on, made current again by undo and
// redo. The patches are in the order they were made and may overlap (a long stroke burned
// in parts): redo puts their after-pixels back first to last, undo their before-pixels last
// to first.
struct TChange {
    QString text;
    int page = 0;
    std::vector<TPagePatch> patches;

    // The memory its pixels take, in bytes.
    qint64 Bytes() const;
};

// The steps of the current document and where the document stands among them: steps before
// the index are done, steps from it on were undone and can be redone. One state counts as
// saved. The history only keeps the steps; whoever undoes or redoes a step puts its pixels
// into the document first and then moves the history (Undone, Redone), so that a step that
// fails or is cancelled leaves the history where it was. Steps are kept while they fit in a
// memory budget: the oldest go first, the last one always stays.
class THistory : public QObject {
    Q_OBJECT
public:
    // The default budget of the history: 512 MiB.
    static constexpr qint64 DefaultBudget = qint64(512) << 20;

    explicit THistory(QObject* parent = nullptr);

    // Records a change that has already been made; the steps that could be redone are gone.
    // A change that extends the last step (the next part of the same stroke) joins that step
    // when it is the last done and the document does not stand saved after it; otherwise it
    // becomes a step of its own.
    void Push(std::shared_ptr<const TChange> change, bool extendsLast = false);

    // The step undo would take back, and the one redo would put back; null when there is none.
    std::shared_ptr<const TChange> UndoStep() const;
    std::shared_ptr<const TChange> RedoStep() const;
    bool CanUndo() const { return FIndex > 0; }
    bool CanRedo() const { return FIndex < Count(); }
    // The pixels of UndoStep (RedoStep) are in the document: the history moves past it.
    void Undone();
    void Redone();

    // The steps kept, and how many of them are done.
    int Count() const { return int(FSteps.size()); }
    int Index() const { return FIndex; }

    // A new history: no steps, and the document as it stands counts as saved.
    void Clear();
    // The document as it stands is saved.
    void SetSaved();
    // Exchanges the steps, where the document stands among them and its saved state with
    // the other history (the budgets stay): a document set aside keeps its history.
    void SwapSteps(THistory& other);
    // Changes were made since the document was last saved (or opened).
    bool IsModified() const { return FIndex != FClean; }

    void SetBudget(qint64 bytes);
    qint64 Budget() const { return FBudget; }
    // The memory the kept steps take, in bytes.
    qint64 Bytes() const;

signals:
    // Changes were made since the last save, or no longer are.
    void ModifiedChanged(bool modified);

private:
    // Runs a change of the history and signals when it changed whether the document is
    // modified.
    template <class F> void Changing(F&& change);
    void Trim();

    std::vector<std::shared_ptr<const TChange>> FSteps;
    int FIndex = 0;
    // The index at which the document stands saved; -1 when no kept state is.
    int FClean = 0;
    qint64 FBudget = DefaultBudget;
};

} // namespace inkveil
