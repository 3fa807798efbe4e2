// Burns as changes of the document: undo and redo, the history's memory bound, the saved
// state in the caption, and the question before unsaved burns would be set aside.

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

#include "colorbutton.h"
#include "history.h"
#include "mainform.h"
#include "mainform_fakes.h"
#include "pageview.h"
#include "windowtest.h"

using inkveil::TMainForm;
using inkveil::TSaveAnswer;
using namespace Qt::Literals::StringLiterals;

namespace {

const QColor Ink(255, 0, 0);

bool IsInk(const QColor& c) {
    return c.red() > 240 && c.green() < 15 && c.blue() < 15;
}

// Which pages differ between two renderings of the document.
QList<int> Changed(const QList<QImage>& a, const QList<QImage>& b) {
    QList<int> pages;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            pages << int(i);
    }
    return pages;
}

} // namespace

class TestChanges : public TWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();

    void undoAndRedo_data();
    void undoAndRedo();
    void undoAndRedoByKeys();
    void longStrokeIsOneStep();
    void newBurnDropsWhatCouldBeRedone();
    void historyKeepsWithinItsBudget();
    void savedStateInCaption();

    void unsavedBurnsAskFirst_data();
    void unsavedBurnsAskFirst();

    void failedReadKeepsUnsavedBurns_data();
    void failedReadKeepsUnsavedBurns();

private:
    // The window with the file of the test folder open, in brush mode with ink 10 pixels wide.
    void MakeForm(const QString& file);
    // A stroke of the brush across the shown page at height y (view pixels).
    void Stroke(int y, int from = 10, int to = 280);
};

void TestChanges::initTestCase() {
    TWindowTest::initTestCase();
    QList<QColor> five;
    for (int i = 0; i < 5; ++i)
        five << fakes::PageColour(i);
    fakes::WritePdf(Path(u"p5.pdf"_s), five, QSizeF(2, 1));
    fakes::WritePdf(Path(u"p3.pdf"_s), five.mid(0, 3), QSizeF(2, 1));
    fakes::WritePng(Path(u"white.png"_s), 400, 300, Qt::white);
    fakes::WritePng(Path(u"grey.png"_s), 300, 200, Qt::gray);
}

void TestChanges::MakeForm(const QString& file) {
    TWindowTest::MakeForm();
    Open(Path(file));
    FForm->UpdateActions();
    FForm->btnSetColor->SetButtonColor(Ink);
    Trigger(FForm->acDrawPolyline);
    FForm->spPenSize->setValue(10);
}

void TestChanges::Stroke(int y, int from, int to) {
    TMainForm& f = *FForm;
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(from, y));
    QTest::mouseMove(f.imgView, QPoint((from + to) / 2, y));
    QTest::mouseMove(f.imgView, QPoint(to, y));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(to, y));
}

// ---------------------------------------------------------------------------------------
// Undo and redo

void TestChanges::undoAndRedo_data() {
    QTest::addColumn<bool>("multiPage");
    QTest::addColumn<QList<int>>("burned");

    // Drawn on page 2 of 5; looked at from page 5 when undone and redone.
    QTest::newRow("one page") << false << QList<int>{1};
    QTest::newRow("every page to the end") << true << QList<int>{1, 2, 3, 4};
}

// Undo puts every pixel the burn changed back, redo burns it again exactly; both make the
// page it was drawn on current and show it as the document holds it.
void TestChanges::undoAndRedo() {
    QFETCH(bool, multiPage);
    QFETCH(QList<int>, burned);
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    if (multiPage)
        Trigger(f.acSetMultiplayMode);
    Trigger(f.acPageDown);
    const QList<QImage> before = fakes::Pages(f);
    Stroke(75);
    const QList<QImage> after = fakes::Pages(f);
    QCOMPARE(Changed(before, after), burned);
    QCOMPARE(f.History().Count(), 1);
    f.UpdateActions();
    QVERIFY(f.acUndo->isEnabled());
    QVERIFY(!f.acRedo->isEnabled());

    f.edCurPage->setText(u"5"_s);
    QTest::keyClick(f.edCurPage, Qt::Key_Return);
    Trigger(f.acUndo);
    QCOMPARE(fakes::Pages(f), before);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
    QCOMPARE(f.imgView->Bitmap(), before[1]);
    QCOMPARE(f.edCurPage->text(), u"2"_s);
    f.UpdateActions();
    QVERIFY(!f.acUndo->isEnabled());
    QVERIFY(f.acRedo->isEnabled());

    Trigger(f.acPageDown);
    Trigger(f.acPageDown);
    Trigger(f.acRedo);
    QCOMPARE(fakes::Pages(f), after);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
    QCOMPARE(f.imgView->Bitmap(), after[1]);
    QCOMPARE(f.edCurPage->text(), u"2"_s);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

void TestChanges::undoAndRedoByKeys() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // A click on the page takes the keyboard from the page box, whose own editing would
    // otherwise take the keys.
    f.edCurPage->setFocus();
    const QList<QImage> before = fakes::Pages(f);
    Stroke(100);
    QVERIFY(!f.edCurPage->hasFocus());
    const QList<QImage> after = fakes::Pages(f);
    QVERIFY(after != before);
    // Each key as the user presses it, the update pass having run in between.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        f.UpdateActions();
        QTest::keyClick(&f, key, modifiers);
    };
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fakes::Pages(f), before);
    press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(fakes::Pages(f), after);
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(fakes::Pages(f), after);
    QCOMPARE(f.imgView->Bitmap(), after[0]);
}

// A stroke longer than the point buffer is burned in parts while it is drawn, yet undone
// and redone as the one stroke it was.
void TestChanges::longStrokeIsOneStep() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    f.spPenSize->setValue(3);
    const QList<QImage> before = fakes::Pages(f);
    auto at = [](int i) { return QPoint(i % 380 + 10, 10 + i / 380 * 15); };
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, at(0));
    for (int i = 1; i < 2 * TMainForm::PointCapacity + 500; ++i)
        QTest::mouseMove(f.imgView, at(i));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, at(2 * TMainForm::PointCapacity + 499));
    const QList<QImage> after = fakes::Pages(f);
    QCOMPARE(f.History().Count(), 1);
    Trigger(f.acUndo);
    QCOMPARE(fakes::Pages(f), before);
    QVERIFY(!f.History().CanUndo());
    Trigger(f.acRedo);
    QCOMPARE(fakes::Pages(f), after);
}

void TestChanges::newBurnDropsWhatCouldBeRedone() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    const QList<QImage> blank = fakes::Pages(f);
    Stroke(50);
    Stroke(150);
    Trigger(f.acUndo);
    Stroke(250);
    f.UpdateActions();
    QVERIFY(!f.acRedo->isEnabled());
    Trigger(f.acUndo);
    Trigger(f.acUndo);
    QCOMPARE(fakes::Pages(f), blank);
    Trigger(f.acRedo);
    Trigger(f.acRedo);
    const QImage page = fakes::Pages(f)[0];
    QCOMPARE(page.pixelColor(100, 50), Ink);
    QCOMPARE(page.pixelColor(100, 150), QColor(Qt::white));
    QCOMPARE(page.pixelColor(100, 250), Ink);
}

// The oldest burns leave the history when it outgrows its budget; the later ones can still
// be undone exactly, and the document keeps every burn.
void TestChanges::historyKeepsWithinItsBudget() {
    MakeForm(u"white.png"_s);
    TMainForm& f = *FForm;
    Stroke(40);
    const qint64 step = f.History().Bytes();
    QVERIFY(step > 0);
    f.History().SetBudget(step * 3 + step / 2);
    for (int y = 80; y <= 240; y += 40)
        Stroke(y);
    QCOMPARE(f.History().Count(), 3);
    QVERIFY(f.History().Bytes() <= f.History().Budget());
    while (f.History().CanUndo())
        Trigger(f.acUndo);
    // The last three burns undone; the first three stay burned.
    QImage page = fakes::Pages(f)[0];
    for (int y : {40, 80, 120})
        QCOMPARE(page.pixelColor(100, y), Ink);
    for (int y : {160, 200, 240})
        QCOMPARE(page.pixelColor(100, y), QColor(Qt::white));
    QVERIFY(f.isWindowModified()); // the state it was opened in cannot be reached again
    while (f.History().CanRedo())
        Trigger(f.acRedo);
    page = fakes::Pages(f)[0];
    for (int y = 40; y <= 240; y += 40)
        QCOMPARE(page.pixelColor(100, y), Ink);
}

// The caption marks burns not saved; a save is the saved state and starts a new history,
// and undoing back to it makes the document saved again.
void TestChanges::savedStateInCaption() {
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    QCOMPARE(f.windowTitle(), u"p5.pdf[*] - Inkveil"_s);
    QVERIFY(!f.isWindowModified());
    Stroke(75);
    QVERIFY(f.isWindowModified());
    Trigger(f.acUndo);
    QVERIFY(!f.isWindowModified());
    Trigger(f.acRedo);
    QVERIFY(f.isWindowModified());

    FDesktop.fileDialogs->saveAnswers << Path(u"saved.pdf"_s);
    Trigger(f.acSaveAs);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(f.windowTitle(), u"saved.pdf[*] - Inkveil"_s);
    QVERIFY(!f.isWindowModified());
    QVERIFY(!f.History().CanUndo());
    Stroke(40);
    QVERIFY(f.isWindowModified());
    Trigger(f.acUndo);
    QVERIFY(!f.isWindowModified());

    // A failed save changes neither the state nor the history.
    Stroke(40);
    FDesktop.fileDialogs->saveAnswers << Path(u"no/such/folder/x.pdf"_s);
    Trigger(f.acSaveAs);
    QCOMPARE(FDesktop.errorBox->messages.size(), 1);
    QVERIFY(f.isWindowModified());
    QVERIFY(f.History().CanUndo());
}

// ---------------------------------------------------------------------------------------
// The question

void TestChanges::unsavedBurnsAskFirst_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("burn");
    QTest::addColumn<QString>("answer"); // "save", "discard" or "cancel"
    QTest::addColumn<QString>("saveAs"); // the save dialog's answer; empty: cancelled
    QTest::addColumn<bool>("goesOn");    // the command does what it does
    QTest::addColumn<bool>("savedBurn"); // the file written holds the burn

    for (const QString& command : {u"close"_s, u"exit"_s, u"new"_s, u"open"_s}) {
        const QByteArray c = command.toUtf8();
        QTest::addRow("%s, nothing to save", c.data())
            << command << false << QString() << QString() << true << false;
        QTest::addRow("%s, save", c.data())
            << command << true << u"save"_s << u"saved.pdf"_s << true << true;
        QTest::addRow("%s, save cancelled", c.data())
            << command << true << u"save"_s << QString() << false << false;
        QTest::addRow("%s, save failed", c.data())
            << command << true << u"save"_s << u"no/such/folder/x.pdf"_s << false << false;
        QTest::addRow("%s, without saving", c.data())
            << command << true << u"discard"_s << QString() << true << false;
        QTest::addRow("%s, cancel", c.data())
            << command << true << u"cancel"_s << QString() << false << false;
    }
}

// Closing, Exit, New and Open ask before burns not saved would be lost: saving first goes
// on only when the save succeeded; cancel, or a save that did not happen, keeps everything.
void TestChanges::unsavedBurnsAskFirst() {
    QFETCH(QString, command);
    QFETCH(bool, burn);
    QFETCH(QString, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, goesOn);
    QFETCH(bool, savedBurn);
    QFile::remove(Path(u"saved.pdf"_s));
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    Trigger(f.acPageDown);
    if (burn)
        Stroke(75);
    const QList<QImage> before = fakes::Pages(f);
    if (answer == u"save")
        FDesktop.prompts->answers << TSaveAnswer::Save;
    else if (answer == u"discard")
        FDesktop.prompts->answers << TSaveAnswer::Discard;
    else if (answer == u"cancel")
        FDesktop.prompts->answers << TSaveAnswer::Cancel;
    if (!saveAs.isEmpty())
        FDesktop.fileDialogs->saveAnswers << Path(saveAs);
    FDesktop.fileDialogs->openAnswers << Path(u"p3.pdf"_s);

    if (command == u"close")
        f.close();
    else if (command == u"exit")
        Trigger(f.acExit);
    else if (command == u"new")
        Trigger(f.acFileNew);
    else
        Trigger(f.acOpen);

    QCOMPARE(FDesktop.prompts->asked, burn ? 1 : 0);
    QCOMPARE(FDesktop.errorBox->messages.size(), saveAs.startsWith(u"no/"_s) ? 1 : 0);
    QCOMPARE(QFileInfo::exists(Path(u"saved.pdf"_s)), savedBurn);
    if (savedBurn) {
        inkveil::TMyMagic saved;
        saved.AddFile(Path(u"saved.pdf"_s));
        QCOMPARE(saved.GetPageCount(), 5);
        saved.SetPageIndex(1);
        QImage page;
        saved.DrawToBitmap(page);
        QVERIFY(IsInk(page.pixelColor(100, 75)));
    }
    if (!goesOn) {
        QVERIFY(f.isVisible());
        QCOMPARE(fakes::Pages(f), before);
        QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
        QCOMPARE(f.FileName(), Path(u"p5.pdf"_s));
        QVERIFY(f.isWindowModified());
        QVERIFY(f.History().CanUndo());
        return;
    }
    if (command == u"close" || command == u"exit") {
        QVERIFY(!f.isVisible());
    } else {
        QVERIFY(f.isVisible());
        QCOMPARE(f.GetMagick()->GetPageCount(), command == u"new" ? 0 : 3);
        QCOMPARE(f.FileName(), command == u"new" ? QString() : Path(u"p3.pdf"_s));
        QVERIFY(!f.isWindowModified());
        QVERIFY(!f.History().CanUndo());
    }
}

// ---------------------------------------------------------------------------------------
// A read that fails

void TestChanges::failedReadKeepsUnsavedBurns_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("add") << u"add"_s;
    QTest::newRow("open, without saving") << u"open"_s;
}

// The reading worker dying in the middle of an image (as a decoder's crash or fatal error
// would end it) is one failed read said about the user's file: the window, its pages, their
// burns not saved and the history stay as they were.
void TestChanges::failedReadKeepsUnsavedBurns() {
    QFETCH(QString, command);
    MakeForm(u"p5.pdf"_s);
    TMainForm& f = *FForm;
    Trigger(f.acPageDown);
    const QList<QImage> unburned = fakes::Pages(f);
    Stroke(75);
    const QList<QImage> before = fakes::Pages(f);
    const int steps = f.History().Count();
    QVERIFY(f.isWindowModified());

    FDesktop.fileDialogs->openAnswers << Path(u"grey.png"_s);
    if (command == u"open")
        FDesktop.prompts->answers << TSaveAnswer::Discard;
    qputenv("INKVEIL_READER_TEST_ABORT", "1");
    Trigger(command == u"add" ? f.acAdd : f.acOpen);
    qunsetenv("INKVEIL_READER_TEST_ABORT");

    QCOMPARE(FDesktop.errorBox->messages.size(), 1);
    const QString message = FDesktop.errorBox->messages.front();
    QVERIFY2(
        message.contains(Path(u"grey.png"_s) + u": the image's reader stopped with signal 6"_s),
        qPrintable(message));
    QVERIFY(f.isVisible());
    QCOMPARE(fakes::Pages(f), before);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
    QCOMPARE(f.FileName(), Path(u"p5.pdf"_s));
    QVERIFY(f.isWindowModified());
    QCOMPARE(f.History().Count(), steps);
    // The burn is still the step to undo.
    Trigger(f.acUndo);
    QCOMPARE(fakes::Pages(f), unburned);

    // The same file read once the worker is well is taken.
    FDesktop.fileDialogs->openAnswers << Path(u"grey.png"_s);
    Trigger(f.acAdd);
    QCOMPARE(FDesktop.errorBox->messages.size(), 1);
    QCOMPARE(f.GetMagick()->GetPageCount(), 6);
}

QTEST_MAIN(TestChanges)
#include "tst_mainform_changes.moc"
