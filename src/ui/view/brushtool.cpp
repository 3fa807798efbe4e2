#include "brushtool.h"

#include "colorbutton.h"
#include "documentsession.h"
#include "pagearea.h"
#include "pageview.h"

#include <QScopeGuard>

namespace inkveil {

TBrushTool::TBrushTool(TPageArea& area, TDocumentSession& session,
                       std::function<TBrushSettings()> settings, std::function<void()> showPage)
    : FArea(area), FSession(session), FSettings(std::move(settings)),
      FShowPage(std::move(showPage)) {}

void TBrushTool::Down(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y) {
    // A further button pressed while another is held belongs to the gesture under way.
    if (FGesture.Pressed() && (buttons & ~Qt::MouseButtons(button)))
        return;
    // A gesture whose release never arrived (another window took the pointer) ends
    // here, as its release would have ended it.
    Finish();
    const TBrushSettings settings = FSettings();
    TPageView& view = *FArea.View();
    view.Pen().setColor(settings.colour);
    view.Pen().setWidth(settings.width);
    FGesture.Press(x, y, settings.scale);
    view.setCursor(settings.drawMode ? Qt::CrossCursor : Qt::SizeAllCursor);
}

void TBrushTool::Move(Qt::MouseButtons buttons, int x, int y) {
    const TBrushSettings settings = FSettings();
    if (!FGesture.Pressed() || !(buttons & Qt::LeftButton) || !settings.drawMode)
        return;
    if (!FGesture.Add(x, y, settings.scale)) {
        // A full buffer is burned as it stands, and the stroke goes on from its last point.
        Burn();
        FGesture.Continue();
        FGesture.Add(x, y, settings.scale);
    }
    TPageView& view = *FArea.View();
    if (!view.Bitmap().isNull()) {
        FGesture.DrawLastSegment(view.Bitmap(), view.Pen());
        view.update();
    }
}

void TBrushTool::Leave() {
    // Leaving ends no gesture: its moves and its release still come here.
    if (!FGesture.Pressed())
        FArea.View()->unsetCursor();
}

void TBrushTool::Up(Qt::MouseButtons buttons, int x, int y) {
    if (buttons != Qt::NoButton)
        return; // a button is still held: the gesture goes on
    const auto resetCursor = qScopeGuard([this] { FArea.View()->unsetCursor(); });
    // A release ends the gesture: its points are used at most once, and a release that
    // no press on the view started neither pans nor burns.
    const bool pressed = FGesture.End();
    const auto clearStroke = qScopeGuard([this] { FGesture.ClearPoints(); });
    if (!pressed)
        return;
    if (FGesture.PointCount() > 1)
        Burn();
    else if (!FSettings().drawMode && (x != FGesture.DownX() || y != FGesture.DownY()))
        FArea.Pan(FGesture.DownX() - x, FGesture.DownY() - y);
}

void TBrushTool::Finish() {
    const bool pressed = FGesture.End();
    const auto clearStroke = qScopeGuard([this] { FGesture.ClearPoints(); });
    if (pressed && FGesture.PointCount() > 1)
        Burn();
}

void TBrushTool::Burn() {
    const int cur = FSession.Document().GetPageIndex();
    if (cur < 0)
        return;
    const QPen& pen = FArea.View()->Pen();
    // The page is shown as the document now holds it: the screen, Copy and Print agree
    // with what was burned, or with what was put back.
    const auto show = qScopeGuard([this] { FShowPage(); });
    try {
        FSession.BurnStroke(cur, FSettings().allPages, ColourValue(pen.color()), pen.width(),
                            FGesture.PointCount(), FGesture.Points(), FGesture.Burned());
    } catch (...) {
        // The gesture ends with a burn that did not.
        FGesture.Reset();
        throw;
    }
    // The next part of a stroke that goes on joins this step.
    FGesture.SetBurned(FGesture.Pressed());
}

} // namespace inkveil
