// Long work of the main window under its progress dialog: the window is on the screen before
// the command line's file is read, input is held back while work runs, and a cancel leaves
// the document, the disk and the history exactly as they were.

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "colorbutton.h"
#include "history.h"
#include "longwork.h"
#include "mainform.h"
#include "canceller.h"
#include "mainform_fakes.h"
#include "pageview.h"
#include "printing.h"
#include "windowtest.h"

using inkveil::TMainForm;
using inkveil::TSaveAnswer;
using namespace Qt::Literals::StringLiterals;

namespace {

// Pages of the long document: reading or writing them takes well over the half second
// after which the progress dialog appears.
constexpr int LongPages = 80;

QProgressDialog* VisibleDialog(TMainForm& form) {
    auto* dialog = form.findChild<QProgressDialog*>(u"LongWorkDialog"_s);
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// A printer that records the job.
class TRecordingPrint : public inkveil::TPrintSeam {
public:
    void SetTitle(const QString&) override {}
    void SetMinPage(int) override {}
    void SetMaxPage(int) override {}
    void SetFromPage(int) override {}
    void SetToPage(int) override {}
    bool Execute(QWidget*) override { return true; }
    inkveil::TPrintRange PrintRange() const override { return inkveil::TPrintRange::prAllPages; }
    int FromPage() const override { return 1; }
    int ToPage() const override { return 1; }
    int Copies() const override { return 1; }
    void SetJobTitle(const QString&) override {}
    void BeginDoc() override {
        canvas = QImage(100, 100, QImage::Format_RGB32);
        painter.begin(&canvas);
        log << u"begin"_s;
    }
    void NewPage() override { log << u"sheet"_s; }
    void EndDoc() override {
        painter.end();
        log << u"end"_s;
    }
    void Abort() override {
        if (painter.isActive())
            painter.end();
        log << u"abort"_s;
    }
    QPainter& Canvas() override { return painter; }
    int PageWidth() const override { return 100; }
    int PageHeight() const override { return 100; }

    QStringList log;
    QImage canvas;
    QPainter painter;
};

// Lets the event loop wait once, as it does when the user pauses.
void RunIdle() {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class TestWindowWork : public TWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();

    void windowFirstThenTheWork();
    void cancelledReadChangesNothing_data();
    void cancelledReadChangesNothing();
    void cancelledSaveWritesNothing();
    void inputAndUpdatesWaitForTheWork();
    void cancelledBurnOnManyPages();
    void cancelledUndoAndRedoOnManyPages();
    void cancelledPrint();

private:
    // The window with the file of the test folder open, in brush mode with red ink 10
    // pixels wide.
    void MakeForm(const QString& file);
    void Stroke(int y);
    // Runs the work while "Отказ" waits to be clicked once the progress dialog has counted
    // `steps` steps (see TCanceller); true when it was clicked on a dialog whose label began
    // as given. What went otherwise is written to the test's log.
    bool CancelledDuring(int steps, bool slowSteps, const QString& label,
                         const std::function<void()>& work);
};

void TestWindowWork::initTestCase() {
    TWindowTest::initTestCase();
    fakes::WriteLongPdf(Path(u"long.pdf"_s), LongPages);
    QList<QColor> five;
    for (int i = 0; i < 5; ++i)
        five << fakes::PageColour(i);
    fakes::WritePdf(Path(u"p5.pdf"_s), five, QSizeF(2, 1));
}

void TestWindowWork::MakeForm(const QString& file) {
    TWindowTest::MakeForm();
    Open(Path(file));
    FForm->UpdateActions();
    FForm->btnSetColor->SetButtonColor(Qt::red);
    FForm->spPenSize->setValue(10);
    Trigger(FForm->acDrawPolyline);
}

void TestWindowWork::Stroke(int y) {
    TMainForm& f = *FForm;
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(10, y));
    QTest::mouseMove(f.imgView, QPoint(150, y));
    QTest::mouseMove(f.imgView, QPoint(280, y));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(280, y));
}

bool TestWindowWork::CancelledDuring(int steps, bool slowSteps, const QString& label,
                                     const std::function<void()>& work) {
    TCanceller canceller(*FForm, steps, slowSteps);
    work();
    if (!canceller.clicked)
        qWarning("\"Отказ\" was not clicked");
    else if (!canceller.label.startsWith(label))
        qWarning("the progress dialog said \"%s\"", qPrintable(canceller.label));
    return canceller.clicked && canceller.label.startsWith(label);
}

// The window is painted before the file named on the command line is read, and stays
// alive while it is read, with the progress dialog (until its first page is shown) or the
// status bar saying what is being done.
void TestWindowWork::windowFirstThenTheWork() {
    FForm = std::make_unique<TMainForm>(FDesktop.Seams(), QStringList{Path(u"long.pdf"_s)});
    TMainForm& f = *FForm;
    int pagesAtFirstPaint = -1;
    struct TPaintSpy : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && painted)
                std::exchange(painted, nullptr)();
            return false;
        }
    } spy;
    spy.painted = [&] { pagesAtFirstPaint = f.GetMagick()->GetPageCount(); };
    f.ToolBar1->installEventFilter(&spy);
    // The reading runs its own event loop; what the window shows meanwhile is looked at
    // from a timer.
    QString label;
    QTimer look;
    connect(&look, &QTimer::timeout, &f, [&] {
        if (QProgressDialog* dialog = VisibleDialog(f); dialog && label.isEmpty())
            label = dialog->labelText();
        // Once its first page is shown, the rest of the file loads behind the status bar.
        if (f.sbLoad->isVisible() && label.isEmpty())
            label = f.lbLoad->text();
    });
    look.start(20);
    f.show();
    QTRY_COMPARE_WITH_TIMEOUT(f.GetMagick()->GetPageCount(), LongPages, 120000);
    QCOMPARE(pagesAtFirstPaint, 0);
    QVERIFY2(label.startsWith(u"Отваряне на „long.pdf“\nСтраница "_s) ||
                 label.startsWith(u"Отваряне на „long.pdf“: "_s),
             qPrintable(label));
    QVERIFY(!VisibleDialog(f));
    QTRY_VERIFY2(!f.sbLoad->isVisible(), "the load has ended with the last page");
    QCOMPARE(f.windowTitle(), u"long.pdf[*] - Inkveil"_s);
    QCOMPARE(f.lbPageCount->text(), QString::number(LongPages));
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

void TestWindowWork::cancelledReadChangesNothing_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("open") << u"open"_s;
    QTest::newRow("add") << u"add"_s;
    QTest::newRow("drop") << u"drop"_s;
}

// "Отказ" while a file is read (for an open, the Отказ of its load in the status bar): the
// document, its name, its current page, its burns and their history stay as they were, and
// nothing is reported.
void TestWindowWork::cancelledReadChangesNothing() {
    QFETCH(QString, command);
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    Trigger(f.acPageDown);
    Trigger(f.acPageDown);
    Stroke(75);
    const QList<QImage> before = fakes::Pages(f);
    const QImage shown = f.imgView->Bitmap().copy();

    if (command == u"open") {
        // An open shows its first page at once: the rest of it is cancelled in the status bar.
        FDesktop.fileDialogs->openAnswers << Path(u"long.pdf"_s);
        FDesktop.prompts->answers << TSaveAnswer::Discard;
        f.UpdateActions();
        f.acOpen->trigger();
        QVERIFY(f.FSession->Loading());
        QTest::mouseClick(f.btnCancelLoad, Qt::LeftButton);
        QVERIFY(!f.FSession->Loading());
    } else {
        QVERIFY(CancelledDuring(1, false, u"Отваряне на „long.pdf“\nСтраница "_s, [&] {
            if (command == u"drop") {
                Drop({Path(u"long.pdf"_s)});
            } else {
                FDesktop.fileDialogs->openAnswers << Path(u"long.pdf"_s);
                FDesktop.prompts->answers << TSaveAnswer::Discard;
                Trigger(f.acAdd);
            }
        }));
    }
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QVERIFY(!VisibleDialog(f));
    QCOMPARE(fakes::Pages(f), before);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 2);
    QCOMPARE(f.imgView->Bitmap(), shown);
    QCOMPARE(f.edCurPage->text(), u"3"_s);
    QCOMPARE(f.lbPageCount->text(), u"5"_s);
    QCOMPARE(f.FileName(), Path(u"p5.pdf"_s));
    QVERIFY(f.isWindowModified());
    QVERIFY(f.History().CanUndo());
}

// "Отказ" while the document is written: no file, finished or not, is left behind, and the
// document still counts as not saved.
void TestWindowWork::cancelledSaveWritesNothing() {
    MakeForm(u"long.pdf"_s);
    TMainForm& f = *FForm;
    QCOMPARE(f.GetMagick()->GetPageCount(), LongPages);
    Stroke(75);
    const QStringList files = QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden);

    // On a quiet machine the save is over before the dialog's half second: it shows at once.
    inkveil::TLongWork::SetShowDelayForTests(0);
    const auto restore = qScopeGuard(
        [] { inkveil::TLongWork::SetShowDelayForTests(inkveil::TLongWork::ShowDelay); });
    FDesktop.fileDialogs->saveAnswers << Path(u"out.pdf"_s);
    QVERIFY(CancelledDuring(1, false, u"Записване на „out.pdf“\nСтраница "_s,
                            [&] { Trigger(f.acSaveAs); }));
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden), files);
    QCOMPARE(f.FileName(), Path(u"long.pdf"_s));
    QVERIFY(f.isWindowModified());
    QVERIFY(f.History().CanUndo());
}

// While a file is read in the background, clicks and keys are dropped, not kept for later,
// and the update pass leaves the commands alone; it runs again once the work is over.
void TestWindowWork::inputAndUpdatesWaitForTheWork() {
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.UpdateActions();
    auto* next = f.findChild<QToolButton*>(u"ToolButton6"_s);
    QVERIFY(next && next->isEnabled());
    f.acSaveAs->setEnabled(false); // the update pass would enable it

    bool pressed = false;
    bool passWaited = false;
    QTimer::singleShot(200, &f, [&] {
        QCOMPARE(f.GetMagick()->GetPageCount(), 5); // still reading
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        QTest::keyClick(&f, Qt::Key_PageDown, Qt::ControlModifier);
        emit f.miEdit->aboutToShow();
        f.UpdateActions();
        passWaited = !f.acSaveAs->isEnabled();
        pressed = true;
    });
    FDesktop.fileDialogs->openAnswers << Path(u"long.pdf"_s);
    f.acAdd->trigger(); // no pass first: it would enable Save As again
    QVERIFY(pressed);
    QVERIFY(passWaited);
    QCOMPARE(f.GetMagick()->GetPageCount(), 5 + LongPages);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 5);
    RunIdle();
    QCOMPARE(f.GetMagick()->GetPageIndex(), 5);
    QCOMPARE(f.edCurPage->text(), u"6"_s);
    QVERIFY(f.acSaveAs->isEnabled());
}

// "Отказ" in the middle of a burn on many pages puts back the pages already burned and
// records nothing.
void TestWindowWork::cancelledBurnOnManyPages() {
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    Trigger(f.acSetMultiplayMode);
    Trigger(f.acPageDown);
    const QList<QImage> before = fakes::Pages(f);
    inkveil::TLongWork::SetShowDelayForTests(0);
    QVERIFY(CancelledDuring(2, true, u"Нанасяне на четката върху страниците\nСтраница "_s,
                            [&] { Stroke(75); }));
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(fakes::Pages(f), before);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
    QCOMPARE(f.imgView->Bitmap(), before[1]);
    QCOMPARE(f.PointCount(), 0);
    QVERIFY(!f.History().CanUndo());
    QVERIFY(!f.isWindowModified());
}

// "Отказ" in the middle of undoing or redoing a step on many pages leaves the document as
// it was before, and the step where it was on the stack.
void TestWindowWork::cancelledUndoAndRedoOnManyPages() {
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    Trigger(f.acSetMultiplayMode);
    const QList<QImage> before = fakes::Pages(f);
    Stroke(75);
    const QList<QImage> after = fakes::Pages(f);
    QVERIFY(after != before);
    Trigger(f.acPageDown);

    inkveil::TLongWork::SetShowDelayForTests(0);
    QVERIFY(CancelledDuring(2, true, u"Отменяне на промяната\nСтраница "_s,
                            [&] { Trigger(f.acUndo); }));
    QCOMPARE(fakes::Pages(f), after);
    QCOMPARE(f.History().Index(), 1);
    QVERIFY(!f.History().CanRedo());
    QVERIFY(f.isWindowModified());
    QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
    QCOMPARE(f.imgView->Bitmap(), after[1]);

    Trigger(f.acUndo); // no one stops it this time
    QCOMPARE(fakes::Pages(f), before);
    QCOMPARE(f.History().Index(), 0);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 0);
    QVERIFY(CancelledDuring(2, true, QString(), [&] { Trigger(f.acRedo); }));
    QCOMPARE(fakes::Pages(f), before);
    QCOMPARE(f.History().Index(), 0);
    QVERIFY(!f.isWindowModified());
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

// "Отказ" while sheets are printed gives the job up; the current page stays.
void TestWindowWork::cancelledPrint() {
    auto print = std::make_shared<TRecordingPrint>();
    inkveil::TDesktop desktop = FDesktop.Seams();
    desktop.print = print;
    FForm = std::make_unique<TMainForm>(desktop);
    TMainForm& f = *FForm;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    FDesktop.fileDialogs->openAnswers << Path(u"p5.pdf"_s);
    Trigger(f.acOpen);
    Trigger(f.acPageDown);
    inkveil::TLongWork::SetShowDelayForTests(0);
    QVERIFY(CancelledDuring(2, true, u"Отпечатване на документа\nСтраница "_s,
                            [&] { Trigger(f.acPrint); }));
    QCOMPARE(print->log.first(), u"begin"_s);
    QCOMPARE(print->log.last(), u"abort"_s);
    QVERIFY(!print->log.contains(u"end"_s));
    QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

QTEST_MAIN(TestWindowWork)
#include "tst_mainform_longwork.moc"
