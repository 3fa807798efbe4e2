// Opening a long document shows its first page at once: the session makes the first pages
// the document while the rest load behind it, burns on them are ordinary steps, work that
// needs every page waits for the rest, and a load that is cancelled or fails puts the
// document before it back with its history and name. The window shows the load in its
// status bar, paints page 1 while it goes on, and asks before a cancel loses changes.

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "colorbutton.h"
#include "constants.h"
#include "documentsession.h"
#include "history.h"
#include "magic.h"
#include "mainform.h"
#include "mainform_fakes.h"
#include "pageview.h"
#include "progress.h"
#include "windowtest.h"

using inkveil::TDocumentSession;
using inkveil::TMainForm;
using inkveil::TMyMagic;
using inkveil::TRunOn;
using inkveil::TWork;
using namespace Qt::Literals::StringLiterals;

namespace {

// The open is expected to return with fewer than this many pages, so the file must be long enough
// that reading is still going on when Open comes back.
constexpr int LongPages = 40;
// The oversized page is the last one, so the first pages arrive and can take strokes before the
// read fails.
constexpr int FailingAt = LongPages;
// Passed to BurnStroke as the stroke colour; the checks read the stroke back as QColor(255, 0, 0).
const std::uint32_t Red = 0x0000ff;
// A horizontal line at y = 300 from x = 100 to 1000, so the pixel at (500, 300), read by the
// checks, lies on it.
const inkveil::PointInfo Across[] = {{100, 300}, {1000, 300}};

// The document's pixel as 8-bit RGB.
QColor PixelOf(TMyMagic& document, int page, int x, int y) {
    // GetPixel gives 16-bit channels; toRgb() puts the colour in RGB spec, so it compares equal to
    // a QColor built from 8-bit values such as QColor(255, 0, 0).
    const QRgba64 pixel = document.GetPixel(page, x, y);
    return QColor::fromRgba64(pixel).toRgb();
}

// Long work run at once on the calling thread, never stopped unless told to.
class TDirectWork : public TWork {
public:
    // StopRequested returns this fixed value at every poll, so a work either runs to its end or is
    // told to stop at its first check.
    explicit TDirectWork(bool stop) : FStop(stop) {}
    void Report(int, int) override {}
    bool StopRequested() override { return FStop; }
    void SetWhat(const QString&) override {}

private:
    bool FStop;
};

// An A4 PDF of count pages whose page badPage (1-based) is 10000 points square: too large to
// hold, so that its read fails there.
void WriteFailingPdf(const QString& fileName, int count, int badPage) {
    // Ghostscript's pdfwrite device runs a PostScript loop over n = 1..count, giving page badPage
    // a 10000 x 10000 page size and every other page A4 (595 x 842 points), each labelled "Page
    // n".
    QProcess gs;
    gs.start(u"gs"_s,
             {u"-q"_s, u"-dSAFER"_s, u"-dBATCH"_s, u"-dNOPAUSE"_s, u"-sDEVICE=pdfwrite"_s,
              u"-sOutputFile="_s + fileName, u"-c"_s,
              u"/Helvetica findfont 14 scalefont setfont 1 1 %1 { /n exch def "
              u"<< /PageSize n %2 eq { [10000 10000] } { [595 842] } ifelse >> setpagedevice "
              u"72 700 moveto (Page ) show n 3 string cvs show showpage } for"_s.arg(count)
                  .arg(badPage)});
    QVERIFY(gs.waitForFinished(120000));
    QCOMPARE(gs.exitCode(), 0);
}

// The pixels of every page of the document.
QList<QImage> PagesOf(TMyMagic& document) {
    QList<QImage> pages;
    // Each page is drawn to its own QImage, so two documents compare equal only if they have the
    // same number of pages with identical pixels.
    for (int k = 0; k < document.GetPageCount(); ++k) {
        QImage bitmap;
        document.DrawToBitmap(k, bitmap);
        pages << bitmap;
    }
    return pages;
}

} // namespace

// The first group of slots drives a TDocumentSession alone through the runner made in MakeSession;
// the second drives a TMainForm whose desktop fakes answer its dialogs and collect its error
// messages.
class TestFirstPage : public TWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // The session, without any window.
    void firstPagesComeBeforeTheLastAndTheRestFollowInOrder();
    void strokeOnPageOneDuringTheLoadIsAnOrdinaryStep();
    void burnToTheEndAndSaveWaitForEveryPage();
    void waitCancelledLeavesTheLoadGoingOn();
    void sessionEndedDuringTheLoadStopsIt();
    void loadNotEndingWholePutsThePreviousDocumentBack_data();
    void loadNotEndingWholePutsThePreviousDocumentBack();

    // The window.
    void windowPaintsPageOneWhileTheRestLoad();
    void saveDuringTheLoadWritesEveryPage();
    void cancelInTheStatusBarAsksBeforeLosingChanges();
    void failureSaysTheChangesAreLost();

private:
    std::unique_ptr<TDocumentSession> MakeSession();
    void OpenDuringLoad(const QString& fileName);

    // Created before any file is read in initTestCase and released in cleanupTestCase, after every
    // test has run.
    std::unique_ptr<inkveil::TMagickSession> FMagick;
    // The title of each long work the session handed to the runner, in order; the tests compare it
    // with the expected sequence of works.
    QStringList FWhat;
    // When set, every work after the first one recorded reports a stop request at once.
    bool FStopWaits = false;
    // Reference pixels of long.pdf read whole, outside any session, which every incremental load
    // is compared with.
    QList<QImage> FLongPages;
};

void TestFirstPage::initTestCase() {
    TWindowTest::initTestCase();
    FMagick = std::make_unique<inkveil::TMagickSession>();
    fakes::WriteLongPdf(Path(u"long.pdf"_s), LongPages);
    WriteFailingPdf(Path(u"failing.pdf"_s), LongPages, FailingAt);
    fakes::WritePng(Path(u"white.png"_s), 400, 300, Qt::white);
    // A plain TMyMagic reads the whole file in one call, so the reference does not depend on the
    // session's incremental load.
    TMyMagic whole;
    whole.AddFile(Path(u"long.pdf"_s));
    FLongPages = PagesOf(whole);
    QCOMPARE(FLongPages.size(), LongPages);
}

void TestFirstPage::cleanupTestCase() {
    FMagick.reset();
}

std::unique_ptr<TDocumentSession> TestFirstPage::MakeSession() {
    // Cleared for each new session, so FWhat starts with that session's own open and waits run
    // normally unless a test sets FStopWaits.
    FWhat.clear();
    FStopWaits = false;
    // The runner ignores TRunOn and runs each work at once on the calling thread, so a call such
    // as SaveAs returns only after its work is done.
    return std::make_unique<TDocumentSession>(
        [this](const QString& what, TRunOn, const std::function<void(TWork&)>& work) {
            FWhat << what;
            // Only the waits for a load are stopped: the first page of an open is awaited.
            TDirectWork direct(FStopWaits && FWhat.size() > 1);
            work(direct);
        });
}

void TestFirstPage::firstPagesComeBeforeTheLastAndTheRestFollowInOrder() {
    auto session = MakeSession();
    QSignalSpy arrived(session.get(), &TDocumentSession::PagesArrived);
    QSignalSpy ended(session.get(), &TDocumentSession::LoadEnded);
    session->Open(Path(u"long.pdf"_s));
    // Loading() is still true after Open returns, so the remaining pages come in afterwards and
    // are announced by signals.
    QVERIFY2(session->Loading(), "the open returned before the last page was read");
    QCOMPARE(session->LoadingFile(), Path(u"long.pdf"_s));
    const int first = session->Document().GetPageCount();
    QVERIFY(first >= 1 && first < LongPages);
    QCOMPARE(session->Document().GetPageIndex(), 0);
    // LoadArrived counts the pages already in the document, the same number GetPageCount reports
    // at this point.
    QCOMPARE(session->LoadArrived(), first);

    // QSignalSpy::wait runs the event loop for up to 120 s, which lets the queued arrivals and the
    // end of the load be delivered.
    QVERIFY(ended.wait(120000));
    QVERIFY(!session->Loading());
    QVERIFY(arrived.count() >= 1);
    QVERIFY(!session->TakeLoadFailure());
    QCOMPARE(PagesOf(session->Document()), FLongPages);
    QCOMPARE(session->Document().GetPageIndex(), 0);
    // One source, revision and edited flag a page, the pages numbered in order.
    const auto& sources = session->Document().PageSources();
    QCOMPARE(int(sources.size()), LongPages);
    QCOMPARE(int(session->Document().PageRevisions().size()), LongPages);
    for (int k = 0; k < LongPages; ++k) {
        QCOMPARE(sources[std::size_t(k)].page, k);
        QVERIFY(!session->Document().PageEdited(k));
    }
    // Only the open went through the runner; the pages that followed did not add a work of their
    // own.
    QCOMPARE(FWhat, QStringList({u"Отваряне на „long.pdf“"_s}));
}

void TestFirstPage::strokeOnPageOneDuringTheLoadIsAnOrdinaryStep() {
    auto session = MakeSession();
    session->Open(Path(u"long.pdf"_s));
    QVERIFY(session->Loading());
    // With the second argument false the stroke goes on page 0 alone, so it can be made without
    // waiting for the other pages.
    session->BurnStroke(0, false, Red, 20, 2, Across, false);
    QVERIFY2(session->Loading(), "a stroke on one page does not wait");
    QCOMPARE(session->History().Count(), 1);
    QVERIFY(session->History().IsModified());
    QCOMPARE(PixelOf(session->Document(), 0, 500, 300), QColor(255, 0, 0));

    // Undo brings page 1 back to its pixels as opened and clears the modified flag; Redo then puts
    // the stroke back before the load ends.
    session->Undo();
    QCOMPARE(PagesOf(session->Document()).first(), FLongPages.first());
    QVERIFY(!session->History().IsModified());
    session->Redo();

    QSignalSpy ended(session.get(), &TDocumentSession::LoadEnded);
    QVERIFY(ended.wait(120000));
    QCOMPARE(session->Document().GetPageCount(), LongPages);
    QVERIFY2(session->History().IsModified(), "the clean mark is the document as opened");
    QVERIFY(session->Document().PageEdited(0));
    // Undoing after the load gives the whole reference document, so the step recorded on the first
    // pages still applies once every page is there.
    session->Undo();
    QVERIFY(!session->History().IsModified());
    QCOMPARE(PagesOf(session->Document()), FLongPages);
}

void TestFirstPage::burnToTheEndAndSaveWaitForEveryPage() {
    auto session = MakeSession();
    session->Open(Path(u"long.pdf"_s));
    QVERIFY(session->Loading());
    // With the second argument true the stroke covers every page, so the session first waits for
    // the load; that wait shows up as a second work with the open's title.
    session->BurnStroke(0, true, Red, 20, 2, Across, false);
    QVERIFY(!session->Loading());
    QCOMPARE(session->Document().GetPageCount(), LongPages);
    for (int k = 0; k < LongPages; ++k)
        QCOMPARE(PixelOf(session->Document(), k, 500, 300), QColor(255, 0, 0));
    QCOMPARE(FWhat, QStringList({u"Отваряне на „long.pdf“"_s, u"Отваряне на „long.pdf“"_s,
                                 u"Нанасяне на четката върху страниците"_s}));
    session->Undo();
    QCOMPARE(PagesOf(session->Document()), FLongPages);

    // A second open of the same file starts a new load, which SaveAs must wait for before it
    // writes.
    session->Open(Path(u"long.pdf"_s));
    QVERIFY(session->Loading());
    const QString saved = Path(u"saved.pdf"_s);
    session->SaveAs(saved);
    QVERIFY(!session->Loading());
    // After SaveAs every page counts as verified, which confirms the wait covered the whole file.
    QCOMPARE(session->Document().GetVerifiedPages(), LongPages);
    TMyMagic back;
    back.AddFile(saved);
    QCOMPARE(PagesOf(back), FLongPages);
}

void TestFirstPage::waitCancelledLeavesTheLoadGoingOn() {
    auto session = MakeSession();
    session->Open(Path(u"long.pdf"_s));
    // From here on the wait SaveAs starts is the second work, so it is stopped; SaveAs throws
    // TCancelled, writes no file, and the load keeps going.
    FStopWaits = true;
    QVERIFY_THROWS_EXCEPTION(inkveil::TCancelled, session->SaveAs(Path(u"never.pdf"_s)));
    QVERIFY(session->Loading());
    QVERIFY(!QFile::exists(Path(u"never.pdf"_s)));
    QSignalSpy ended(session.get(), &TDocumentSession::LoadEnded);
    QVERIFY(ended.wait(120000));
    QCOMPARE(session->Document().GetPageCount(), LongPages);
}

// The program ending while a file loads (the window destroyed) stops the load at once.
void TestFirstPage::sessionEndedDuringTheLoadStopsIt() {
    auto session = MakeSession();
    session->Open(Path(u"long.pdf"_s));
    QVERIFY(session->Loading());
    QElapsedTimer clock;
    clock.start();
    // Destroying the session has to stop the reading rather than wait for the rest of the file;
    // the 10 s bound tells the two apart.
    session.reset();
    QVERIFY2(clock.elapsed() < 10000, "the loading thread was stopped, not waited for");
    // Nothing the load had queued reaches the session that is gone.
    QTest::qWait(200);
}

// Each way a load can end without the whole file, cancelled or failed, is run with and without a
// stroke made on the new pages.
void TestFirstPage::loadNotEndingWholePutsThePreviousDocumentBack_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("strokeDuringLoad");
    QTest::newRow("cancelled") << u"long.pdf"_s << false;
    QTest::newRow("cancelled after a stroke") << u"long.pdf"_s << true;
    QTest::newRow("failed") << u"failing.pdf"_s << false;
    QTest::newRow("failed after a stroke") << u"failing.pdf"_s << true;
}

void TestFirstPage::loadNotEndingWholePutsThePreviousDocumentBack() {
    QFETCH(QString, file);
    QFETCH(bool, strokeDuringLoad);
    const bool fails = file == u"failing.pdf"_s;
    auto session = MakeSession();
    // Sets up a previous document: white.png, named, with one stroke, so its history holds one
    // modified step that must come back.
    session->Replace(session->ReadFiles({Path(u"white.png"_s)}));
    session->SetFileName(Path(u"white.png"_s));
    session->BurnStroke(0, false, Red, 20, 2, Across, false);
    const QList<QImage> before = PagesOf(session->Document());

    QSignalSpy ended(session.get(), &TDocumentSession::LoadEnded);
    session->Open(Path(file));
    // Naming the new file during the load is undone too: afterwards FileName must again be
    // white.png.
    session->SetFileName(Path(file));
    QVERIFY(session->Loading());
    // The document being loaded starts with an empty history, separate from the one that is
    // restored.
    QVERIFY(!session->History().CanUndo());
    if (strokeDuringLoad)
        session->BurnStroke(0, false, Red, 20, 2, Across, false);
    if (fails) {
        QVERIFY(ended.wait(120000));
        // TakeLoadFailure hands the failure over once; the second call returns an empty pointer.
        const std::exception_ptr failure = session->TakeLoadFailure();
        QVERIFY(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(u"failing.pdf"_s), e.what());
        }
        QVERIFY(!session->TakeLoadFailure());
        // This is true only in the rows where a stroke was made on the loaded pages.
        QCOMPARE(session->LoadFailureLostChanges(), strokeDuringLoad);
    } else {
        // CancelLoad ends the load synchronously: LoadEnded has already been emitted once, with no
        // waiting.
        session->CancelLoad();
        QCOMPARE(ended.count(), 1);
        QVERIFY(!session->TakeLoadFailure());
    }
    QVERIFY(!session->Loading());
    QCOMPARE(PagesOf(session->Document()), before);
    QCOMPARE(session->FileName(), Path(u"white.png"_s));
    // The previous history comes back whole: one step, still modified, and undoing it reaches the
    // clean state of white.png.
    QCOMPARE(session->History().Count(), 1);
    QVERIFY(session->History().IsModified());
    session->Undo();
    QVERIFY(!session->History().IsModified());
}

// ---------------------------------------------------------------------------------------
// The window

// Opens the file through the open command and returns while it still loads.
void TestFirstPage::OpenDuringLoad(const QString& fileName) {
    // The fake open dialog answers with this name when acOpen asks for a file.
    FDesktop.fileDialogs->openAnswers << fileName;
    // Action states are refreshed before the open action is triggered directly.
    FForm->UpdateActions();
    FForm->acOpen->trigger();
    QVERIFY2(FDesktop.errorBox->messages.isEmpty(),
             qPrintable(FDesktop.errorBox->messages.join('\n')));
    // The window's session is still loading, so the open command returned with only the first
    // pages.
    QVERIFY(FForm->FSession->Loading());
}

void TestFirstPage::windowPaintsPageOneWhileTheRestLoad() {
    MakeForm();
    TMainForm& f = *FForm;
    OpenDuringLoad(Path(u"long.pdf"_s));
    QVERIFY(f.sbLoad->isVisible());
    // The status bar label reads "<work title>: <pages so far> от <total>", for example ending in
    // " от 40".
    QVERIFY2(f.lbLoad->text().startsWith(u"Отваряне на „long.pdf“: "_s),
             qPrintable(f.lbLoad->text()));
    QVERIFY(f.lbLoad->text().endsWith(u" от %1"_s.arg(LongPages)));
    QCOMPARE(f.imgView->Bitmap(), FLongPages.first());
    // Until the whole file is there, the title carries no file name and FileName stays empty; both
    // are set when the load ends.
    QCOMPARE(f.windowTitle(), inkveil::ApplicationTitle() + u"[*]"_s);
    QVERIFY2(f.FileName().isEmpty(), "named once it holds the whole file");

    // A stroke on page 1 while the rest load, and its undo.
    f.UpdateActions();
    // Draws a polyline with a pen of 20 from (100, 300) to (900, 300) by mouse; (500, 300) lies on
    // it.
    f.btnSetColor->SetButtonColor(QColor(255, 0, 0));
    Trigger(f.acDrawPolyline);
    f.spPenSize->setValue(20);
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseMove(f.imgView, QPoint(500, 300));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(900, 300));
    QVERIFY2(f.FSession->Loading(), "the stroke was made before the last page was read");
    QCOMPARE(f.History().Count(), 1);
    QCOMPARE(f.imgView->Bitmap().pixelColor(500, 300), QColor(255, 0, 0));
    Trigger(f.acUndo);
    QCOMPARE(f.imgView->Bitmap(), FLongPages.first());
    Trigger(f.acRedo);

    // A page number being typed stays as typed while pages arrive.
    f.edCurPage->setText(u"2"_s);
    const QString count = f.lbPageCount->text();
    QTRY_VERIFY_WITH_TIMEOUT(f.lbPageCount->text() != count, 120000);
    if (f.FSession->Loading())
        QCOMPARE(f.edCurPage->text(), u"2"_s);

    // Page down reaches the pages that have come; the load ends with every page there.
    WaitForLoad();
    QVERIFY(!f.sbLoad->isVisible());
    QCOMPARE(f.windowTitle(), u"long.pdf[*] - "_s + inkveil::ApplicationTitle());
    QCOMPARE(f.FileName(), Path(u"long.pdf"_s));
    QCOMPARE(f.lbPageCount->text(), QString::number(LongPages));
    // Still modified after the load, because the redone stroke is on page 1.
    QVERIFY(f.isWindowModified());
    f.UpdateActions();
    // Page down is enabled since the view is on page 1 of 40.
    QVERIFY(f.acPageDown->isEnabled());
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

void TestFirstPage::saveDuringTheLoadWritesEveryPage() {
    MakeForm();
    TMainForm& f = *FForm;
    OpenDuringLoad(Path(u"long.pdf"_s));
    const QString saved = Path(u"saved-window.pdf"_s);
    FDesktop.fileDialogs->saveAnswers << saved;
    // Save As during the load waits for every page and then writes; the dialog proposes the opened
    // name with "_cor" added, long.pdf becoming long_cor.pdf.
    Trigger(f.acSaveAs);
    QVERIFY(!f.FSession->Loading());
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(FDesktop.fileDialogs->saveProposals, QStringList({Path(u"long_cor.pdf"_s)}));
    QCOMPARE(f.FileName(), saved);
    TMyMagic back;
    back.AddFile(saved);
    QCOMPARE(PagesOf(back), FLongPages);
}

void TestFirstPage::cancelInTheStatusBarAsksBeforeLosingChanges() {
    MakeForm();
    TMainForm& f = *FForm;
    // Opens white.png first, so a cancel has a previous document and title to restore.
    Open(Path(u"white.png"_s));
    const QString title = f.windowTitle();
    OpenDuringLoad(Path(u"long.pdf"_s));
    // The stroke on the loaded pages is what makes the cancel ask before going ahead.
    f.FSession->BurnStroke(0, false, Red, 20, 2, Across, false);
    QStringList asked;
    // The first question is answered no and the second yes; takeFirst consumes one answer per
    // question.
    QList<bool> answers{false, true};
    f.FAskYesNo = [&](const QString& question) {
        asked << question;
        return answers.takeFirst();
    };
    QTest::mouseClick(f.btnCancelLoad, Qt::LeftButton);
    QVERIFY2(f.FSession->Loading(), "Не: the load goes on");
    QTest::mouseClick(f.btnCancelLoad, Qt::LeftButton);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.first(), u"Отварянето на „long.pdf“ ще бъде прекратено и промените по "
                            u"заредените страници ще бъдат загубени. Да бъде ли прекратено?"_s);
    QVERIFY(!f.FSession->Loading());
    QVERIFY(!f.sbLoad->isVisible());
    QCOMPARE(f.windowTitle(), title);
    QCOMPARE(f.FileName(), Path(u"white.png"_s));
    // White.png is back: one page, 400 x 300 pixels.
    QCOMPARE(f.lbPageCount->text(), u"1"_s);
    QCOMPARE(f.imgView->Bitmap().size(), QSize(400, 300));
    QVERIFY(FDesktop.errorBox->messages.isEmpty());

    // Nothing changed on the pages loaded: no question.
    OpenDuringLoad(Path(u"long.pdf"_s));
    QTest::mouseClick(f.btnCancelLoad, Qt::LeftButton);
    QCOMPARE(asked.size(), 2);
    QVERIFY(!f.FSession->Loading());
    QCOMPARE(f.GetMagick()->GetPageCount(), 1);
}

void TestFirstPage::failureSaysTheChangesAreLost() {
    MakeForm();
    TMainForm& f = *FForm;
    Open(Path(u"white.png"_s));
    const QString title = f.windowTitle();
    // The failing page is the last one, so the stroke on page 1 is made while the read still runs
    // and is lost when it fails.
    OpenDuringLoad(Path(u"failing.pdf"_s));
    f.FSession->BurnStroke(0, false, Red, 20, 2, Across, false);
    WaitForLoad();
    // The failure is reported in a single error box message that names the file and says the
    // changes were lost.
    QCOMPARE(FDesktop.errorBox->messages.size(), 1);
    const QString message = FDesktop.errorBox->messages.first();
    QVERIFY2(message.contains(u"failing.pdf"_s), qPrintable(message));
    QVERIFY2(message.endsWith(u"Промените по заредените страници са загубени."_s),
             qPrintable(message));
    QCOMPARE(f.windowTitle(), title);
    // White.png, with its single 400 x 300 page, is shown again after the failure.
    QCOMPARE(f.GetMagick()->GetPageCount(), 1);
    QCOMPARE(f.imgView->Bitmap().size(), QSize(400, 300));
    QVERIFY(!f.sbLoad->isVisible());
}

// QTEST_MAIN creates the application and runs initTestCase, then the test slots in the order
// declared, then cleanupTestCase.
QTEST_MAIN(TestFirstPage)
#include "tst_firstpage.moc"
