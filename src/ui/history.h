#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QUndoStack;

namespace inkveil {

// What one change did to one page: the pixels of the rectangle it changed, before and
// after (page pixels, 8 bits per channel).
struct TPagePatch {
    int page = 0;
    QPoint topLeft;
    QImage before;
    QImage after;
};

// One change of page pixels (a stroke on one page or on every page to the end): one undo
// step. page is the page it was made on, made current again by undo and redo. The patches
// are in the order they were made and may overlap (a long stroke burned in parts): redo
// puts their after-pixels back first to last, undo their before-pixels last to first.
struct TChange {
    QString text;
    int page = 0;
    std::vector<TPagePatch> patches;

    // The memory its pixels take, in bytes.
    qint64 Bytes() const;
};

// The changes of the current document on Qt's undo stack, whose clean state is the
// document's saved state. Steps are kept while they fit in a memory budget: the oldest go
// first, the last one always stays.
class THistory : public QObject {
    Q_OBJECT
public:
    // Puts the pixels of a change into the document: its after-pixels (redo) or its
    // before-pixels (undo). May throw; TCancelled must leave the document as it was.
    using Apply = std::function<void(const TChange& change, bool after)>;

    // The default budget of the history: 512 MiB.
    static constexpr qint64 DefaultBudget = qint64(512) << 20;

    explicit THistory(Apply apply, QObject* parent = nullptr);
    ~THistory() override;

    QUndoStack& Stack() const { return *FStack; }

    // Records a change that has already been made. A change that extends the last step (the
    // next part of the same stroke) joins that step when it is on top of the stack and is not
    // the saved state; otherwise it becomes a step of its own.
    void Push(std::shared_ptr<const TChange> change, bool extendsLast = false);
    // A new history: no steps, and the document as it stands counts as saved.
    void Clear();
    // The document as it stands is saved.
    void SetSaved();
    // Changes were made since the document was last saved (or opened).
    bool IsModified() const;

    void SetBudget(qint64 bytes);
    qint64 Budget() const { return FBudget; }
    // The memory the kept steps take, in bytes.
    qint64 Bytes() const;

signals:
    // Changes were made since the last save, or no longer are.
    void ModifiedChanged(bool modified);

private:
    class TCommand;
    void Trim();

    Apply FApply;
    QUndoStack* FStack;
    qint64 FBudget = DefaultBudget;
    // The steps on the stack, oldest first.
    std::vector<std::shared_ptr<const TChange>> FSteps;
};

} // namespace inkveil
