#pragma once

#include <QScrollArea>

class QLabel;
class QTimer;

namespace inkveil {

class TPageView;

// The page area: a scroll box holding the page view, centred while it is smaller than the
// box, and a note over the box's foot that goes by itself after a few seconds. The note is
// over the area, not on the page: strokes pass through it, and nothing taken from the page
// (copy, print, save) can hold it. Scroll steps are a tenth of what is visible.
class TPageArea : public QScrollArea {
    Q_OBJECT
public:
    explicit TPageArea(QWidget* parent = nullptr);

    TPageView* View() const { return FView; }
    QLabel* Notice() const { return FNotice; }

    // Sizes the page view to its bitmap at scale (view pixels a page pixel), centred in the
    // box while it is smaller and from the top left corner otherwise.
    void Layout(double scale);
    // Scrolls by (dx, dy) view pixels, as dragging the page does; keeps the keyboard where
    // it was.
    void Pan(int dx, int dy);
    // Scrolls so that box (page pixels) is in the middle of the area, as far as the page
    // lets it.
    void CentreOn(const QRect& box, double scale);
    // The page as the view shows it now, at its size on the screen.
    QImage Snapshot() const;

    // Shows text in the note for NoticeTime milliseconds, or until the next notice.
    void ShowNotice(const QString& text);
    static constexpr int NoticeTime = 5000;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void PlaceNotice();
    void UpdateScrollSteps();

    // The content of the scroll box: the page view sits on it at its laid-out place, and
    // its size gives the scroll range.
    QWidget* FContent;
    TPageView* FView;
    QLabel* FNotice;
    // Hides the note when its time is up.
    QTimer* FNoticeTimer;
};

} // namespace inkveil
