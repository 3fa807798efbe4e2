/*
 * Keeps a document's undo steps as shared, immutable changes, an index splitting done from undone
 * steps, and the index at which the document stands saved. Every change of that state runs inside
 * Changing, which emits ModifiedChanged only when IsModified differs afterwards. Push cuts the
 * redo tail and then joins the last step or appends a new one. Trim then drops the oldest done
 * steps while the total is over the budget, shifting both indices down.
 */
#include "history.h"

#include <numeric>
#include <utility>

namespace inkveil {

qint64 TChange::Bytes() const {
    qint64 bytes = 0;
    for (const TPagePatch& patch : patches)
        bytes += patch.before.sizeInBytes() + patch.after.sizeInBytes();
    return bytes;
}

THistory::THistory(QObject* parent) : QObject(parent) {}

template <class F> void THistory::Changing(F&& change) {
    const bool modified = IsModified();
    change();
    if (IsModified() != modified)
        emit ModifiedChanged(IsModified());
}

void THistory::Push(std::shared_ptr<const TChange> change, bool extendsLast) {
    Changing([&] {
        // Steps undone before this change can no longer be redone.
        FSteps.resize(std::size_t(FIndex));
        // The saved state lay among the discarded redo steps, so no kept state matches the
        // document any more.
        if (FClean > FIndex)
            FClean = -1;
        // Joining leaves FIndex where it is, so if the document stood saved there the joined
        // pixels would count as saved; such a part becomes a step of its own instead.
        if (extendsLast && FIndex > 0 && FClean != FIndex) {
            // Steps are shared as const, so the join builds a copy; anyone still holding the old
            // step keeps it as it was.
            auto joined = std::make_shared<TChange>(*FSteps.back());
            joined->patches.insert(joined->patches.end(), change->patches.begin(),
                                   change->patches.end());
            FSteps.back() = std::move(joined);
        } else {
            FSteps.push_back(std::move(change));
            ++FIndex;
        }
        Trim();
    });
}

std::shared_ptr<const TChange> THistory::UndoStep() const {
    return CanUndo() ? FSteps[std::size_t(FIndex - 1)] : nullptr;
}

std::shared_ptr<const TChange> THistory::RedoStep() const {
    return CanRedo() ? FSteps[std::size_t(FIndex)] : nullptr;
}

void THistory::Undone() {
    if (CanUndo())
        Changing([&] { --FIndex; });
}

void THistory::Redone() {
    if (CanRedo())
        Changing([&] { ++FIndex; });
}

void THistory::Clear() {
    Changing([&] {
        FSteps.clear();
        FIndex = 0;
        FClean = 0;
    });
}

void THistory::SetSaved() {
    Changing([&] { FClean = FIndex; });
}

void THistory::SwapSteps(THistory& other) {
    other.Changing([&] {
        Changing([&] {
            FSteps.swap(other.FSteps);
            std::swap(FIndex, other.FIndex);
            std::swap(FClean, other.FClean);
            // Budgets are not exchanged, so each side is trimmed to its own budget.
            Trim();
            other.Trim();
        });
    });
}

void THistory::SetBudget(qint64 bytes) {
    FBudget = bytes;
    Changing([&] { Trim(); });
}

qint64 THistory::Bytes() const {
    return std::accumulate(FSteps.begin(), FSteps.end(), qint64(0),
                           [](qint64 sum, const auto& step) { return sum + step->Bytes(); });
}

// Drops the oldest steps while the history is over its budget; a saved state among them
// is no longer reachable.
void THistory::Trim() {
    qint64 bytes = Bytes();
    std::size_t drop = 0;
    // Only done steps go and at least one step stays: with three steps of 100 bytes, a budget of
    // 150 and FIndex 3, two are dropped, leaving 100 bytes and FIndex 1.
    while (FSteps.size() - drop > 1 && bytes > FBudget && int(drop) < FIndex)
        bytes -= FSteps[drop++]->Bytes();
    if (drop == 0)
        return;
    FSteps.erase(FSteps.begin(), FSteps.begin() + std::ptrdiff_t(drop));
    FIndex -= int(drop);
    FClean = FClean >= int(drop) ? FClean - int(drop) : -1;
}

} // namespace inkveil
