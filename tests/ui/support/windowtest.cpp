/*
 * A base fixture that builds the main window on fresh fakes for each test and drives it as a user
 * would, waiting out file loads in the event loop.
 */
#include "windowtest.h"

#include "longwork.h"
#include "mainform.h"

#include <QAction>
#include <QtTest>

TWindowTest::TWindowTest() = default;

TWindowTest::~TWindowTest() = default;

void TWindowTest::initTestCase() {
    QVERIFY(FDir.isValid());
}

void TWindowTest::init() {
    // Fresh objects, so a window made later sees no answers or records left from an earlier test.
    FDesktop = fakes::TDesktop();
}

void TWindowTest::cleanup() {
    FForm.reset();
    inkveil::TLongWork::SetShowDelayForTests(inkveil::TLongWork::ShowDelay);
}

void TWindowTest::MakeForm(const QStringList& arguments) {
    FForm = std::make_unique<inkveil::TMainForm>(FDesktop.Seams(), arguments);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

void TWindowTest::Open(const QString& name) {
    FDesktop.fileDialogs->openAnswers << name;
    Trigger(FForm->acOpen);
    QVERIFY2(FDesktop.errorBox->messages.isEmpty(),
             qPrintable(FDesktop.errorBox->messages.join('\n')));
}

void TWindowTest::Drop(const QStringList& fileNames) {
    FForm->Guard([&] { FForm->FormDropFiles(fileNames); });
    WaitForLoad();
}

void TWindowTest::Trigger(QAction* action) {
    FForm->UpdateActions();
    // A disabled QAction ignores trigger, so the update pass just before decides whether the
    // command runs.
    action->trigger();
    if (action == FForm->acOpen)
        WaitForLoad();
    FForm->UpdateActions();
}

void TWindowTest::WaitForLoad() {
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->FSession->Loading(), 300000);
}
