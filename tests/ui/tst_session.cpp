// The document session without any window: the history of changes (undo and redo move it
// only after the pixels are back, the saved state, the memory budget, the parts of one
// stroke), and burns, undo and redo as transactions that fail or stop whole.

#include <QtTest>
#include <stdexcept>

#include "documentsession.h"
#include "history.h"
#include "magic.h"
#include "mainform_fakes.h"
#include "progress.h"

using inkveil::TBurn;
using inkveil::TBurnRecorder;
using inkveil::TChange;
using inkveil::TDocumentSession;
using inkveil::THistory;
using inkveil::TMyMagic;
using inkveil::TRunOn;
using inkveil::TWork;

namespace {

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

// Undo and redo as the session does them: the step's pixels first (here: its name and
// pages noted), then the history moves.
struct TApplier {
    THistory& history;
    QStringList applied;
    void Undo() { Note(history.UndoStep(), " undo"), history.Undone(); }
    void Redo() { Note(history.RedoStep(), " redo"), history.Redone(); }
    void Note(const std::shared_ptr<const TChange>& step, const char* what) {
        QString pages;
        for (const inkveil::TPagePatch& patch : step->patches)
            pages += QString::number(patch.page);
        applied << step->text + u'.' + pages + QLatin1String(what);
    }
};

// Long work run at once on the calling thread, stopping when told to after `stopAfter`
// reports (-1: never); `what` records what each run said it was.
class TDirectWork : public TWork {
public:
    explicit TDirectWork(int stopAfter) : FStopAfter(stopAfter) {}
    void Report(int, int) override { ++FReports; }
    bool StopRequested() override { return FStopAfter >= 0 && FReports >= FStopAfter; }
    void SetWhat(const QString&) override {}

private:
    int FStopAfter;
    int FReports = 0;
};

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void undoAndRedoMoveTheHistory();
    void historyKeepsWithinItsBudget();
    void extendingChangesJoinTheLastStep();

    void burnIsOneStepUndoneAndRedone();
    void burnStoppedPartWayPutsEveryPageBack();
    void undoStoppedPartWayLeavesHistoryAndPages();

private:
    // A session over three pages of 40 x 30 white pixels whose long work stops after
    // FStopAfter reports (-1: never).
    std::unique_ptr<TDocumentSession> MakeSession();
    // A stroke burn across every page from `from` on.
    TBurn Stroke(TDocumentSession& session, int from, bool extends = false);
    QString Path(const QString& name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
    std::unique_ptr<inkveil::TMagickSession> FMagick;
    int FStopAfter = -1;
    QStringList FWhat;
};

void TestSession::initTestCase() {
    QVERIFY(FDir.isValid());
    FMagick = std::make_unique<inkveil::TMagickSession>();
    fakes::WritePng(Path(u"white.png"_qs), 40, 30, Qt::white);
}

void TestSession::cleanupTestCase() {
    FMagick.reset();
}

std::unique_ptr<TDocumentSession> TestSession::MakeSession() {
    FStopAfter = -1;
    FWhat.clear();
    auto session = std::make_unique<TDocumentSession>(
        [this](const QString& what, TRunOn, const std::function<void(TWork&)>& work) {
            FWhat << what;
            TDirectWork direct(FStopAfter);
            work(direct);
        });
    const QString page = Path(u"white.png"_qs);
    session->Replace(session->ReadFiles({page, page, page}));
    return session;
}

TBurn TestSession::Stroke(TDocumentSession& session, int from, bool extends) {
    TMyMagic& document = session.Document();
    static const inkveil::PointInfo points[] = {{2, 15}, {38, 15}};
    TBurn burn{u"Четка"_qs, u"Нанасяне"_qs, from, {}, {}, extends};
    for (int page = from; page < document.GetPageCount(); ++page)
        burn.pages.push_back(page);
    burn.burnPage = [&document](int page, TBurnRecorder& recorder) {
        recorder.Change(page, document.StrokeBounds(page, 6, 2, points),
                        [&] { document.DrawStroke(page, 0x000000ff, 6, 2, points); });
    };
    return burn;
}

void TestSession::undoAndRedoMoveTheHistory() {
    THistory history;
    TApplier run{history, {}};
    QSignalSpy modified(&history, &THistory::ModifiedChanged);
    QVERIFY(!history.IsModified());

    history.Push(Change("a", 0, 3));
    history.Push(Change("b", 1, 3));
    QVERIFY(history.IsModified());
    QCOMPARE(modified.count(), 1);

    history.SetSaved();
    QVERIFY(!history.IsModified());
    run.Undo();
    QVERIFY(history.IsModified());
    run.Redo();
    QVERIFY2(!history.IsModified(), "back at the saved state");
    run.Undo();
    run.Undo();
    QCOMPARE(run.applied, QStringList({"b.1 undo", "b.1 redo", "b.1 undo", "a.0 undo"}));
    QVERIFY(!history.CanUndo());
    QVERIFY(!history.UndoStep());

    // A new change after undo drops what could have been redone.
    history.Push(Change("c", 2, 3));
    QVERIFY(!history.CanRedo());
    QCOMPARE(history.Count(), 1);

    history.Clear();
    QVERIFY(!history.IsModified());
    QVERIFY(!history.CanUndo());
}

// The oldest steps go first when the history is over its budget; the last step always
// stays, and the saved state is kept when its step stays.
void TestSession::historyKeepsWithinItsBudget() {
    THistory history;
    TApplier run{history, {}};
    const qint64 stepBytes = Change("x", 0, 30)->Bytes();
    history.SetBudget(stepBytes * 2);

    history.Push(Change("a", 0, 30));
    history.SetSaved();
    history.Push(Change("b", 0, 30));
    QCOMPARE(history.Count(), 2);
    history.Push(Change("c", 0, 30));
    QCOMPARE(history.Count(), 2);
    QVERIFY(history.Bytes() <= history.Budget());
    QVERIFY(history.IsModified());
    run.Undo();
    run.Undo();
    QVERIFY(!history.CanUndo());
    QCOMPARE(run.applied, QStringList({"c.0 undo", "b.0 undo"}));
    QVERIFY2(!history.IsModified(), "the state after a, saved, is reached again");

    // A step larger than the whole budget still stays, alone.
    history.Push(Change("huge", 0, 300));
    QCOMPARE(history.Count(), 1);
    QVERIFY(history.CanUndo());
    QVERIFY(history.IsModified());
    run.Undo();
    QVERIFY(!history.IsModified());
    run.Redo();

    // When the saved state's step is dropped, only a save makes the document clean again.
    history.Push(Change("d", 0, 300));
    QCOMPARE(history.Count(), 1);
    run.Undo();
    QVERIFY(history.IsModified());
}

// The parts of one long stroke are one step holding their patches in the order made; a part
// never joins a step that is the saved state or one that was undone.
void TestSession::extendingChangesJoinTheLastStep() {
    THistory history;
    TApplier run{history, {}};
    const auto part = [](int page) { return Change("stroke", page, 3); };
    history.Push(part(0));
    history.Push(part(1), true);
    history.Push(part(2), true);
    QCOMPARE(history.Count(), 1);
    QCOMPARE(history.Bytes(), part(0)->Bytes() * 3);
    run.Undo();
    run.Redo();
    QCOMPARE(run.applied, QStringList({"stroke.012 undo", "stroke.012 redo"}));

    history.SetSaved();
    history.Push(part(3), true);
    QCOMPARE(history.Count(), 2);
    run.Undo();
    QVERIFY(!history.IsModified());

    history.Push(part(4));
    run.Undo();
    history.Push(part(5), true); // the undone step is gone; this one stands alone
    QCOMPARE(history.Count(), 2);
    run.applied.clear();
    run.Undo();
    QCOMPARE(run.applied, QStringList({"stroke.5 undo"}));
}

void TestSession::burnIsOneStepUndoneAndRedone() {
    const auto session = MakeSession();
    TMyMagic& document = session->Document();
    document.SetPageIndex(2);
    session->Burn(Stroke(*session, 1));
    QCOMPARE(session->History().Count(), 1);
    QVERIFY(session->History().IsModified());
    for (int page : {1, 2})
        QCOMPARE(document.GetPixel(page, 20, 15), QRgba64::fromRgba64(65535, 0, 0, 65535));
    QCOMPARE(document.GetPixel(0, 20, 15), QRgba64::fromRgba64(65535, 65535, 65535, 65535));
    QCOMPARE(FWhat, QStringList({u"Отваряне на „white.png“"_qs, u"Нанасяне"_qs}));

    session->Undo();
    QCOMPARE(document.GetPageIndex(), 1); // the page the step was made on
    for (int page : {0, 1, 2})
        QCOMPARE(document.GetPixel(page, 20, 15), QRgba64::fromRgba64(65535, 65535, 65535, 65535));
    QVERIFY(!session->History().IsModified());
    session->Redo();
    QCOMPARE(document.GetPixel(2, 20, 15), QRgba64::fromRgba64(65535, 0, 0, 65535));
}

void TestSession::burnStoppedPartWayPutsEveryPageBack() {
    const auto session = MakeSession();
    FStopAfter = 2; // the burn stops part-way
    TMyMagic& document = session->Document();
    QVERIFY_THROWS_EXCEPTION(inkveil::TCancelled, session->Burn(Stroke(*session, 0)));
    for (int page : {0, 1, 2})
        QCOMPARE(document.GetPixel(page, 20, 15), QRgba64::fromRgba64(65535, 65535, 65535, 65535));
    QCOMPARE(session->History().Count(), 0);
    QVERIFY(!session->History().IsModified());

    // A page whose burn throws is put back with the ones before it.
    TBurn failing = Stroke(*session, 0);
    const auto burnPage = failing.burnPage;
    failing.burnPage = [&](int page, TBurnRecorder& recorder) {
        if (page == 2)
            throw std::runtime_error("no pixels");
        burnPage(page, recorder);
    };
    FStopAfter = -1;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, session->Burn(failing));
    for (int page : {0, 1})
        QCOMPARE(document.GetPixel(page, 20, 15), QRgba64::fromRgba64(65535, 65535, 65535, 65535));
}

void TestSession::undoStoppedPartWayLeavesHistoryAndPages() {
    const auto session = MakeSession();
    TMyMagic& document = session->Document();
    session->Burn(Stroke(*session, 0));
    FStopAfter = 1; // the undo stops after its first page
    QVERIFY_THROWS_EXCEPTION(inkveil::TCancelled, session->Undo());
    QVERIFY(session->History().CanUndo());
    QVERIFY(!session->History().CanRedo());
    for (int page : {0, 1, 2})
        QCOMPARE(document.GetPixel(page, 20, 15), QRgba64::fromRgba64(65535, 0, 0, 65535));
    FStopAfter = -1;
    session->Undo();
    for (int page : {0, 1, 2})
        QCOMPARE(document.GetPixel(page, 20, 15), QRgba64::fromRgba64(65535, 65535, 65535, 65535));
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
