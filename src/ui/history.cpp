#include "history.h"

#include <QSignalBlocker>
#include <QUndoStack>
#include <numeric>

namespace inkveil {

qint64 TChange::Bytes() const {
    qint64 bytes = 0;
    for (const TPagePatch& patch : patches)
        bytes += patch.before.sizeInBytes() + patch.after.sizeInBytes();
    return bytes;
}

// One step on the stack. It is pushed after its change was made, so its first redo, which
// the stack runs on a push, does nothing. Every step has the same id, so the stack offers
// each new one to the step on top, which takes it in only when it extends that step.
class THistory::TCommand : public QUndoCommand {
public:
    TCommand(THistory& history, std::shared_ptr<const TChange> change, bool extends = false)
        : QUndoCommand(change->text), FHistory(history), FChange(std::move(change)),
          FExtends(extends) {}

    void undo() override { FHistory.FApply(*FChange, false); }
    void redo() override {
        if (std::exchange(FDone, false))
            return;
        FHistory.FApply(*FChange, true);
    }
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const TCommand*>(other);
        if (!next->FExtends)
            return false;
        auto joined = std::make_shared<TChange>(*FChange);
        joined->patches.insert(joined->patches.end(), next->FChange->patches.begin(),
                               next->FChange->patches.end());
        FChange = joined;
        FHistory.FSteps.back() = std::move(joined);
        return true;
    }

private:
    THistory& FHistory;
    std::shared_ptr<const TChange> FChange;
    bool FExtends;
    bool FDone = true;
};

THistory::THistory(Apply apply, QObject* parent)
    : QObject(parent), FApply(std::move(apply)), FStack(new QUndoStack(this)) {
    connect(FStack, &QUndoStack::cleanChanged, this,
            [this](bool clean) { emit ModifiedChanged(!clean); });
}

THistory::~THistory() = default;

void THistory::Push(std::shared_ptr<const TChange> change, bool extendsLast) {
    // Steps undone before this change can no longer be redone.
    FSteps.resize(std::size_t(FStack->index()));
    FStack->push(new TCommand(*this, change, extendsLast));
    if (std::size_t(FStack->count()) > FSteps.size())
        FSteps.push_back(std::move(change)); // not taken into the step before
    Trim();
}

void THistory::Clear() {
    FSteps.clear();
    FStack->clear(); // clean, at index 0
}

void THistory::SetSaved() {
    FStack->setClean();
}

bool THistory::IsModified() const {
    return !FStack->isClean();
}

void THistory::SetBudget(qint64 bytes) {
    FBudget = bytes;
    Trim();
}

qint64 THistory::Bytes() const {
    return std::accumulate(FSteps.begin(), FSteps.end(), qint64(0),
                           [](qint64 sum, const auto& step) { return sum + step->Bytes(); });
}

// Drops the oldest steps while the history is over its budget. Qt's stack cannot remove
// its oldest command, so it is built anew from the steps that stay; this happens only
// right after a push, when every step is done and none has to be applied again.
void THistory::Trim() {
    if (FSteps.size() <= 1 || Bytes() <= FBudget || FStack->index() != FStack->count())
        return;
    std::size_t drop = 0;
    qint64 bytes = Bytes();
    while (FSteps.size() - drop > 1 && bytes > FBudget)
        bytes -= FSteps[drop++]->Bytes();

    const bool modified = IsModified();
    const int clean = FStack->cleanIndex(); // -1 when no state counts as saved
    const int newClean = clean >= int(drop) ? clean - int(drop) : -1;
    std::vector<std::shared_ptr<const TChange>> kept(FSteps.begin() + std::ptrdiff_t(drop),
                                                     FSteps.end());
    const QSignalBlocker quiet(FStack);
    FStack->clear();
    if (newClean == 0)
        FStack->setClean();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        FStack->push(new TCommand(*this, kept[i]));
        if (int(i) + 1 == newClean)
            FStack->setClean();
    }
    if (newClean < 0)
        FStack->resetClean();
    FSteps = std::move(kept);
    if (IsModified() != modified)
        emit ModifiedChanged(IsModified());
}

} // namespace inkveil
