#pragma once

#include "brushgesture.h"

#include <QColor>
#include <functional>

namespace inkveil {

class TDocumentSession;
class TPageArea;

// What the brush works with, read from the window's controls as the gesture needs it.
struct TBrushSettings {
    // Painting; otherwise a drag on the page scrolls it.
    bool drawMode = false;
    // View pixels a page pixel.
    double scale = 1.0;
    QColor colour;
    int width = 1;
    // A stroke is burned from the current page to the end of the document.
    bool allPages = false;
};

// The brush on the page view: a press starts a gesture, its moves draw the preview on the
// view's bitmap, and its release burns the stroke into the document as one step of the
// history (or, out of brush mode, scrolls the page by the drag). A stroke longer than the
// gesture's buffer is burned in parts that join one step. A burn that fails or is
// cancelled part-way puts every page back as it was, records nothing and ends the gesture.
class TBrushTool {
public:
    // showPage: shows the current page again as the document holds it.
    TBrushTool(TPageArea& area, TDocumentSession& session,
               std::function<TBrushSettings()> settings, std::function<void()> showPage);

    // Mouse events of the page view; x and y in view pixels.
    void Down(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
    void Move(Qt::MouseButtons buttons, int x, int y);
    void Up(Qt::MouseButtons buttons, int x, int y);
    void Leave();
    // Ends the gesture under way, if any, as its release would, burning the stroke it
    // holds. Called before the shown page changes and before the document is taken out,
    // so that a stroke lands on the page it was drawn on and every output holds it.
    void Finish();

    const TBrushGesture& Gesture() const { return FGesture; }

private:
    void Burn();

    TPageArea& FArea;
    TDocumentSession& FSession;
    std::function<TBrushSettings()> FSettings;
    std::function<void()> FShowPage;
    TBrushGesture FGesture;
};

} // namespace inkveil
