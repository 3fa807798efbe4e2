// Long work with its progress dialog: cancel, input held back, a failure reaching the
// caller.

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "longwork.h"

using inkveil::TCancelled;
using inkveil::TLongWork;
using inkveil::TProgress;
using namespace std::chrono_literals;

namespace {

// Work of `pages` steps, each taking `step`, that stops when asked.
void Pages(TProgress& progress, int pages, std::chrono::milliseconds step) {
    // The stop check comes before each step, so a stop asked for during a step is seen when that
    // step's sleep ends, at most one step later.
    for (int i = 0; i < pages; ++i) {
        inkveil::CheckStop(&progress);
        std::this_thread::sleep_for(step);
        // Reports 1-based progress: after the last step it reports pages out of pages.
        progress.Report(i + 1, pages);
    }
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
};

// Each row runs the cancel test once, with the work on its own thread or on the caller's thread;
// both rows expect the same behaviour.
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
    // The work takes about 1000 × 10 ms = 10 s, so this timer fires while it runs; that can only
    // happen if the event loop keeps running inside RunInBackground and RunHere. A failing QVERIFY
    // here returns only from the lambda, but QtTest still records the failure.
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
    // Without the cancel the work would take about 10 s. Under 3 s means the work stopped soon
    // after the click at ShowDelay + 300 ms.
    QVERIFY2(clock.elapsed() < 3000, "the work went on after Cancel");
    // The dialog label holds the caption, a line break, then the page line; that line ends with
    // the total passed to Report, 1000.
    QVERIFY(shownText.startsWith(QStringLiteral("Отваряне на документа\nСтраница ")));
    QVERIFY(shownText.contains(QStringLiteral(" от 1000")));
    // Dialog() may return null once the work is over, so both a missing dialog and a hidden one
    // pass.
    QVERIFY(!work.Dialog() || !work.Dialog()->isVisible());
}

void TestLongWork::shortWorkShowsNoDialog() {
    QWidget window;
    window.show();
    TLongWork work(&window, QStringLiteral("Записване"));
    // Five steps of 10 ms take about 50 ms, well under the show delay. The dialog is never
    // created: Dialog() stays null and the window has no progress dialog child.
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
    // Fires 100 ms in, during the work's 40 × 10 ms ≈ 400 ms, and sends three clicks and a Space
    // key to the button.
    QTimer::singleShot(100, [&] {
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
    });
    work.RunInBackground([](TProgress& progress) { Pages(progress, 40, 10ms); });
    QCOMPARE(clicks, 0);
    // Running the event loop for 50 ms would deliver any input that had been queued during the
    // work.
    QTest::qWait(50);
    QCOMPARE(clicks, 0);
    // After the work the button answers input again: one click counts once.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
}

void TestLongWork::failureOfTheWorkReachesTheCaller() {
    QWidget window;
    TLongWork work(&window, QStringLiteral("Записване"));
    // The exception thrown inside the work reaches the caller as the same std::runtime_error type,
    // even though the window was never shown.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, work.RunInBackground([](TProgress&) {
        throw std::runtime_error("An error ocurred. Description: disk full");
    }));
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
