// Long work with its progress dialog, and the history of changes: cancel, input held back,
// undo and redo, the saved state, the memory budget.

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "history.h"
#include "longwork.h"

using inkveil::TCancelled;
using inkveil::TChange;
using inkveil::THistory;
using inkveil::TLongWork;
using inkveil::TProgress;
using namespace std::chrono_literals;

namespace {

// Work of `pages` steps, each taking `step`, that stops when asked.
void Pages(TProgress& progress, int pages, std::chrono::milliseconds step) {
    for (int i = 0; i < pages; ++i) {
        inkveil::CheckStop(&progress);
        std::this_thread::sleep_for(step);
        progress.Report(i + 1, pages);
    }
}

// A change whose pixels take `kib` KiB (before and after together).
std::shared_ptr<const TChange> Change(const QString& text, int page, int kib) {
    auto change = std::make_shared<TChange>();
    change->text = text;
    change->page = page;
    inkveil::TPagePatch patch;
    patch.page = page;
    patch.before = QImage(512, kib, QImage::Format_RGB888); // 1536 bytes a row: 1.5 KiB
    patch.after = QImage(512, kib / 3, QImage::Format_RGB888);
    patch.before.fill(Qt::white);
    patch.after.fill(Qt::black);
    change->patches.push_back(patch);
    return change;
}

} // namespace

class TestLongWork : public QObject {
    Q_OBJECT
private slots:
    void cancelStopsWorkAtOnce_data();
    void cancelStopsWorkAtOnce();
    void shortWorkShowsNoDialog();
    void inputIsHeldBackAndNeverReplayed();
    void failureOfTheWorkReachesTheCaller();

    void undoAndRedoApplyTheChanges();
    void historyKeepsWithinItsBudget();
    void extendingChangesJoinTheLastStep();
};

void TestLongWork::cancelStopsWorkAtOnce_data() {
    QTest::addColumn<bool>("background");
    QTest::newRow("on a thread of its own") << true;
    QTest::newRow("on the window's thread") << false;
}

// The dialog appears after half a second, says how far the work is, and its Cancel ends
// the work within a step.
void TestLongWork::cancelStopsWorkAtOnce() {
    QFETCH(bool, background);
    QWidget window;
    window.show();
    TLongWork work(&window, QStringLiteral("Отваряне на документа"));
    QString shownText;
    QTimer::singleShot(TLongWork::ShowDelay + 300, [&] {
        QProgressDialog* dialog = window.findChild<QProgressDialog*>("LongWorkDialog");
        QVERIFY(dialog && dialog->isVisible());
        shownText = dialog->labelText();
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel && cancel->text() == QStringLiteral("Отказ"));
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    QElapsedTimer clock;
    clock.start();
    const auto run = [&](TProgress& progress) { Pages(progress, 1000, 10ms); };
    QVERIFY_THROWS_EXCEPTION(TCancelled,
                             background ? work.RunInBackground(run) : work.RunHere(run));
    QVERIFY2(clock.elapsed() < 3000, "the work went on after Cancel");
    QVERIFY(shownText.startsWith(QStringLiteral("Отваряне на документа\nСтраница ")));
    QVERIFY(shownText.contains(QStringLiteral(" от 1000")));
    QVERIFY(!work.Dialog() || !work.Dialog()->isVisible());
}

void TestLongWork::shortWorkShowsNoDialog() {
    QWidget window;
    window.show();
    TLongWork work(&window, QStringLiteral("Записване"));
    work.RunInBackground([](TProgress& progress) { Pages(progress, 5, 10ms); });
    QCOMPARE(work.Dialog(), nullptr);
    QCOMPARE(window.findChild<QProgressDialog*>(), nullptr);
}

// Clicks and keys sent to the window while the work runs are dropped, not queued: nothing
// happens during the work nor after it.
void TestLongWork::inputIsHeldBackAndNeverReplayed() {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Следваща"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });

    TLongWork work(&window, QStringLiteral("Отваряне"));
    QTimer::singleShot(100, [&] {
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
    });
    work.RunInBackground([](TProgress& progress) { Pages(progress, 40, 10ms); });
    QCOMPARE(clicks, 0);
    QTest::qWait(50);
    QCOMPARE(clicks, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

void TestLongWork::failureOfTheWorkReachesTheCaller() {
    QWidget window;
    TLongWork work(&window, QStringLiteral("Записване"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, work.RunInBackground([](TProgress&) {
        throw std::runtime_error("An error ocurred. Description: disk full");
    }));
}

void TestLongWork::undoAndRedoApplyTheChanges() {
    QStringList applied;
    THistory history([&](const TChange& change, bool after) {
        applied << change.text + (after ? " redo" : " undo");
    });
    QSignalSpy modified(&history, &THistory::ModifiedChanged);
    QVERIFY(!history.IsModified());

    history.Push(Change("a", 0, 3));
    history.Push(Change("b", 1, 3));
    QVERIFY(applied.isEmpty()); // pushed after being made: nothing applied again
    QVERIFY(history.IsModified());
    QCOMPARE(modified.count(), 1);

    history.SetSaved();
    QVERIFY(!history.IsModified());
    history.Stack().undo();
    QVERIFY(history.IsModified());
    history.Stack().redo();
    QVERIFY2(!history.IsModified(), "back at the saved state");
    history.Stack().undo();
    history.Stack().undo();
    QCOMPARE(applied, QStringList({"b undo", "b redo", "b undo", "a undo"}));

    // A new change after undo drops what could have been redone.
    history.Push(Change("c", 2, 3));
    QVERIFY(!history.Stack().canRedo());
    QCOMPARE(history.Stack().count(), 1);

    history.Clear();
    QVERIFY(!history.IsModified());
    QVERIFY(!history.Stack().canUndo());
}

// The oldest steps go first when the history is over its budget; the last step always
// stays, and the saved state is kept when its step stays.
void TestLongWork::historyKeepsWithinItsBudget() {
    QStringList applied;
    THistory history([&](const TChange& change, bool after) {
        applied << change.text + (after ? " redo" : " undo");
    });
    const qint64 stepBytes = Change("x", 0, 30)->Bytes();
    history.SetBudget(stepBytes * 2);

    history.Push(Change("a", 0, 30));
    history.SetSaved();
    history.Push(Change("b", 0, 30));
    QCOMPARE(history.Stack().count(), 2);
    history.Push(Change("c", 0, 30));
    QCOMPARE(history.Stack().count(), 2);
    QVERIFY(history.Bytes() <= history.Budget());
    QVERIFY(history.IsModified());
    history.Stack().undo();
    history.Stack().undo();
    QVERIFY(!history.Stack().canUndo());
    QCOMPARE(applied, QStringList({"c undo", "b undo"}));
    QVERIFY2(!history.IsModified(), "the state after a, saved, is reached again");

    // A step larger than the whole budget still stays, alone.
    history.Push(Change("huge", 0, 300));
    QCOMPARE(history.Stack().count(), 1);
    QVERIFY(history.Stack().canUndo());
    QVERIFY(history.IsModified());
    history.Stack().undo();
    QVERIFY(!history.IsModified());
    history.Stack().redo();

    // When the saved state's step is dropped, only a save makes the document clean again.
    history.Push(Change("d", 0, 300));
    QCOMPARE(history.Stack().count(), 1);
    history.Stack().undo();
    QVERIFY(history.IsModified());
}

// The parts of one long stroke are one step holding their patches in the order made; a part
// never joins a step that is the saved state or one that was undone.
void TestLongWork::extendingChangesJoinTheLastStep() {
    QStringList applied;
    THistory history([&](const TChange& change, bool after) {
        QString pages;
        for (const inkveil::TPagePatch& patch : change.patches)
            pages += QString::number(patch.page);
        applied << pages + (after ? " redo" : " undo");
    });
    const auto part = [](int page) { return Change("stroke", page, 3); };
    history.Push(part(0));
    history.Push(part(1), true);
    history.Push(part(2), true);
    QCOMPARE(history.Stack().count(), 1);
    QCOMPARE(history.Bytes(), part(0)->Bytes() * 3);
    history.Stack().undo();
    history.Stack().redo();
    QCOMPARE(applied, QStringList({"012 undo", "012 redo"}));

    history.SetSaved();
    history.Push(part(3), true);
    QCOMPARE(history.Stack().count(), 2);
    history.Stack().undo();
    QVERIFY(!history.IsModified());

    history.Push(part(4));
    history.Stack().undo();
    history.Push(part(5), true); // the undone step is gone; this one stands alone
    QCOMPARE(history.Stack().count(), 2);
    applied.clear();
    history.Stack().undo();
    QCOMPARE(applied, QStringList({"5 undo"}));
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
