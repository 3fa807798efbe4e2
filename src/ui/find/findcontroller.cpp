/*
 * Connects the find panel to the document session. Each panel signal runs its handler inside the
 * error guard. The handler reads the panel's settings or ticked hits, asks the session to search
 * or burn, and answers through the TFindHost callbacks. The controller holds the chosen hit's
 * outline as a page and its boxes, which the window fetches through OutlineOn; DocumentChanged and
 * a selection of no hit clear it.
 */
#include "findcontroller.h"

#include "findpanel.h"
#include "guard.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {

TFindController::TFindController(TFindPanel& panel, TDocumentSession& session, TDesktop& desktop,
                                 TFindHost host, QObject* parent)
    : QObject(parent), FPanel(panel), FSession(session), FDesktop(desktop), FHost(std::move(host)) {
    // The lambda copies the member pointer, so each connection keeps its own handler after on
    // returns.
    const auto on = [this](auto signal, void (TFindController::*handler)()) {
        connect(&FPanel, signal, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    on(&TFindPanel::SearchClicked, &TFindController::Search);
    on(&TFindPanel::CheckClicked, &TFindController::Check);
    on(&TFindPanel::MarkClicked, &TFindController::Mark);
    on(&TFindPanel::LoadClicked, &TFindController::Load);
    on(&TFindPanel::SaveClicked, &TFindController::Save);
    connect(&FPanel, &TFindPanel::HitSelected, this,
            [this](int index) { Guarded([&] { HitSelect(index); }); });
}

// Guard gets the host window and the desktop's error box, so an exception leaving any handler is
// reported in that box over the window.
template <class F> void TFindController::Guarded(F&& handler) {
    Guard(FHost.window, *FDesktop.errorBox, std::forward<F>(handler));
}

std::vector<QRect> TFindController::OutlineOn(int page) const {
    // A negative page never matches, so the -1 stored for no outline yields no boxes even when
    // page -1 is asked for.
    return page >= 0 && page == FOutlinePage ? FOutlineBoxes : std::vector<QRect>();
}

void TFindController::SetOutline(int page, std::vector<QRect> boxes) {
    FOutlinePage = page;
    FOutlineBoxes = std::move(boxes);
}

void TFindController::DocumentChanged() {
    // ClearHits emits HitSelected(-1), which through HitSelect also clears the outline and shows
    // the page again.
    FPanel.ClearHits();
    SetOutline(-1, {});
}

// Deselect leaves the list with no current item, which the panel reports as HitSelected(-1);
// HitSelect then drops the outline and shows the page again.
void TFindController::PanelShown(bool shown) {
    // The outline belongs to the panel: it goes with it.
    if (!shown)
        FPanel.Deselect();
}

void TFindController::Search() {
    FindAndList(TReadMode::Search);
}

void TFindController::Check() {
    // After a real check, an empty list means the page images no longer show anything searched
    // for; when FindAndList returns false, no notice follows.
    if (FindAndList(TReadMode::PixelsOnly) && FPanel.Hits().empty())
        FHost.showNotice(u"Проверка: нищо от търсеното не се чете на страниците"_s);
}

bool TFindController::FindAndList(TReadMode mode) {
    // Ends a brush gesture under way before the pages are read.
    FHost.finishStroke();
    const TFindSettings settings = FPanel.Settings();
    if (settings.IsEmpty()) {
        FDesktop.prompts->Inform(FHost.window, u"Няма какво да се търси: въведете текст или "
                                               u"изберете вид лични данни."_s);
        return false;
    }
    // A mistyped expression is told before the pages are read, which may take long.
    for (const QString& pattern : settings.regexes) {
        const QRegularExpression expression(pattern);
        // patternErrorOffset counts from zero, so +1 gives the position a user counts: an error at
        // offset 3 is reported as character 4.
        if (!expression.isValid()) {
            FDesktop.prompts->Inform(
                FHost.window, u"„%1“ не е валиден регулярен израз: %2 (знак %3)."_s.arg(
                                  pattern, expression.errorString(),
                                  QString::number(expression.patternErrorOffset() + 1)));
            return false;
        }
    }
    // With no pages nothing is searched and the panel keeps its previous list, without a message.
    if (FSession.Document().GetPageCount() == 0)
        return false;
    const QString title = mode == TReadMode::Search
                              ? u"Търсене в текста на страниците"_s
                              : u"Проверка: разпознаване на текста в страниците"_s;
    FPanel.SetHits(FSession.Search(settings, mode, title));
    return true;
}

void TFindController::Load() {
    const QString fileName = FDesktop.fileDialogs->ExecuteOpenList(FHost.window);
    if (!fileName.isEmpty())
        FPanel.SetSettings(LoadFindSettings(fileName));
}

void TFindController::Save() {
    const QString fileName = FDesktop.fileDialogs->ExecuteSaveList(FHost.window);
    if (!fileName.isEmpty())
        SaveFindSettings(fileName, FPanel.Settings());
}

void TFindController::HitSelect(int index) {
    const std::vector<TFindHit>& hits = FPanel.Hits();
    // -1 comes when the list has no current item; any index outside the hits is treated the same
    // way.
    if (index < 0 || index >= int(hits.size())) {
        SetOutline(-1, {});
        FHost.showPage();
        return;
    }
    const TFindHit& hit = hits[std::size_t(index)];
    // Ends a brush gesture under way before the hit's page is shown.
    FHost.finishStroke();
    SetOutline(hit.page, hit.boxes);
    FHost.showHit(hit);
}

void TFindController::Mark() {
    // Ends a brush gesture under way before the ticked hits are burned.
    FHost.finishStroke();
    const std::vector<TFindHit> hits = FPanel.CheckedHits();
    if (hits.empty())
        return;
    TMyMagic& document = FSession.Document();
    const int cur = document.GetPageIndex();
    const std::vector<TMark> marks = MarksOf(hits, document.GetPageSizes(), FPanel.MarkLabel());
    // cur < 0 means there is no current page; marks can be empty even for ticked hits, and then
    // nothing is burned.
    if (cur < 0 || marks.empty())
        return;
    {
        // The page is shown as the document holds it, whether the burn ended or was put back.
        const auto show = qScopeGuard([this] { FHost.showPage(); });
        FSession.BurnMarks(cur, marks, FHost.markColour());
    }
    // The notice counts the ticked hits by kind, not the marks made from them.
    FHost.showNotice(u"Заличени: "_s + CountsByKind(hits));
}

} // namespace inkveil
