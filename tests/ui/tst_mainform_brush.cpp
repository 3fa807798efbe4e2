// The brush and drag panning: stroke capture, preview, burning, cursors, scrolling.
// Whatever a stroke shows on screen while it is drawn ends up burned into the page, and
// after every burn the screen shows the page as the document holds it.

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include "colorbutton.h"
#include "mainform.h"
#include "mainform_fakes.h"
#include "pageview.h"
#include "windowtest.h"

using inkveil::PointInfo;
using inkveil::TMainForm;
using namespace Qt::Literals::StringLiterals;

namespace {

const QColor Paper(Qt::white);
const QColor Ink(255, 0, 0);

bool IsInk(const QColor& c) {
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// The current page as the page document holds it, rendered afresh.
QImage RenderedPage(TMainForm& form) {
    QImage page;
    form.GetMagick()->DrawToBitmap(page);
    return page;
}

// Rows of column x that carry ink.
int InkRows(const QImage& image, int x) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += IsInk(image.pixelColor(x, y)) ? 1 : 0;
    return rows;
}

// The image with the pixel format the page renderer gives, for exact comparison.
QImage AsRendered(const QImage& image, const QImage& rendered) {
    return image.convertToFormat(rendered.format());
}

Qt::CursorShape ViewCursor(const TMainForm& form) {
    const auto* view = form.findChild<inkveil::TPageView*>(u"imgView"_s);
    return view->testAttribute(Qt::WA_SetCursor) ? view->cursor().shape()
                                                         : Qt::BitmapCursor; // "default"
}
constexpr Qt::CursorShape DefaultCursor = Qt::BitmapCursor;

} // namespace

class TestBrush : public TWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void strokePoints_data();
    void strokePoints();
    void clickWithoutMove();
    void oneMoveShowsAtOnce();
    void widthInPagePixels();
    void strokeBeyondTheView_data();
    void strokeBeyondTheView();
    void leavingKeepsStroke();
    void rightButtonDragInBrushMode();
    void secondButtonBelongsToStroke();
    void lostReleaseBurnsWhatWasShown();
    void multiPageBurn();
    void multiPageOnLastPage();
    void longStrokeGoesOn();
    void stepsThatFinishStroke_data();
    void stepsThatFinishStroke();
    void releaseWithoutPressBurnsNothing();
    void colourDialog();
    void colourAndWidthTakeEffectAtPress();
    void brushModeCursor();

    void panningByDragDistance_data();
    void panningByDragDistance();
    void rightButtonPansInNormalMode();
    void normalModeClickDoesNothing();

private:
    // The window with the file of the test folder open, the ink colour chosen.
    void MakeForm(const QString& file);
    void SetZoom(int entry) { FForm->cbScale->setCurrentIndex(entry); }
    void BrushOn();
};

void TestBrush::initTestCase() {
    TWindowTest::initTestCase();
    fakes::WritePng(Path(u"white.png"_s), 400, 300, Paper);
    fakes::WritePng(Path(u"letter.png"_s), 1275, 1650, Paper);
    QList<QColor> five;
    for (int i = 0; i < 5; ++i)
        five << Paper;
    fakes::WritePdf(Path(u"p5.pdf"_s), five, QSizeF(2, 1));
}

// No test of strokes shows an error.
void TestBrush::cleanup() {
    TWindowTest::cleanup();
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

void TestBrush::MakeForm(const QString& file) {
    TWindowTest::MakeForm();
    Open(Path(file));
    FForm->UpdateActions();
    FForm->btnSetColor->SetButtonColor(Ink);
}

void TestBrush::BrushOn() {
    Trigger(FForm->acDrawPolyline);
    QVERIFY(FForm->DrawMode());
}

// ---------------------------------------------------------------------------------------
// Strokes

void TestBrush::strokePoints_data() {
    QTest::addColumn<int>("zoom");              // entry of the zoom list
    QTest::addColumn<QList<QPoint>>("path");    // press, then moves; view pixels
    QTest::addColumn<QList<QPointF>>("points"); // stored page points
    QTest::addColumn<QList<QPoint>>("inked");   // bitmap pixels the preview covers
    QTest::addColumn<QList<QPoint>>("clean");   // bitmap pixels it leaves alone

    // Every segment is previewed, the first one from the press point too.
    QTest::newRow("50%") << 1 << QList<QPoint>{{100, 40}, {110, 40}, {120, 40}}
                         << QList<QPointF>{{200, 80}, {220, 80}, {240, 80}}
                         << QList<QPoint>{{200, 80}, {210, 80}, {230, 80}, {240, 80}}
                         << QList<QPoint>{{198, 80}, {242, 80}, {230, 82}};
    // 10 / 0.75 = 13.33 is drawn at 13; 4 / 0.75 = 5.33 at 5.
    QTest::newRow("75%") << 2 << QList<QPoint>{{0, 21}, {4, 21}, {10, 21}}
                         << QList<QPointF>{{0, 28}, {4 / 0.75, 28}, {10 / 0.75, 28}}
                         << QList<QPoint>{{0, 28}, {2, 28}, {5, 28}, {13, 28}}
                         << QList<QPoint>{{14, 28}, {6, 30}};
    // 2.5 and 3.5 round to the even neighbours 2 and 4: the press at x 2.5 draws a
    // column at x 2, the last segment ends at x 4.
    QTest::newRow("200%") << 7 << QList<QPoint>{{5, 40}, {5, 60}, {7, 60}}
                          << QList<QPointF>{{2.5, 20}, {2.5, 30}, {3.5, 30}}
                          << QList<QPoint>{{2, 20}, {2, 25}, {2, 30}, {3, 30}, {4, 30}}
                          << QList<QPoint>{{3, 20}, {1, 25}, {5, 30}};
}

void TestBrush::strokePoints() {
    QFETCH(int, zoom);
    QFETCH(QList<QPoint>, path);
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<QPoint>, inked);
    QFETCH(QList<QPoint>, clean);
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    SetZoom(zoom);
    BrushOn();
    f.spPenSize->setValue(1);

    QTest::mousePress(f.imgView, Qt::LeftButton, {}, path[0]);
    for (qsizetype i = 1; i < path.size(); ++i)
        QTest::mouseMove(f.imgView, path[i]);
    QCOMPARE(f.PointCount(), int(points.size()));
    for (qsizetype i = 0; i < points.size(); ++i) {
        QCOMPARE(f.Points()[i].x, points[i].x());
        QCOMPARE(f.Points()[i].y, points[i].y());
    }
    const QImage& bitmap = f.imgView->Bitmap();
    for (const QPoint& p : inked)
        QVERIFY2(IsInk(bitmap.pixelColor(p)),
                 qPrintable(u"no ink at %1,%2"_s.arg(p.x()).arg(p.y())));
    for (const QPoint& p : clean)
        QVERIFY2(bitmap.pixelColor(p) == Paper,
                 qPrintable(u"ink at %1,%2"_s.arg(p.x()).arg(p.y())));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, path.last());
}

void TestBrush::clickWithoutMove() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    BrushOn();
    const QImage before = f.imgView->Bitmap().copy();
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(ViewCursor(f), Qt::CrossCursor);
    QCOMPARE(f.PointCount(), 1);
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(ViewCursor(f), DefaultCursor);
    QCOMPARE(f.imgView->Bitmap(), before);
    QCOMPARE(RenderedPage(f).pixelColor(50, 50), Paper);
}

// A stroke of one segment is previewed while the button is held, and once released the
// screen and Copy show exactly the burned page.
void TestBrush::oneMoveShowsAtOnce() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    BrushOn();
    f.spPenSize->setValue(10);
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(50, 100));
    QTest::mouseMove(f.imgView, QPoint(250, 100));
    QVERIFY(IsInk(f.imgView->Bitmap().pixelColor(150, 100))); // previewed
    QVERIFY(IsInk(f.imgView->Bitmap().pixelColor(50, 100)));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(250, 100));

    const QImage page = RenderedPage(f);
    QVERIFY(IsInk(page.pixelColor(150, 100)));
    QVERIFY(IsInk(page.pixelColor(50, 100)));
    QCOMPARE(page.pixelColor(150, 120), Paper);
    QCOMPARE(f.imgView->Bitmap(), page); // shown as burned, not as previewed
    QCOMPARE(f.GetMagick()->GetPageIndex(), 0);
    QCOMPARE(f.PointCount(), 0);

    Trigger(f.acCopy);
    QCOMPARE(FDesktop.clipboard->assignments, 1);
    QCOMPARE(AsRendered(FDesktop.clipboard->image, page), page);
}

void TestBrush::widthInPagePixels() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    SetZoom(1); // 50%
    BrushOn();
    QCOMPARE(f.spPenSize->value(), 20);
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(20, 50));
    QTest::mouseMove(f.imgView, QPoint(60, 50));
    QTest::mouseMove(f.imgView, QPoint(160, 50));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(160, 50));
    // 20 page pixels in the preview and in the burned page alike: 10 on screen at 50%.
    QVERIFY(qAbs(InkRows(f.imgView->Bitmap(), 200) - 20) <= 1);
    QVERIFY(qAbs(InkRows(RenderedPage(f), 200) - 20) <= 2);
    QCOMPARE(f.imgView->height(), 150);
}

void TestBrush::strokeBeyondTheView_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<QPoint>>("path");  // press, then moves; view pixels
    QTest::addColumn<QList<QPoint>>("inked"); // page pixels the burn covers
    QTest::addColumn<QList<QPoint>>("clean"); // page pixels it leaves alone

    // The page is smaller than the view: grey margin around it. The stroke runs off the
    // right edge, far outside the window above it, and back onto the page, where it ends.
    QTest::newRow("margin and outside the window")
        << u"white.png"_s
        << QList<QPoint>{{50, 100}, {350, 100}, {600, 100}, {600, -400}, {-900, -400}, {100, 250}}
        << QList<QPoint>{{60, 100}, {350, 100}, {397, 100}, {50, 217}, {100, 250}}
        << QList<QPoint>{{50, 200}, {20, 150}, {350, 150}, {380, 20}};
    // The page is larger than the view: the stroke goes on under the lower edge of the
    // scroll box, where the page is hidden, past the view's left edge, and back.
    QTest::newRow("hidden part of the page")
        << u"letter.png"_s
        << QList<QPoint>{{100, 100}, {200, 100}, {200, 900}, {-100, 900}, {-100, 1200}, {300, 1200}}
        << QList<QPoint>{{150, 100}, {200, 500},  {200, 890}, {20, 900},
                         {1, 900},   {150, 1200}, {299, 1200}}
        << QList<QPoint>{{150, 300}, {20, 1000}, {320, 1200}};
}

// However far the pointer goes while the button is held, the stroke follows it and is
// burned along its whole path on the page.
void TestBrush::strokeBeyondTheView() {
    QFETCH(QString, file);
    QFETCH(QList<QPoint>, path);
    QFETCH(QList<QPoint>, inked);
    QFETCH(QList<QPoint>, clean);
    MakeForm(file);
    TMainForm& f = *FForm;
    BrushOn();
    f.spPenSize->setValue(6);
    const QRect visible = f.ScrollBox1->viewport()->rect();
    bool leftTheView = false;
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, path[0]);
    for (qsizetype i = 1; i < path.size(); ++i) {
        QTest::mouseMove(f.imgView, path[i]);
        const QPoint inViewport = f.imgView->mapTo(f.ScrollBox1->viewport(), path[i]);
        leftTheView = leftTheView || !visible.contains(inViewport);
        QCOMPARE(f.PointCount(), int(i + 1));
    }
    QVERIFY(leftTheView);
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, path.last());

    const QImage page = RenderedPage(f);
    for (const QPoint& p : inked)
        QVERIFY2(IsInk(page.pixelColor(p)),
                 qPrintable(u"not burned at %1,%2"_s.arg(p.x()).arg(p.y())));
    for (const QPoint& p : clean)
        QVERIFY2(page.pixelColor(p) == Paper,
                 qPrintable(u"burned at %1,%2"_s.arg(p.x()).arg(p.y())));
    QCOMPARE(f.imgView->Bitmap(), page);
    QCOMPARE(ViewCursor(f), DefaultCursor);
}

// The toolkit reports leaving in the middle of a stroke: the stroke neither ends nor starts
// again; only when no gesture is under way does leaving reset the pointer.
void TestBrush::leavingKeepsStroke() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    BrushOn();
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(20, 100));
    QTest::mouseMove(f.imgView, QPoint(200, 100));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.imgView, &leave);
    QCOMPARE(f.PointCount(), 2);
    QCOMPARE(ViewCursor(f), Qt::CrossCursor);
    QTest::mouseMove(f.imgView, QPoint(200, 250));
    QCOMPARE(f.PointCount(), 3);
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(200, 250));
    const QImage page = RenderedPage(f);
    QVERIFY(IsInk(page.pixelColor(100, 100)));
    QVERIFY(IsInk(page.pixelColor(200, 200)));
    QCOMPARE(f.imgView->Bitmap(), page);

    f.imgView->setCursor(Qt::CrossCursor);
    QApplication::sendEvent(f.imgView, &leave);
    QCOMPARE(ViewCursor(f), DefaultCursor);
}

void TestBrush::rightButtonDragInBrushMode() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    BrushOn();
    const QImage before = f.imgView->Bitmap().copy();
    QTest::mousePress(f.imgView, Qt::RightButton, {}, QPoint(20, 100));
    QTest::mouseMove(f.imgView, QPoint(60, 100));
    QTest::mouseMove(f.imgView, QPoint(200, 100));
    QCOMPARE(f.PointCount(), 1);
    QTest::mouseRelease(f.imgView, Qt::RightButton, {}, QPoint(200, 100));
    QCOMPARE(f.imgView->Bitmap(), before);
    QCOMPARE(RenderedPage(f).pixelColor(100, 100), Paper);
}

// A second button pressed and released while the first is held is part of the same
// stroke; the stroke ends when the last button is let go.
void TestBrush::secondButtonBelongsToStroke() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    BrushOn();
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(20, 100));
    QTest::mouseMove(f.imgView, QPoint(200, 100));
    QTest::mousePress(f.imgView, Qt::RightButton, {}, QPoint(200, 100));
    QTest::mouseRelease(f.imgView, Qt::RightButton, {}, QPoint(200, 100));
    QCOMPARE(f.PointCount(), 2);
    QCOMPARE(RenderedPage(f).pixelColor(100, 100), Paper); // not burned yet
    QTest::mouseMove(f.imgView, QPoint(200, 250));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(200, 250));
    const QImage page = RenderedPage(f);
    QVERIFY(IsInk(page.pixelColor(100, 100)));
    QVERIFY(IsInk(page.pixelColor(200, 200)));
    QCOMPARE(f.imgView->Bitmap(), page);
}

// A press while a stroke is held with no other button down means its release went
// elsewhere: the stroke shown so far is burned, and a new one starts.
void TestBrush::lostReleaseBurnsWhatWasShown() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    BrushOn();
    f.imgViewMouseDown(Qt::LeftButton, Qt::LeftButton, 20, 100);
    f.imgViewMouseMove(Qt::LeftButton, 200, 100);
    f.imgViewMouseDown(Qt::LeftButton, Qt::LeftButton, 20, 250);
    QCOMPARE(f.PointCount(), 1);
    QVERIFY(IsInk(RenderedPage(f).pixelColor(100, 100)));
    QCOMPARE(f.imgView->Bitmap(), RenderedPage(f));
    f.imgViewMouseUp(Qt::LeftButton, Qt::NoButton, 20, 250);
    QCOMPARE(RenderedPage(f).pixelColor(20, 250), Paper);
}

void TestBrush::multiPageBurn() {
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    Trigger(f.acPageDown); // page 2
    f.UpdateActions();
    Trigger(f.acSetMultiplayMode);
    QVERIFY(f.acSetMultiplayMode->isChecked());
    BrushOn();
    f.spPenSize->setValue(10);
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(20, 75));
    QTest::mouseMove(f.imgView, QPoint(150, 75));
    QTest::mouseMove(f.imgView, QPoint(280, 75));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(280, 75));
    QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
    QCOMPARE(f.edCurPage->text(), u"2"_s);
    QCOMPARE(f.imgView->Bitmap(), RenderedPage(f));
    for (int page = 0; page < 5; ++page) {
        f.GetMagick()->SetPageIndex(page);
        const QImage image = RenderedPage(f);
        QCOMPARE(IsInk(image.pixelColor(100, 75)), page >= 1);
        QCOMPARE(image.pixelColor(100, 20), Paper);
    }
    // The burn restores the cursor pointers it showed meanwhile.
    QCOMPARE(f.cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!f.ScrollBox1->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(ViewCursor(f), DefaultCursor);
}

void TestBrush::multiPageOnLastPage() {
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    for (int i = 0; i < 4; ++i)
        Trigger(f.acPageDown);
    f.UpdateActions();
    Trigger(f.acSetMultiplayMode);
    BrushOn();
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(20, 75));
    QTest::mouseMove(f.imgView, QPoint(280, 75));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(280, 75));
    QCOMPARE(f.GetMagick()->GetPageIndex(), 4);
    for (int page = 0; page < 5; ++page) {
        f.GetMagick()->SetPageIndex(page);
        QCOMPARE(IsInk(RenderedPage(f).pixelColor(100, 75)), page == 4);
    }
}

// A stroke longer than the point buffer is burned in pieces, each going on from the last
// point of the one before, so no part of what was drawn is left out.
void TestBrush::longStrokeGoesOn() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    BrushOn();
    f.spPenSize->setValue(2);
    // Rows 20 pixels apart, 400 points each; the point i lies at (i % 400, 10 + 20 * (i / 400)).
    auto at = [](int i) { return QPoint(i % 400, 10 + i / 400 * 20); };
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, at(0));
    for (int i = 1; i < TMainForm::PointCapacity; ++i)
        QTest::mouseMove(f.imgView, at(i));
    QCOMPARE(f.PointCount(), TMainForm::PointCapacity);
    QCOMPARE(RenderedPage(f).pixelColor(150, 10), Paper); // nothing burned yet

    // The next point burns the full buffer, shows it, and starts again from point 2999.
    QTest::mouseMove(f.imgView, at(3000));
    QCOMPARE(f.PointCount(), 2);
    QCOMPARE(f.Points()[0].x, double(at(2999).x()));
    QCOMPARE(f.Points()[0].y, double(at(2999).y()));
    QImage page = RenderedPage(f);
    QVERIFY(IsInk(page.pixelColor(150, 10)));
    QVERIFY(IsInk(page.pixelColor(150, 150)));
    QCOMPARE(page.pixelColor(250, 150), Paper);
    QVERIFY(IsInk(f.imgView->Bitmap().pixelColor(150, 10)));

    for (int i = 3001; i < 3300; ++i)
        QTest::mouseMove(f.imgView, at(i));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, at(3299));
    page = RenderedPage(f);
    for (const QPoint& p : {QPoint(150, 10), QPoint(150, 150), QPoint(199, 150), QPoint(201, 150),
                            QPoint(250, 150), QPoint(398, 150), QPoint(50, 170), QPoint(98, 170)})
        QVERIFY2(IsInk(page.pixelColor(p)),
                 qPrintable(u"not burned at %1,%2"_s.arg(p.x()).arg(p.y())));
    QCOMPARE(page.pixelColor(150, 180), Paper);
    QCOMPARE(page.pixelColor(150, 170), Paper);
    QCOMPARE(f.imgView->Bitmap(), page);
}

void TestBrush::stepsThatFinishStroke_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("next page") << u"next page"_s;
    QTest::newRow("page number typed") << u"page number"_s;
    QTest::newRow("copy") << u"copy"_s;
    QTest::newRow("save as") << u"save as"_s;
}

// A command that changes the shown page or takes the document out in the middle of a
// stroke first burns the stroke into the page it was drawn on; the rest of the drag draws
// nothing.
void TestBrush::stepsThatFinishStroke() {
    QFETCH(QString, step);
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    BrushOn();
    f.spPenSize->setValue(10);
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(20, 75));
    QTest::mouseMove(f.imgView, QPoint(150, 75));
    if (step == u"next page") {
        Trigger(f.acPageDown);
    } else if (step == u"page number") {
        f.edCurPage->setText(u"2"_s);
        QTest::keyClick(f.edCurPage, Qt::Key_Return);
    } else if (step == u"copy") {
        Trigger(f.acCopy);
        QVERIFY(IsInk(FDesktop.clipboard->image.pixelColor(100, 75)));
    } else {
        FDesktop.fileDialogs->saveAnswers << Path(u"mid.pdf"_s);
        Trigger(f.acSaveAs);
        inkveil::TMyMagic saved;
        saved.AddFile(Path(u"mid.pdf"_s));
        QImage first;
        saved.DrawToBitmap(first);
        QVERIFY(IsInk(first.pixelColor(100, 75)));
    }
    QCOMPARE(f.PointCount(), 0);
    const int shown = f.GetMagick()->GetPageIndex();
    QTest::mouseMove(f.imgView, QPoint(150, 120));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(150, 120));
    QCOMPARE(f.GetMagick()->GetPageIndex(), shown);
    QCOMPARE(f.imgView->Bitmap(), RenderedPage(f));
    for (int page = 0; page < 5; ++page) {
        f.GetMagick()->SetPageIndex(page);
        const QImage image = RenderedPage(f);
        QCOMPARE(IsInk(image.pixelColor(100, 75)), page == 0);
        QCOMPARE(image.pixelColor(150, 110), Paper);
    }
}

void TestBrush::releaseWithoutPressBurnsNothing() {
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    BrushOn();
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(20, 75));
    QTest::mouseMove(f.imgView, QPoint(280, 75));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(280, 75));
    QVERIFY(IsInk(RenderedPage(f).pixelColor(100, 75)));
    Trigger(f.acPageDown);
    // A second release with no press before it, as from a press elsewhere.
    f.imgViewMouseUp(Qt::LeftButton, Qt::NoButton, 280, 75);
    QCOMPARE(RenderedPage(f).pixelColor(100, 75), Paper);
    QCOMPARE(ViewCursor(f), DefaultCursor);
}

void TestBrush::colourDialog() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    f.btnSetColor->SetButtonColor(QColor(192, 192, 192));
    FDesktop.colorDialog->answer = QColor(0, 0, 255);
    Trigger(f.acSetColor);
    QCOMPARE(FDesktop.colorDialog->initials, QList<QColor>{QColor(192, 192, 192)});
    QCOMPARE(f.btnSetColor->ButtonColor(), QColor(0, 0, 255));
    FDesktop.colorDialog->answer = QColor(); // cancel
    QTest::mouseClick(f.btnSetColor, Qt::LeftButton);
    QCOMPARE(FDesktop.colorDialog->initials.size(), 2);
    QCOMPARE(FDesktop.colorDialog->initials[1], QColor(0, 0, 255));
    QCOMPARE(f.btnSetColor->ButtonColor(), QColor(0, 0, 255));
}

void TestBrush::colourAndWidthTakeEffectAtPress() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    BrushOn();
    f.spPenSize->setValue(6);
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(20, 100));
    QCOMPARE(f.imgView->Pen().color(), Ink);
    QCOMPARE(f.imgView->Pen().width(), 6);
    QTest::mouseMove(f.imgView, QPoint(60, 100));
    // Changed in the middle of a stroke: the stroke keeps what it started with.
    f.btnSetColor->SetButtonColor(QColor(0, 0, 255));
    f.spPenSize->setValue(40);
    QTest::mouseMove(f.imgView, QPoint(200, 100));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(200, 100));
    const QImage page = RenderedPage(f);
    QVERIFY(IsInk(page.pixelColor(100, 100)));
    QCOMPARE(page.pixelColor(100, 110), Paper);
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(20, 200));
    QCOMPARE(f.imgView->Pen().color(), QColor(0, 0, 255));
    QCOMPARE(f.imgView->Pen().width(), 40);
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(20, 200));
}

void TestBrush::brushModeCursor() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    QCOMPARE(ViewCursor(f), DefaultCursor);
    Trigger(f.acDrawPolyline);
    QCOMPARE(ViewCursor(f), Qt::CrossCursor);
    QVERIFY(f.acDrawPolyline->isChecked());
    Trigger(f.acDrawPolyline);
    QCOMPARE(ViewCursor(f), DefaultCursor);
    QVERIFY(!f.DrawMode());
    // Brush mode outlasts a new document, though the command is then disabled.
    Trigger(f.acDrawPolyline);
    Trigger(f.acFileNew);
    f.UpdateActions();
    QVERIFY(!f.acDrawPolyline->isEnabled());
    QVERIFY(f.DrawMode());
    QVERIFY(f.acDrawPolyline->isChecked());
}

// ---------------------------------------------------------------------------------------
// Panning

void TestBrush::panningByDragDistance_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QPoint>("start"); // scroll positions before
    QTest::addColumn<QPoint>("end");   // and after

    QTest::newRow("left and down")
        << QPoint(400, 400) << QPoint(360, 430) << QPoint(100, 100) << QPoint(140, 70);
    QTest::newRow("clamped at the origin")
        << QPoint(400, 400) << QPoint(500, 500) << QPoint(30, 40) << QPoint(0, 0);
    QTest::newRow("clamped at the end") << QPoint(400, 400) << QPoint(1, 1) << QPoint(500, 1000)
                                        << QPoint(-1, -1); // -1: the scroll bar's maximum
}

void TestBrush::panningByDragDistance() {
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(QPoint, start);
    QFETCH(QPoint, end);
    MakeForm(u"letter.png"_s);
    TMainForm& f = *FForm;
    QScrollBar* horz = f.ScrollBox1->horizontalScrollBar();
    QScrollBar* vert = f.ScrollBox1->verticalScrollBar();
    horz->setValue(start.x());
    vert->setValue(start.y());
    const QImage before = f.imgView->Bitmap().copy();
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, press);
    QCOMPARE(ViewCursor(f), Qt::SizeAllCursor);
    QTest::mouseMove(f.imgView, (press + release) / 2);
    QCOMPARE(horz->value(), start.x()); // nothing moves during the drag
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, release);
    QCOMPARE(horz->value(), end.x() < 0 ? horz->maximum() : end.x());
    QCOMPARE(vert->value(), end.y() < 0 ? vert->maximum() : end.y());
    QCOMPARE(ViewCursor(f), DefaultCursor);
    QVERIFY(f.ScrollBox1->isEnabled());
    QCOMPARE(f.imgView->Bitmap(), before);
    QCOMPARE(RenderedPage(f), before);
}

void TestBrush::rightButtonPansInNormalMode() {
    MakeForm(u"letter.png"_s);
    TMainForm& f = *FForm;
    QScrollBar* horz = f.ScrollBox1->horizontalScrollBar();
    horz->setValue(100);
    QTest::mousePress(f.imgView, Qt::RightButton, {}, QPoint(300, 300));
    QTest::mouseMove(f.imgView, QPoint(280, 300));
    QTest::mouseRelease(f.imgView, Qt::RightButton, {}, QPoint(250, 300));
    QCOMPARE(horz->value(), 150);
}

void TestBrush::normalModeClickDoesNothing() {
    MakeForm(u"letter.png"_s);
    TMainForm& f = *FForm;
    QScrollBar* vert = f.ScrollBox1->verticalScrollBar();
    vert->setValue(200);
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(300, 300));
    QCOMPARE(vert->value(), 200);
    QCOMPARE(ViewCursor(f), DefaultCursor);
    QCOMPARE(RenderedPage(f).pixelColor(300, 300), Paper);
}

QTEST_MAIN(TestBrush)
#include "tst_mainform_brush.moc"
