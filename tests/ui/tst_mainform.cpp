// The main window: layout, commands, update pass, file intake, page view and navigation.

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

#include "colorbutton.h"
#include "mainform.h"
#include "mainform_fakes.h"
#include "pageview.h"
#include "windowtest.h"

using inkveil::TMainForm;
using namespace Qt::Literals::StringLiterals;

namespace {

// Which fixture page the view shows: the page whose colour fills the bitmap's centre.
int ShownPage(const TMainForm& form) {
    // Returns -1 when the view has no bitmap, and -2 when the centre pixel matches none of the
    // first ten fixture colours. Each channel may differ from the fixture colour by up to 3.
    const QImage& bitmap = form.findChild<inkveil::TPageView*>(u"imgView"_s)->Bitmap();
    if (bitmap.isNull())
        return -1;
    const QColor c = bitmap.pixelColor(bitmap.width() / 2, bitmap.height() / 2);
    // Ten covers the largest fixture, p10.pdf, whose pages use colours 0 to 9.
    for (int page = 0; page < 10; ++page) {
        const QColor want = fakes::PageColour(page);
        if (qAbs(c.red() - want.red()) <= 3 && qAbs(c.green() - want.green()) <= 3 &&
            qAbs(c.blue() - want.blue()) <= 3)
            return page;
    }
    return -2;
}

// Colours(5, 3) gives PageColour(5), (6) and (7). This lets ShownPage tell p3.pdf's pages apart
// from p5.pdf's pages, which use 0 to 4.
QList<QColor> Colours(int first, int count) {
    QList<QColor> colours;
    for (int i = 0; i < count; ++i)
        colours << fakes::PageColour(first + i);
    return colours;
}

// Records whether the widget has a cursor of its own (WA_SetCursor) and the shape it shows.
// Comparing both fields tells a widget's own cursor from an inherited cursor of the same shape.
struct TCursorState {
    bool set;
    Qt::CursorShape shape;
    bool operator==(const TCursorState&) const = default;
};

TCursorState CursorOf(const QWidget* w) {
    return {w->testAttribute(Qt::WA_SetCursor), w->cursor().shape()};
}

// Where the page view lies in the page area, whose size the geometry test holds: centred
// where the page fits, from the top left where it does not.
QRect Centred(const QSize& area, const QSize& page) {
    // For a 703 × 620 area and a 300 × 150 page the result starts at x = (703 − 300) / 2 = 201 and
    // y = (620 − 150) / 2 = 235. If the page is larger than the area, qMax keeps the offset at 0
    // instead of going negative.
    return QRect(qMax(0, (area.width() - page.width()) / 2),
                 qMax(0, (area.height() - page.height()) / 2), page.width(), page.height());
}

// Lets the event loop wait once, as it does when the user pauses.
void RunIdle() {
    // The nested loop runs until a 20 ms timer quits it. In that time the dispatcher runs out of
    // events and waits, which is when the window's update pass runs.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

namespace QTest {
// Lets QCOMPARE print both cursor states when they differ. QtTest frees the qstrdup'd string.
template <> char* toString(const TCursorState& state) {
    return qstrdup(QByteArray("{set " + QByteArray::number(state.set) + ", shape " +
                              QByteArray::number(int(state.shape)) + "}"));
}
} // namespace QTest

class TestMainForm : public TWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();

    void geometry_data();
    void geometry();
    void toolbarItems();
    void panelControls();
    void commands_data();
    void commands();
    void keysReachCommands();
    void menus();
    void imageList();
    void startState();

    void enabledStates_data();
    void enabledStates();
    void updatePassRunsWhenIdleAndBeforeMenus();
    void checkCommandsToggleOncePerTrigger();

    void openReplacesDocument();
    void addAppendsAndKeepsName();
    void addToNewDocumentKeepsEmptyName();
    void damageReadPastIsTold();
    void newEmptiesDocument();
    void newAtStartLeavesCaption();
    void cancelledDialogsChangeNothing();
    void reopeningSameFileRereadsIt();
    void commandLine_data();
    void commandLine();
    void dropAppendsPdfNamesInOrder();
    void dropEventHandsOnLocalFiles();
    void failedIntakeKeepsEverything_data();
    void failedIntakeKeepsEverything();
    void failedCommandLineLoad();

    void layoutArithmetic_data();
    void layoutArithmetic();
    void emptyDocumentSitsInCentre();
    void resizeRecentres();
    void scrollStepsFollowVisibleExtent();
    void zoomKeepsDisplayBitmap();
    void wheel_data();
    void wheel();
    void wheelAlsoScrolls();

    void pageUpDown();
    void pageBox_data();
    void pageBox();
    void pageBoxCurrentPageDoesNotRender();
    void pageBoxOtherKeysAreTyped();

private:
    // The window with the file of the test folder open.
    TMainForm& FormWith(const QString& file);
    // The window with the file open and its third page shown, reached through the page
    // commands.
    TMainForm& FormOnThirdPage(const QString& file);
};

TMainForm& TestMainForm::FormWith(const QString& file) {
    MakeForm();
    Open(Path(file));
    return *FForm;
}

// SetPageIndex moves only the document model. PageDown then PageUp goes through the commands, from
// index 2 to 3 and back to 2, so the view and the page box also show the third page.
TMainForm& TestMainForm::FormOnThirdPage(const QString& file) {
    TMainForm& f = FormWith(file);
    f.GetMagick()->SetPageIndex(2);
    Trigger(f.acPageDown);
    Trigger(f.acPageUp);
    return f;
}

void TestMainForm::initTestCase() {
    TWindowTest::initTestCase();
    // Pages of 2 x 1 inches come in as 300 x 150 pixels.
    fakes::WritePdf(Path(u"p5.pdf"_s), Colours(0, 5), QSizeF(2, 1));
    fakes::WritePdf(Path(u"p3.pdf"_s), Colours(5, 3), QSizeF(2, 1));
    fakes::WritePdf(Path(u"p1.pdf"_s), Colours(8, 1), QSizeF(2, 1));
    fakes::WritePdf(Path(u"p10.pdf"_s), Colours(0, 10), QSizeF(1, 1));
    // Copies of p1.pdf under other names: one with a capital extension, and one named .jpg that
    // still holds PDF content, for intake that goes by the file's contents.
    QVERIFY(QFile::copy(Path(u"p1.pdf"_s), Path(u"scan.PDF"_s)));
    QVERIFY(QFile::copy(Path(u"p1.pdf"_s), Path(u"scan.jpg"_s)));
    // A 1275 × 1650 page, larger than the page area at most zooms, for the layout and scrolling
    // tests.
    fakes::WritePng(Path(u"letter.png"_s), 1275, 1650, Qt::white);
    fakes::WritePng(Path(u"b.png"_s), 20, 20, Qt::white);
    QFile bad(Path(u"bad.pdf"_s));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // Plain text under a .pdf name, which every intake path must reject.
    bad.write("this is not a document\n");
}

// ---------------------------------------------------------------------------------------
// Layout

// Where the design places each part of the window, in pixels: each widget's position and
// size in its parent; the window's own parts in its client area, below the menu bar, whose
// height the desktop's font decides. No size: a label, which fits its text.
void TestMainForm::geometry_data() {
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");

    // The window's row holds its client area: the full height minus the menu bar.
    QTest::newRow("MainForm") << QPoint(0, 0) << QSize(703, 657); // the client area
    QTest::newRow("ToolBar1") << QPoint(0, 0) << QSize(703, 37);
    QTest::newRow("ScrollBox1") << QPoint(0, 37) << QSize(703, 620);
    // The toolbar's items, in their order, touching one another inside its one-pixel frame.
    QTest::newRow("ToolButton1") << QPoint(1, 1) << QSize(35, 35);
    QTest::newRow("ToolButton2") << QPoint(36, 1) << QSize(35, 35);
    QTest::newRow("ToolButton13") << QPoint(71, 1) << QSize(35, 35);
    QTest::newRow("ToolButton3") << QPoint(106, 1) << QSize(35, 35);
    // The 10-pixel items are the toolbar's separators. Each x is the previous item's x plus its
    // width, for example 141 + 10 = 151.
    QTest::newRow("ToolButton4") << QPoint(141, 1) << QSize(10, 35);
    QTest::newRow("ToolButton10") << QPoint(151, 1) << QSize(35, 35);
    QTest::newRow("ToolButton11") << QPoint(186, 1) << QSize(10, 35);
    QTest::newRow("ToolButton5") << QPoint(196, 1) << QSize(35, 35);
    QTest::newRow("ToolButton6") << QPoint(231, 1) << QSize(35, 35);
    QTest::newRow("pnPages") << QPoint(266, 1) << QSize(79, 35);
    QTest::newRow("ToolButton7") << QPoint(345, 1) << QSize(10, 35);
    QTest::newRow("pnScale") << QPoint(355, 1) << QSize(77, 35);
    QTest::newRow("ToolButton8") << QPoint(432, 1) << QSize(10, 35);
    QTest::newRow("btnPaint") << QPoint(442, 1) << QSize(35, 35);
    QTest::newRow("btnSetColor") << QPoint(477, 1) << QSize(35, 35);
    QTest::newRow("pnPenSize") << QPoint(512, 1) << QSize(51, 35);
    QTest::newRow("tbProcesAllPages") << QPoint(563, 1) << QSize(35, 35);
    QTest::newRow("ToolButton9") << QPoint(598, 1) << QSize(10, 35);
    QTest::newRow("ToolButton12") << QPoint(608, 1) << QSize(35, 35);
    // The controls on the toolbar's panels.
    QTest::newRow("edCurPage") << QPoint(7, 6) << QSize(30, 24);
    QTest::newRow("Label1") << QPoint(43, 10) << QSize();
    QTest::newRow("lbPageCount") << QPoint(54, 10) << QSize();
    QTest::newRow("cbScale") << QPoint(7, 6) << QSize(62, 24);
    QTest::newRow("spPenSize") << QPoint(3, 6) << QSize(42, 24);
}

void TestMainForm::geometry() {
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    MakeForm();
    TMainForm& f = *FForm;
    const QString name = QLatin1String(QTest::currentDataTag());
    // The row tag is the widget's object name. The row named like the window tests the window
    // itself.
    QWidget* w = name == f.objectName() ? &f : f.findChild<QWidget*>(name);
    QVERIFY(w);
    QRect place = w->geometry();
    // The window's own children are moved up by the menu bar height so that the rows hold
    // client-area positions whatever the font. Deeper widgets keep their positions inside their
    // own parents.
    if (w == &f)
        place = QRect(0, 0, f.width(), f.height() - f.menuBar()->height());
    else if (w->parentWidget() == &f)
        place.translate(0, -f.menuBar()->height());
    QCOMPARE(place.topLeft(), pos);
    // Label rows hold an invalid QSize, so only their position is checked.
    if (size.isValid())
        QCOMPARE(place.size(), size);
}

// The toolbar's items in their order; its buttons run their commands, showing only the
// picture, with the command's hint.
void TestMainForm::toolbarItems() {
    MakeForm();
    struct Item {
        const char* name;
        QAction* command;
    };
    TMainForm& f = *FForm;
    // Listed in toolbar order. A null command marks a separator, a panel or the colour button,
    // whose name alone is checked.
    const Item items[] = {
        {"ToolButton1", f.acOpen},
        {"ToolButton2", f.acAdd},
        {"ToolButton13", f.acFileNew},
        {"ToolButton3", f.acSaveAs},
        {"ToolButton4", nullptr},
        {"ToolButton10", f.acCopy},
        {"ToolButton11", nullptr},
        {"ToolButton5", f.acPageUp},
        {"ToolButton6", f.acPageDown},
        {"pnPages", nullptr},
        {"ToolButton7", nullptr},
        {"pnScale", nullptr},
        {"ToolButton8", nullptr},
        {"btnPaint", f.acDrawPolyline},
        {"btnSetColor", nullptr},
        {"pnPenSize", nullptr},
        {"tbProcesAllPages", f.acSetMultiplayMode},
        {"ToolButton9", nullptr},
        {"ToolButton12", f.acHelpOnline},
    };
    const QList<QAction*> actions = f.ToolBar1->actions();
    // Equal counts make an extra or missing toolbar item fail, not only a misplaced one.
    QCOMPARE(actions.size(), qsizetype(std::size(items)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QWidget* w = f.ToolBar1->widgetForAction(actions[i]);
        QVERIFY(w);
        QCOMPARE(w->objectName(), QLatin1String(items[i].name));
        if (items[i].command) {
            auto* button = qobject_cast<QToolButton*>(w);
            QVERIFY(button);
            QCOMPARE(button->defaultAction(), items[i].command);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            QCOMPARE(button->toolTip(), items[i].command->toolTip());
        }
    }
    QVERIFY(f.btnPaint->isCheckable());
    QVERIFY(f.tbProcesAllPages->isCheckable());
    // The online help button shows the What's This pointer.
    QCOMPARE(f.findChild<QToolButton*>(u"ToolButton12"_s)->cursor().shape(), Qt::WhatsThisCursor);
    QCOMPARE(f.btnSetColor->toolTip(), u"Избери цввят за рисуване"_s);
    // Before any colour is chosen, the colour button shows light grey, 192 in each channel.
    QCOMPARE(f.btnSetColor->ButtonColor(), QColor(192, 192, 192));
    QVERIFY(!f.ToolBar1->isMovable());
}

void TestMainForm::panelControls() {
    MakeForm();
    TMainForm& f = *FForm;
    QCOMPARE(f.edCurPage->parentWidget(), f.pnPages);
    QCOMPARE(f.edCurPage->text(), u"0"_s);
    QCOMPARE(f.edCurPage->toolTip(), u"Текуща страница на документа"_s);
    QCOMPARE(f.Label1->parentWidget(), f.pnPages);
    QCOMPARE(f.Label1->text(), u"/"_s);
    QVERIFY(f.Label1->font().bold());
    QCOMPARE(f.lbPageCount->parentWidget(), f.pnPages);
    QCOMPARE(f.lbPageCount->text(), u"0"_s);
    QVERIFY(f.lbPageCount->font().bold());
    QCOMPARE(f.lbPageCount->toolTip(), u"Общ брой страници на документа"_s);
    QCOMPARE(f.cbScale->parentWidget(), f.pnScale);
    QVERIFY(!f.cbScale->isEditable());
    QStringList items;
    for (int i = 0; i < f.cbScale->count(); ++i)
        items << f.cbScale->itemText(i);
    QCOMPARE(items, QStringList({u"25%"_s, u"50%"_s, u"75%"_s, u"100%"_s, u"125%"_s, u"150%"_s,
                                 u"175%"_s, u"200%"_s}));
    // Index 3 is the 100% entry, which matches the starting scale of 1.0.
    QCOMPARE(f.cbScale->currentIndex(), 3);
    QCOMPARE(f.cbScale->toolTip(), u"Мащабиране на изображението"_s);
    QCOMPARE(f.spPenSize->parentWidget(), f.pnPenSize);
    QCOMPARE(f.spPenSize->minimum(), 1);
    QCOMPARE(f.spPenSize->maximum(), 100);
    QCOMPARE(f.spPenSize->singleStep(), 1);
    QCOMPARE(f.spPenSize->value(), 20);
    QCOMPARE(f.spPenSize->toolTip(), u"Дебелина на четката"_s);
    // The braced list needs a single element type, hence the casts. All five panel controls use a
    // 13-pixel font.
    for (QWidget* w : {static_cast<QWidget*>(f.edCurPage), static_cast<QWidget*>(f.Label1),
                       static_cast<QWidget*>(f.lbPageCount), static_cast<QWidget*>(f.cbScale),
                       static_cast<QWidget*>(f.spPenSize)})
        QCOMPARE(w->font().pixelSize(), 13);
    QVERIFY(f.imgView->toolTip().isEmpty());
}

void TestMainForm::commands_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("pictured");    // a picture of the program's own
    QTest::addColumn<QStringList>("keys"); // among its shortcuts; none when empty

    // An empty hint means no status tip is expected, and the tool tip is then not checked.
    QTest::newRow("acExit") << u"Изход"_s << u"File"_s << QString() << false << true
                            << QStringList{u"Ctrl+Q"_s};
    QTest::newRow("acOpen") << u"Отвори"_s << u"File"_s << u"Отвори файл"_s << false << true
                            << QStringList{u"Ctrl+O"_s};
    QTest::newRow("acAdd") << u"Добави"_s << u"File"_s << u"Добави файл"_s << false << true
                           << QStringList();
    QTest::newRow("acSaveAs") << u"Запиши като"_s << u"File"_s << u"Запиши като"_s << false << true
                              << QStringList{u"Ctrl+Shift+S"_s};
    QTest::newRow("acPrint") << u"Печат"_s << u"File"_s << QString() << false << true
                             << QStringList{u"Ctrl+P"_s};
    QTest::newRow("acPageUp") << u"Предишна страница"_s << u"View"_s << u"Предишна страница"_s
                              << false << true << QStringList{u"Ctrl+PgUp"_s};
    QTest::newRow("acPageDown") << u"Следваща страница"_s << u"View"_s << u"Следваща страница"_s
                                << false << true << QStringList{u"Ctrl+PgDown"_s};
    QTest::newRow("acCopy") << u"Копирай"_s << u"Edit"_s << u"Копирай текущото изображение"_s
                            << false << true << QStringList{u"Ctrl+C"_s};
    QTest::newRow("acDrawPolyline")
        << u"Режим четка"_s << u"Edit"_s << u"Режим четка"_s << true << true << QStringList{u"B"_s};
    QTest::newRow("acSetColor") << u"Цвят за рисуване"_s << u"Edit"_s
                                << u"Избери цввят за рисуване"_s << false << true << QStringList();
    QTest::newRow("acAbout") << u"За програмата"_s << u"Help"_s << u"За програмата"_s << false
                             << true << QStringList();
    QTest::newRow("acHelpOnline") << u"Онлайн помощ"_s << u"Help"_s << u"Онлайн помощ"_s << false
                                  << true << QStringList();
    QTest::newRow("acSetMultiplayMode")
        << u"Размножи промените"_s << u"Edit"_s
        << u"Размножи промените върху всички страници от текущата до края на документа"_s << true
        << true << QStringList();
    QTest::newRow("acFileNew") << u"Нов документ"_s << u"File"_s << u"Нов празен документ"_s
                               << false << true << QStringList{u"Ctrl+N"_s};
    QTest::newRow("acUndo") << u"Отмени"_s << u"Edit"_s << u"Отмени последната промяна"_s << false
                            << false << QStringList{u"Ctrl+Z"_s};
    // Commands with more than one shortcut list each one, and each must be present.
    QTest::newRow("acRedo") << u"Повтори"_s << u"Edit"_s << u"Повтори отменената промяна"_s << false
                            << false << QStringList{u"Ctrl+Y"_s, u"Ctrl+Shift+Z"_s};
    QTest::newRow("acZoomIn") << u"Увеличи"_s << u"View"_s << u"Увеличи мащаба"_s << false << false
                              << QStringList{u"Ctrl++"_s, u"Ctrl+="_s};
    QTest::newRow("acZoomOut") << u"Намали"_s << u"View"_s << u"Намали мащаба"_s << false << false
                               << QStringList{u"Ctrl+-"_s};
}

void TestMainForm::commands() {
    QFETCH(QString, caption);
    QFETCH(QString, category);
    QFETCH(QString, hint);
    QFETCH(bool, checkable);
    QFETCH(bool, pictured);
    QFETCH(QStringList, keys);
    MakeForm();
    // The row tag is the command's object name.
    auto* action = FForm->findChild<QAction*>(QLatin1String(QTest::currentDataTag()));
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->property("category").toString(), category);
    QCOMPARE(action->statusTip(), hint);
    if (!hint.isEmpty())
        QCOMPARE(action->toolTip(), hint);
    QCOMPARE(action->isCheckable(), checkable);
    QVERIFY(!action->isChecked());
    QStringList shortcuts;
    // PortableText gives the same key names whatever the desktop's language, for example
    // "Ctrl+PgDown".
    for (const QKeySequence& k : action->shortcuts())
        shortcuts << k.toString(QKeySequence::PortableText);
    for (const QString& key : keys)
        QVERIFY2(shortcuts.contains(key), qPrintable(shortcuts.join(u", "_s)));
    // A row with no keys requires the command to have no shortcut at all.
    if (keys.isEmpty())
        QVERIFY(shortcuts.isEmpty());
    // Its keys work wherever the focus is in the window.
    QVERIFY(FForm->actions().contains(action));
    // Captions carry no ampersand.
    QVERIFY(!action->text().contains(u'&'));
    if (pictured)
        QVERIFY(!action->icon().isNull());
    QVERIFY(action->isEnabled()); // until the first update pass
}

// The standard keys of the desktop reach their commands from anywhere in the window, and
// brush mode's letter is typed into the page box rather than taken from it.
void TestMainForm::keysReachCommands() {
    TMainForm& f = FormWith(u"p5.pdf"_s);
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // The update pass sets the states for page 1 of 5, which leaves PageUp disabled and PageDown
    // enabled.
    f.UpdateActions();
    f.ScrollBox1->setFocus();
    QTest::keyClick(&f, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
    // Lets the next update pass run, so PageUp becomes enabled on the second page before Ctrl+PgUp
    // is sent.
    RunIdle();
    QTest::keyClick(&f, Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 0);
    QTest::keyClick(&f, Qt::Key_B);
    QVERIFY(f.DrawMode());
    // Ctrl+= is zoom in's second shortcut: entry 3 (100%) becomes 4 (125%). The two Ctrl+- presses
    // then go 4 → 3 → 2, and entry 2 is (2 + 1) × 0.25 = 0.75.
    QTest::keyClick(&f, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(f.cbScale->currentIndex(), 4);
    QTest::keyClick(&f, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&f, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(f.cbScale->currentIndex(), 2);
    QCOMPARE(f.Scale(), 0.75);

    // With the focus in the page box, B is typed as text. Brush mode stays on from the earlier B
    // and is not toggled back off.
    f.edCurPage->setFocus();
    f.edCurPage->clear();
    QTest::keyClick(f.edCurPage, Qt::Key_B);
    QCOMPARE(f.edCurPage->text(), u"b"_s);
    QVERIFY(f.DrawMode());
}

void TestMainForm::menus() {
    MakeForm();
    TMainForm& f = *FForm;
    const QList<QAction*> top = f.menuBar()->actions();
    QCOMPARE(top.size(), 4);
    QCOMPARE(top[0]->menu(), f.miFile);
    QCOMPARE(top[1]->menu(), f.miEdit);
    QCOMPARE(top[2]->menu(), f.miView);
    QCOMPARE(top[3]->menu(), f.miHelp);
    // Alt with the underlined letter opens each.
    QCOMPARE(f.miFile->title(), u"&Файл"_s);
    QCOMPARE(f.miEdit->title(), u"&Редактиране"_s);
    QCOMPARE(f.miView->title(), u"&Изглед"_s);
    QCOMPARE(f.miHelp->title(), u"&Помощ"_s);
    // Separators appear as "-" followed by their object name, so both their places and their
    // identities are checked.
    auto names = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions())
            list << (a->isSeparator() ? u"-"_s + a->objectName() : a->objectName());
        return list;
    };
    QCOMPARE(names(f.miFile),
             QStringList({u"acOpen"_s, u"acAdd"_s, u"acFileNew"_s, u"-MenuItem1"_s, u"acSaveAs"_s,
                          u"-MenuItem2"_s, u"acPrint"_s, u"-MenuItem4"_s, u"acExit"_s}));
    QCOMPARE(names(f.miEdit),
             QStringList({u"acUndo"_s, u"acRedo"_s, u"-miEditUndoSeparator"_s, u"acCopy"_s,
                          u"-MenuItem3"_s, u"acPageUp"_s, u"acPageDown"_s, u"-MenuItem7"_s,
                          u"acDrawPolyline"_s, u"acSetColor"_s, u"acSetMultiplayMode"_s,
                          u"-miEditFindSeparator"_s, u"acFind"_s}));
    QCOMPARE(names(f.miView), QStringList({u"acZoomIn"_s, u"acZoomOut"_s}));
    QCOMPARE(names(f.miHelp), QStringList({u"acHelpOnline"_s, u"-MenuItem10"_s, u"acAbout"_s}));
}

// Every command that shows a picture shows its own, taken from the image list, and every
// picture of the list is one of them.
void TestMainForm::imageList() {
    MakeForm();
    QList<qint64> listed;
    // Null entries of the image list are skipped. The cache key identifies an icon, so equal
    // sorted key lists mean the shown pictures and the listed pictures are the same set.
    for (const QIcon& icon : FForm->ImageList1) {
        if (icon.isNull())
            continue;
        QVERIFY(!icon.pixmap(16, 16).isNull());
        listed << icon.cacheKey();
    }
    QList<qint64> shown;
    for (const QAction* a : FForm->findChildren<QAction*>()) {
        // Actions without an object name are not counted.
        if (!a->icon().isNull() && !a->objectName().isEmpty())
            shown << a->icon().cacheKey();
    }
    std::sort(listed.begin(), listed.end());
    std::sort(shown.begin(), shown.end());
    // On the sorted list, two equal neighbours would mean two commands share one picture.
    QVERIFY(std::adjacent_find(shown.cbegin(), shown.cend()) == shown.cend());
    QCOMPARE(shown, listed);
}

void TestMainForm::startState() {
    MakeForm();
    TMainForm& f = *FForm;
    // The "[*]" marker in the title is where Qt shows the modified mark. With no file, the caption
    // is the program name alone.
    QCOMPARE(f.windowTitle(), u"Inkveil[*]"_s);
    QVERIFY(f.acceptDrops());
    // With widgetResizable off, the scroll box keeps the page view at the view's own size.
    QVERIFY(!f.ScrollBox1->widgetResizable());
    QCOMPARE(f.ScrollBox1->backgroundRole(), QPalette::Dark);
    QCOMPARE(f.Scale(), 1.0);
    QCOMPARE(f.FileName(), QString());
    QVERIFY(!f.spPenSize->isEnabled());
    QVERIFY(!f.DrawMode());
    QVERIFY(f.imgView->Bitmap().isNull());
}

// ---------------------------------------------------------------------------------------
// Enabled states

void TestMainForm::enabledStates_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("page"); // 0-based page to go to
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("hasPages");
    QTest::addColumn<bool>("multiPage");

    // A page of -1 means no file and no page change.
    QTest::newRow("no pages") << QString() << -1 << false << false << false << false;
    QTest::newRow("one page") << u"p1.pdf"_s << 0 << false << false << true << false;
    QTest::newRow("five pages, first") << u"p5.pdf"_s << 0 << false << true << true << true;
    QTest::newRow("five pages, middle") << u"p5.pdf"_s << 2 << true << true << true << true;
    QTest::newRow("five pages, last") << u"p5.pdf"_s << 4 << true << false << true << true;
}

void TestMainForm::enabledStates() {
    QFETCH(QString, file);
    QFETCH(int, page);
    QFETCH(bool, up);
    QFETCH(bool, down);
    QFETCH(bool, hasPages);
    QFETCH(bool, multiPage);
    MakeForm();
    TMainForm& f = *FForm;
    if (!file.isEmpty())
        Open(Path(file));
    // Index 0 is already current after opening, so only later pages are set here.
    if (page > 0)
        f.GetMagick()->SetPageIndex(page);
    // Enabled states come from an explicit update pass, not from loading or moving between pages.
    f.UpdateActions();

    QCOMPARE(f.acPageUp->isEnabled(), up);
    QCOMPARE(f.acPageDown->isEnabled(), down);
    QCOMPARE(f.pnPages->isEnabled(), hasPages);
    QCOMPARE(f.pnScale->isEnabled(), hasPages);
    QCOMPARE(f.edCurPage->isEnabled(), hasPages);
    QCOMPARE(f.cbScale->isEnabled(), hasPages);
    for (QAction* a : {f.acSaveAs, f.acPrint, f.acCopy, f.acDrawPolyline, f.acSetColor})
        QVERIFY2(a->isEnabled() == hasPages, qPrintable(a->objectName()));
    QCOMPARE(f.btnSetColor->isEnabled(), hasPages);
    QCOMPARE(f.spPenSize->isEnabled(), hasPages);
    QCOMPARE(f.acSetMultiplayMode->isEnabled(), multiPage);
    for (QAction* a : {f.acExit, f.acOpen, f.acAdd, f.acAbout, f.acHelpOnline, f.acFileNew})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // The toolbar buttons follow their commands.
    QCOMPARE(f.btnPaint->isEnabled(), hasPages);
    // ToolButton6 is the PageDown button, so its state must follow the down column.
    QCOMPARE(f.findChild<QToolButton*>(u"ToolButton6"_s)->isEnabled(), down);
}

void TestMainForm::updatePassRunsWhenIdleAndBeforeMenus() {
    MakeForm();
    TMainForm& f = *FForm;
    // The first idle pass runs with no document, so saving is disabled.
    RunIdle();
    QVERIFY(!f.acSaveAs->isEnabled());

    // Loading without letting the loop run: states stay until a menu is about to open.
    Drop({Path(u"p5.pdf"_s)});
    QVERIFY(!f.acSaveAs->isEnabled());
    // Emitting aboutToShow on any menu, here Help, runs the pass before the menu appears.
    emit f.miHelp->aboutToShow();
    QVERIFY(f.acSaveAs->isEnabled());
    QVERIFY(f.acPageDown->isEnabled());

    // ...or until the event loop is about to wait.
    f.acFileNew->trigger();
    QVERIFY(f.acSaveAs->isEnabled());
    RunIdle();
    QVERIFY(!f.acSaveAs->isEnabled());
    QVERIFY(!f.pnPages->isEnabled());
}

void TestMainForm::checkCommandsToggleOncePerTrigger() {
    TMainForm& f = FormWith(u"p5.pdf"_s);
    f.UpdateActions();
    Trigger(f.acDrawPolyline);
    QVERIFY(f.acDrawPolyline->isChecked());
    QVERIFY(f.DrawMode());
    QVERIFY(f.btnPaint->isChecked());
    // A click on the checked tool button toggles its command once: it unchecks both the action and
    // brush mode instead of toggling them twice.
    QTest::mouseClick(f.btnPaint, Qt::LeftButton);
    QVERIFY(!f.acDrawPolyline->isChecked());
    QVERIFY(!f.DrawMode());

    // The multiply command and its tool button stay in step both when checked and when unchecked.
    Trigger(f.acSetMultiplayMode);
    QVERIFY(f.acSetMultiplayMode->isChecked());
    QVERIFY(f.tbProcesAllPages->isChecked());
    Trigger(f.acSetMultiplayMode);
    QVERIFY(!f.acSetMultiplayMode->isChecked());
}

// ---------------------------------------------------------------------------------------
// File intake

void TestMainForm::openReplacesDocument() {
    TMainForm& f = FormWith(u"p5.pdf"_s);
    QCOMPARE(f.GetMagick()->GetPageCount(), 5);
    f.GetMagick()->SetPageIndex(3);
    Open(Path(u"p3.pdf"_s));
    QCOMPARE(f.GetMagick()->GetPageCount(), 3);
    // Opening always starts at the first page. Colour 5 is the first of p3.pdf's colours, and 2 ×
    // 1 inches at 100% gives a 300 × 150 bitmap.
    QCOMPARE(f.GetMagick()->GetPageIndex(), 0);
    QCOMPARE(ShownPage(f), 5);
    QCOMPARE(f.FileName(), Path(u"p3.pdf"_s));
    QCOMPARE(f.windowTitle(), u"p3.pdf[*] - Inkveil"_s);
    QCOMPARE(f.edCurPage->text(), u"1"_s);
    QCOMPARE(f.lbPageCount->text(), u"3"_s);
    QCOMPARE(f.imgView->Bitmap().size(), QSize(300, 150));
}

void TestMainForm::addAppendsAndKeepsName() {
    TMainForm& f = FormWith(u"p5.pdf"_s);
    FDesktop.fileDialogs->openAnswers << Path(u"p3.pdf"_s);
    Trigger(f.acAdd);
    // p3.pdf's three pages come after p5.pdf's five, at indexes 5 to 7. The first added page
    // becomes current, so the box shows the 1-based 6.
    QCOMPARE(f.GetMagick()->GetPageCount(), 8);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 5);
    QCOMPARE(ShownPage(f), 5);
    QCOMPARE(f.edCurPage->text(), u"6"_s);
    QCOMPARE(f.lbPageCount->text(), u"8"_s);
    QCOMPARE(f.FileName(), Path(u"p5.pdf"_s));
    QCOMPARE(f.windowTitle(), u"p5.pdf[*] - Inkveil"_s);
}

// A JPEG cut short still gives its page, and the window says that it may not show all.
void TestMainForm::damageReadPastIsTold() {
    MakeForm();
    TMainForm& f = *FForm;
    QImage picture(300, 200, QImage::Format_RGB32);
    // A picture with varied pixels gives JPEG data large enough for half of it to still hold a
    // readable part of the image.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&whole, "JPEG", 90));
    const QString half = Path(u"half.jpg"_s);
    QFile file(half);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only the first half of the encoded bytes is written, so the file ends before its image data
    // does.
    file.write(whole.data().left(whole.data().size() / 2));
    file.close();

    FDesktop.fileDialogs->openAnswers << half;
    Trigger(f.acOpen);
    QCOMPARE(f.GetMagick()->GetPageCount(), 1);
    // The notice may arrive through the event loop, so QTRY waits for it.
    QTRY_COMPARE(FDesktop.prompts->notices.size(), 1);
    const QString notice = FDesktop.prompts->notices.front();
    QVERIFY2(notice.contains(u"half.jpg: Premature end of JPEG file"_s), qPrintable(notice));

    FDesktop.fileDialogs->openAnswers << Path(u"p3.pdf"_s);
    Trigger(f.acAdd);
    // Gives any notice sent through the event loop a chance to arrive before checking that the
    // count stays at 1.
    QCoreApplication::processEvents();
    QCOMPARE(FDesktop.prompts->notices.size(), 1); // a clean read says nothing
}

void TestMainForm::addToNewDocumentKeepsEmptyName() {
    MakeForm();
    TMainForm& f = *FForm;
    Trigger(f.acFileNew);
    FDesktop.fileDialogs->openAnswers << Path(u"p3.pdf"_s);
    Trigger(f.acAdd);
    QCOMPARE(f.GetMagick()->GetPageCount(), 3);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 0);
    // Adding to a document emptied by New makes the first added page, index 0, current, and the
    // name stays empty.
    QCOMPARE(ShownPage(f), 5);
    QCOMPARE(f.FileName(), QString());
    QCOMPARE(f.windowTitle(), u"Inkveil[*]"_s);
}

void TestMainForm::newEmptiesDocument() {
    TMainForm& f = FormWith(u"p5.pdf"_s);
    Trigger(f.acFileNew);
    QCOMPARE(f.GetMagick()->GetPageCount(), 0);
    QCOMPARE(f.GetMagick()->GetPageIndex(), -1);
    QCOMPARE(f.FileName(), QString());
    // After a named file, New leaves the title with an empty name before " - Inkveil". At start,
    // New keeps "Inkveil[*]", as the next test shows.
    QCOMPARE(f.windowTitle(), u"[*] - Inkveil"_s);
    QVERIFY(f.imgView->Bitmap().isNull());
    QCOMPARE(f.imgView->size(), QSize(0, 0));
    QCOMPARE(f.edCurPage->text(), u"0"_s);
    QCOMPARE(f.lbPageCount->text(), u"0"_s);
    // The one call is the open made by FormWith; New adds none.
    QCOMPARE(FDesktop.fileDialogs->openCalls, 1); // New asks nothing
}

void TestMainForm::newAtStartLeavesCaption() {
    MakeForm();
    Trigger(FForm->acFileNew);
    QCOMPARE(FForm->windowTitle(), u"Inkveil[*]"_s);
    Trigger(FForm->acFileNew);
    QCOMPARE(FForm->windowTitle(), u"Inkveil[*]"_s);
}

void TestMainForm::cancelledDialogsChangeNothing() {
    TMainForm& f = FormWith(u"p5.pdf"_s);
    // Typing 3 and pressing Enter through the key handler moves to index 2.
    f.edCurPage->setText(u"3"_s);
    f.edCurPageKeyPress(u'\r');
    Trigger(f.acOpen); // the fake answers cancel
    Trigger(f.acAdd);
    // Three calls: FormWith's open, then the Open and the Add here, each shown and cancelled.
    QCOMPARE(FDesktop.fileDialogs->openCalls, 3);
    QCOMPARE(f.GetMagick()->GetPageCount(), 5);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 2);
    QCOMPARE(ShownPage(f), 2);
    QCOMPARE(f.FileName(), Path(u"p5.pdf"_s));
    QCOMPARE(f.windowTitle(), u"p5.pdf[*] - Inkveil"_s);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

void TestMainForm::reopeningSameFileRereadsIt() {
    TMainForm& f = FormWith(u"p3.pdf"_s);
    f.GetMagick()->SetPageIndex(2);
    // Opening the file that is already open, while on index 2, reads it again and returns to index
    // 0.
    Open(Path(u"p3.pdf"_s));
    QCOMPARE(f.GetMagick()->GetPageCount(), 3);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 0);
    QCOMPARE(f.windowTitle(), u"p3.pdf[*] - Inkveil"_s);
}

void TestMainForm::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("name"); // relative to the fixture folder
    QTest::addColumn<QString>("caption");

    QTest::newRow("none") << QStringList() << 0 << QString() << u"Inkveil[*]"_s;
    QTest::newRow("pdf") << QStringList{u"p3.pdf"_s} << 3 << u"p3.pdf"_s
                         << u"p3.pdf[*] - Inkveil"_s;
    QTest::newRow("capital extension")
        << QStringList{u"scan.PDF"_s} << 1 << u"scan.PDF"_s << u"scan.PDF[*] - Inkveil"_s;
    QTest::newRow("known by its contents")
        << QStringList{u"scan.jpg"_s} << 1 << u"scan.jpg"_s << u"scan.jpg[*] - Inkveil"_s;
    // Only the first argument is loaded.
    QTest::newRow("only the first")
        << QStringList{u"p3.pdf"_s, u"p5.pdf"_s} << 3 << u"p3.pdf"_s << u"p3.pdf[*] - Inkveil"_s;
    // An image given first is the only file loaded, as a one-page document.
    QTest::newRow("an image") << QStringList{u"b.png"_s, u"p5.pdf"_s} << 1 << u"b.png"_s
                              << u"b.png[*] - Inkveil"_s;
}

void TestMainForm::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, pages);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    // Arguments become full paths into the fixture folder.
    for (QString& a : arguments)
        a = Path(a);
    MakeForm(arguments);
    TMainForm& f = *FForm;
    // Read once the window is on the screen; the document is named once the whole file is in.
    QTRY_COMPARE(f.lbPageCount->text(), QString::number(pages));
    WaitForLoad();
    RunIdle();
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(f.GetMagick()->GetPageCount(), pages);
    // With no pages, the page index is -1.
    QCOMPARE(f.GetMagick()->GetPageIndex(), pages > 0 ? 0 : -1);
    QCOMPARE(f.FileName(), name.isEmpty() ? QString() : Path(name));
    QCOMPARE(f.windowTitle(), caption);
    // A document just loaded from the command line is not marked as modified.
    QVERIFY(!f.isWindowModified());
    // Shown once only.
    f.hide();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    RunIdle();
    QCOMPARE(f.GetMagick()->GetPageCount(), pages);
}

void TestMainForm::dropAppendsPdfNamesInOrder() {
    TMainForm& f = FormWith(u"p5.pdf"_s);
    Drop({Path(u"p3.pdf"_s), Path(u"b.png"_s), Path(u"scan.PDF"_s)});
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    // 5 + 3 for p3.pdf + 1 for scan.PDF = 9. b.png is not taken in. The last added page, index 8,
    // becomes current, and colour 8 is p1's.
    QCOMPARE(f.GetMagick()->GetPageCount(), 9);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 8);
    QCOMPARE(ShownPage(f), 8);
    f.GetMagick()->SetPageIndex(5);
    // Renders the document's current page straight into the view's bitmap, so ShownPage reads the
    // page at the new index.
    f.GetMagick()->DrawToBitmap(f.imgView->Bitmap());
    QCOMPARE(ShownPage(f), 5); // p3 came before scan.PDF
    QCOMPARE(f.FileName(), Path(u"p5.pdf"_s));
    QCOMPARE(f.windowTitle(), u"p5.pdf[*] - Inkveil"_s);
}

void TestMainForm::dropEventHandsOnLocalFiles() {
    MakeForm();
    TMainForm& f = *FForm;
    QMimeData mime;
    // Two local files with a web address between them. Only the local files are loaded: 3 + 1 = 4
    // pages.
    mime.setUrls({QUrl::fromLocalFile(Path(u"p3.pdf"_s)), QUrl(u"https://example.org/x.pdf"_s),
                  QUrl::fromLocalFile(Path(u"p1.pdf"_s))});
    const QPoint at = f.ScrollBox1->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &drop);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(f.GetMagick()->GetPageCount(), 4);
    // The last dropped page, from p1.pdf, is shown. Dropping adds pages without naming the
    // document, so the caption stays.
    QCOMPARE(ShownPage(f), 8);
    QCOMPARE(f.windowTitle(), u"Inkveil[*]"_s);
}

void TestMainForm::failedIntakeKeepsEverything_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("open, not a document") << u"open"_s << QStringList{u"bad.pdf"_s};
    QTest::newRow("open, no such file") << u"open"_s << QStringList{u"missing.pdf"_s};
    QTest::newRow("add, not a document") << u"add"_s << QStringList{u"bad.pdf"_s};
    QTest::newRow("add, no such file") << u"add"_s << QStringList{u"missing.pdf"_s};
    // One bad file among good ones must also reject the good ones, so no part of the drop is
    // added.
    QTest::newRow("drop, a bad one among good ones")
        << u"drop"_s << QStringList{u"p3.pdf"_s, u"bad.pdf"_s, u"p1.pdf"_s};
}

// A file that cannot be read changes nothing: the document, its name, its current page, its
// burns and their history, the view and the pointers stay as they were; the program goes on.
void TestMainForm::failedIntakeKeepsEverything() {
    QFETCH(QString, command);
    QFETCH(QStringList, files);
    TMainForm& f = FormOnThirdPage(u"p5.pdf"_s);
    Trigger(f.acDrawPolyline);
    // In brush mode this draws a stroke from (20, 70) to (250, 70) on the third page, which marks
    // the window as modified.
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(20, 70));
    QTest::mouseMove(f.imgView, QPoint(250, 70));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(250, 70));
    QVERIFY(f.isWindowModified());
    Trigger(f.acDrawPolyline);
    Trigger(f.acDrawPolyline); // brush mode again: the view shows the cross-hair
    const TCursorState view = CursorOf(f.imgView);
    QCOMPARE(view, (TCursorState{true, Qt::CrossCursor}));
    // A window cursor unlike the others lets the checks below see that the children show the
    // window's cursor again afterwards.
    f.setCursor(Qt::IBeamCursor);
    // The copy keeps its own pixels, so later changes to the view's bitmap cannot alter what it is
    // compared with.
    const QImage shown = f.imgView->Bitmap().copy();
    QImage burned;
    // Rendering the current page with its burns must give the same image the view shows.
    f.GetMagick()->DrawToBitmap(burned);
    QCOMPARE(shown, burned);

    QStringList paths;
    for (const QString& file : files)
        paths << Path(file);
    if (command == u"drop") {
        Drop(paths);
    } else {
        // The queued answers hold the paths for the file dialog and Discard for the
        // unsaved-changes prompt.
        FDesktop.fileDialogs->openAnswers << paths;
        FDesktop.prompts->answers << inkveil::TSaveAnswer::Discard;
        if (command == u"open")
            Trigger(f.acOpen);
        else
            Trigger(f.acAdd);
    }
    // Only Open asks about the unsaved stroke, so the prompt is asked once. Add and drop ask
    // nothing.
    QCOMPARE(FDesktop.prompts->asked, command == u"open" ? 1 : 0);
    // Exactly one error box is shown, and its text begins with the fixed prefix used for failures.
    QCOMPARE(FDesktop.errorBox->messages.size(), 1);
    QVERIFY2(FDesktop.errorBox->messages[0].startsWith(u"An error ocurred. Description: "_s),
             qPrintable(FDesktop.errorBox->messages[0]));
    QCOMPARE(f.GetMagick()->GetPageCount(), 5);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 2);
    QCOMPARE(f.imgView->Bitmap(), shown);
    QImage now;
    f.GetMagick()->DrawToBitmap(now);
    QCOMPARE(now, burned);
    QCOMPARE(f.lbPageCount->text(), u"5"_s);
    QCOMPARE(f.edCurPage->text(), u"3"_s);
    QCOMPARE(f.FileName(), Path(u"p5.pdf"_s));
    QCOMPARE(f.windowTitle(), u"p5.pdf[*] - Inkveil"_s);
    QVERIFY(f.isWindowModified());
    // Pointers are back as they were.
    QCOMPARE(CursorOf(f.imgView), view);
    // The scroll box and the toolbar have no cursor of their own and show the window's I-beam.
    QCOMPARE(CursorOf(f.ScrollBox1), (TCursorState{false, Qt::IBeamCursor})); // the window's
    QCOMPARE(CursorOf(f.ToolBar1), (TCursorState{false, Qt::IBeamCursor}));
    QCOMPARE(f.cursor().shape(), Qt::IBeamCursor);
    // The burn can still be undone, and the next command works.
    Trigger(f.acUndo);
    // Undo removes the stroke, so the third page shows its plain colour and the window is no
    // longer modified.
    QCOMPARE(ShownPage(f), 2);
    QVERIFY(!f.isWindowModified());
    Trigger(f.acPageDown);
    QCOMPARE(ShownPage(f), 3);
}

void TestMainForm::failedCommandLineLoad() {
    // The bad file on the command line gives one error box and leaves the document empty and
    // unnamed.
    MakeForm({Path(u"bad.pdf"_s)});
    TMainForm& f = *FForm;
    QTRY_COMPARE(FDesktop.errorBox->messages.size(), 1);
    QCOMPARE(f.GetMagick()->GetPageCount(), 0);
    QCOMPARE(f.FileName(), QString());
    QCOMPARE(f.windowTitle(), u"Inkveil[*]"_s);
}

// ---------------------------------------------------------------------------------------
// Page view

void TestMainForm::layoutArithmetic_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");

    // A 1275 x 1650 page: its pixels times the zoom, any fraction dropped.
    QTest::newRow("25%") << 0 << 0.25 << QSize(318, 412);
    QTest::newRow("50%") << 1 << 0.5 << QSize(637, 825);
    QTest::newRow("75%") << 2 << 0.75 << QSize(956, 1237);
    QTest::newRow("100%") << 3 << 1.0 << QSize(1275, 1650);
    QTest::newRow("175%") << 6 << 1.75 << QSize(2231, 2887);
}

void TestMainForm::layoutArithmetic() {
    QFETCH(int, entry);
    QFETCH(double, scale);
    QFETCH(QSize, size);
    TMainForm& f = FormWith(u"letter.png"_s);
    QCOMPARE(f.imgView->Bitmap().size(), QSize(1275, 1650));
    f.cbScale->setCurrentIndex(entry == 3 ? 0 : 3); // make sure the choice below is a change
    f.cbScale->setCurrentIndex(entry);
    QCOMPARE(f.Scale(), scale);
    const QRect bounds = Centred(f.ScrollBox1->size(), size);
    QCOMPARE(f.imgView->geometry(), bounds);
    // The page fits in one direction and not in the other at 50%.
    if (entry == 1)
        QVERIFY(bounds.left() > 0 && bounds.top() == 0);
    // The scroll range covers the page.
    const int viewportWidth = f.ScrollBox1->viewport()->width();
    // The horizontal range reaches the page's right edge: the page width plus its left offset,
    // minus the viewport width, and never below 0.
    QCOMPARE(f.ScrollBox1->horizontalScrollBar()->maximum(),
             qMax(0, bounds.right() + 1 - viewportWidth));
}

void TestMainForm::emptyDocumentSitsInCentre() {
    TMainForm& f = FormWith(u"p3.pdf"_s);
    Trigger(f.acFileNew);
    // An empty document's 0 × 0 view sits at the area's centre, for example (351, 310) for 703 ×
    // 620.
    QCOMPARE(f.imgView->geometry(), Centred(f.ScrollBox1->size(), QSize(0, 0)));
}

void TestMainForm::resizeRecentres() {
    TMainForm& f = FormWith(u"p3.pdf"_s); // 300 x 150
    const QSize area = f.ScrollBox1->size();
    QCOMPARE(f.imgView->geometry(), Centred(area, QSize(300, 150)));
    f.resize(f.width() + 100, f.height() + 51);
    // The scroll box takes all of the change in window size. QTRY waits for the layout to catch
    // up.
    QTRY_COMPARE(f.ScrollBox1->size(), area + QSize(100, 51));
    QCOMPARE(f.imgView->geometry(), Centred(area + QSize(100, 51), QSize(300, 150)));
    QVERIFY(f.imgView->x() > 0 && f.imgView->y() > 0);
}

void TestMainForm::scrollStepsFollowVisibleExtent() {
    TMainForm& f = FormWith(u"letter.png"_s);
    const QSize visible = f.ScrollBox1->viewport()->size();
    // One scroll step is a tenth of the visible width or height, with integer division.
    QCOMPARE(f.ScrollBox1->horizontalScrollBar()->singleStep(), visible.width() / 10);
    QCOMPARE(f.ScrollBox1->verticalScrollBar()->singleStep(), visible.height() / 10);
}

void TestMainForm::zoomKeepsDisplayBitmap() {
    TMainForm& f = FormWith(u"p3.pdf"_s);
    f.imgView->Bitmap().setPixelColor(10, 10, Qt::red); // as a preview line would be
    const qint64 key = f.imgView->Bitmap().cacheKey();
    // Entry 7 is 200%, so the view becomes 600 × 300. Its bitmap keeps the same cache key and the
    // red pixel, so it is neither replaced nor redrawn.
    f.cbScale->setCurrentIndex(7);
    QCOMPARE(f.imgView->size(), QSize(600, 300));
    QCOMPARE(f.imgView->Bitmap().pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(f.imgView->Bitmap().cacheKey(), key);
}

void TestMainForm::wheel_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("entry");

    // 120 is one wheel notch. A delta of any size moves one entry in its direction, zero moves
    // none, and the list ends at entries 0 and 7.
    QTest::newRow("forward zooms in") << 3 << 120 << 4;
    QTest::newRow("backward zooms out") << 3 << -120 << 2;
    QTest::newRow("two notches move one") << 3 << 240 << 4;
    QTest::newRow("three back move one") << 3 << -360 << 2;
    QTest::newRow("no delta") << 3 << 0 << 3;
    QTest::newRow("at 200% forward") << 7 << 120 << 7;
    QTest::newRow("at 25% backward") << 0 << -120 << 0;
}

void TestMainForm::wheel() {
    QFETCH(int, start);
    QFETCH(int, delta);
    QFETCH(int, entry);
    TMainForm& f = FormWith(u"p3.pdf"_s);
    f.cbScale->setCurrentIndex(start);
    const QPoint at(5, 5);
    // The event carries the angle delta (0, delta). sendEvent delivers it to the view only.
    QWheelEvent event(at, f.imgView->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.imgView, &event);
    QCOMPARE(f.cbScale->currentIndex(), entry);
    QCOMPARE(f.Scale(), (entry + 1) * 0.25);
    // For example, entry 4 is 1.25 and gives 375 × 187, with 187.5 cut to 187 by the int
    // conversion.
    QCOMPARE(f.imgView->size(), QSize(int(300 * f.Scale()), int(150 * f.Scale())));
}

void TestMainForm::wheelAlsoScrolls() {
    TMainForm& f = FormWith(u"letter.png"_s);
    QScrollBar* vert = f.ScrollBox1->verticalScrollBar();
    QCOMPARE(vert->value(), 0);
    // As the window system delivers it: only such events travel on to the parents.
    const QPoint at(50, 50);
    QWheelEvent event(at, f.imgView->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Marking the event as spontaneous, and delivering it through notify, lets it travel on to the
    // view's parents, including the scroll box.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(f.imgView, &event);
    // One notch back zooms out from 100% (entry 3) to 75% (entry 2).
    QCOMPARE(f.cbScale->currentIndex(), 2);
    QVERIFY(vert->value() > 0); // the wheel was left to the scroll box too
}

// ---------------------------------------------------------------------------------------
// Navigation

void TestMainForm::pageUpDown() {
    TMainForm& f = FormWith(u"p5.pdf"_s);
    Trigger(f.acPageDown);
    Trigger(f.acPageDown);
    // Two PageDowns from index 0 reach index 2, which the box shows as the 1-based 3.
    QCOMPARE(f.GetMagick()->GetPageIndex(), 2);
    QCOMPARE(ShownPage(f), 2);
    QCOMPARE(f.edCurPage->text(), u"3"_s);
    Trigger(f.acPageUp);
    QCOMPARE(ShownPage(f), 1);
    QCOMPARE(f.edCurPage->text(), u"2"_s);
    QCOMPARE(f.lbPageCount->text(), u"5"_s);
}

void TestMainForm::pageBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("shown");

    // A ten-page document, page 3 current.
    QTest::newRow("zero") << u"0"_s << 2 << u"3"_s;
    QTest::newRow("negative") << u"-4"_s << 2 << u"3"_s;
    QTest::newRow("letters") << u"abc"_s << 2 << u"3"_s;
    QTest::newRow("empty") << QString() << 2 << u"3"_s;
    QTest::newRow("beyond the count") << u"11"_s << 2 << u"3"_s;
    // Far larger than any page count, and beyond a 32-bit int. It is rejected like the other bad
    // input.
    QTest::newRow("huge") << u"99999999999"_s << 2 << u"3"_s;
    QTest::newRow("fraction") << u"4.5"_s << 2 << u"3"_s;
    QTest::newRow("valid") << u"7"_s << 6 << u"7"_s;
    // Read as page 7. The box keeps the text as typed.
    QTest::newRow("leading zeros") << u"007"_s << 6 << u"007"_s;
    QTest::newRow("last") << u"10"_s << 9 << u"10"_s;
    QTest::newRow("first") << u"1"_s << 0 << u"1"_s;
}

void TestMainForm::pageBox() {
    QFETCH(QString, typed);
    QFETCH(int, page);
    QFETCH(QString, shown);
    TMainForm& f = FormOnThirdPage(u"p10.pdf"_s);
    QCOMPARE(ShownPage(f), 2);
    f.edCurPage->setText(typed);
    // Return in the box applies the typed number.
    QTest::keyClick(f.edCurPage, Qt::Key_Return);
    QCOMPARE(f.GetMagick()->GetPageIndex(), page);
    QCOMPARE(ShownPage(f), page);
    QCOMPARE(f.edCurPage->text(), shown);
    QCOMPARE(f.lbPageCount->text(), u"10"_s);
}

void TestMainForm::pageBoxCurrentPageDoesNotRender() {
    TMainForm& f = FormWith(u"p10.pdf"_s);
    Trigger(f.acPageDown);
    f.imgView->Bitmap().setPixelColor(3, 3, Qt::red);
    // "02" names page 2, which is already current. Enter on the keypad works like Return.
    f.edCurPage->setText(u"02"_s);
    QTest::keyClick(f.edCurPage, Qt::Key_Enter);
    // The red pixel survives, so the current page is not rendered again, and the typed text is not
    // rewritten.
    QCOMPARE(f.imgView->Bitmap().pixelColor(3, 3), QColor(Qt::red));
    QCOMPARE(f.edCurPage->text(), u"02"_s);
}

void TestMainForm::pageBoxOtherKeysAreTyped() {
    TMainForm& f = FormWith(u"p10.pdf"_s);
    f.edCurPage->setFocus();
    // Putting the text cursor after the "1" makes typing 5 give "15". Typing alone does not change
    // the page.
    f.edCurPage->end(false);
    QTest::keyClicks(f.edCurPage, u"5"_s);
    QCOMPARE(f.edCurPage->text(), u"15"_s);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 0);
    // On Return, 15 is beyond the 10 pages, so the page stays and the box shows the current page
    // again.
    QTest::keyClick(f.edCurPage, Qt::Key_Return);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 0); // 15 is beyond the count
    QCOMPARE(f.edCurPage->text(), u"1"_s);
}

// Creates the application and runs each private slot, once per data row where a slot has rows.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
