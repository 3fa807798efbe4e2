// Taking the document out: Save As, clipboard copy, and the commands that hand over to the
// print run, the About box and the online manual.

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include "identity.h"
#include "mainform.h"
#include "mainform_fakes.h"
#include "pageview.h"
#include "printing.h"
#include "savename.h"
#include "verify.h"
#include "windowtest.h"

using inkveil::TMainForm;
using namespace Qt::Literals::StringLiterals;

namespace {

// A print dialog that is always cancelled; it records how it was prepared.
class TCancelledPrint : public inkveil::TPrintSeam {
public:
    // Each setter that matters here stores its value (the title here, the last page below) so
    // printHandsOverDocument can check how the window prepared the dialog before showing it.
    void SetTitle(const QString& value) override { title = value; }
    void SetMinPage(int) override {}
    void SetMaxPage(int page) override { maxPage = page; }
    void SetFromPage(int) override {}
    void SetToPage(int) override {}
    // Counts every showing and answers false, as a user who cancels; the test expects exactly one
    // showing.
    bool Execute(QWidget*) override {
        ++shown;
        return false;
    }
    inkveil::TPrintRange PrintRange() const override { return inkveil::TPrintRange::prAllPages; }
    int FromPage() const override { return 1; }
    int ToPage() const override { return 1; }
    int Copies() const override { return 1; }
    void SetJobTitle(const QString&) override {}
    // A cancelled dialog must lead to no job, so reaching BeginDoc records a failure for the
    // running test.
    void BeginDoc() override { QFAIL("no job may start"); }
    void NewPage() override {}
    void EndDoc() override {}
    void Abort() override {}
    // The painter is never begun on any device; it is only handed out once a job has begun, and
    // BeginDoc already fails the test.
    QPainter& Canvas() override { return painter; }
    int PageWidth() const override { return 100; }
    int PageHeight() const override { return 100; }

    QString title;
    int maxPage = 0;
    int shown = 0;
    QPainter painter;
};

// An unreadable or missing file gives an empty array, so it compares unequal to "precious" and
// does not start with "%PDF".
QByteArray Contents(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestOutput : public TWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();

    void proposal_data();
    void proposal();
    void saveAsWritesAndRenames();
    void saveAsTwiceDoublesSuffix();
    void saveAsCancelled();
    void saveAsUnnamedDocument();
    void saveAsFailedWrite_data();
    void saveAsFailedWrite();

    void copyAtZoom_data();
    void copyAtZoom();
    void copyCarriesPreview();

    void printHandsOverDocument();
    void aboutAndHelp();

private:
    // The window with the file of the test folder open; none when file is empty.
    void MakeForm(const QString& file);
};

void TestOutput::initTestCase() {
    TWindowTest::initTestCase();
    fakes::WritePdf(Path(u"scan.pdf"_s),
                    {fakes::PageColour(0), fakes::PageColour(1), fakes::PageColour(2)},
                    QSizeF(2, 1));
    fakes::WritePng(Path(u"a4.png"_s), 1241, 1754, Qt::white);
}

// The update pass runs after any open, so each command's enabled state fits the document before a
// test triggers it.
void TestOutput::MakeForm(const QString& file) {
    TWindowTest::MakeForm();
    if (!file.isEmpty())
        Open(Path(file));
    FForm->UpdateActions();
}

// ---------------------------------------------------------------------------------------
// Save As

void TestOutput::proposal_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("proposed");

    // The suffix goes before the last dot of the file name alone: "report.pdf.pdf" becomes
    // "report.pdf" + "_cor" + ".pdf". A dot in a folder name is not taken as an extension, and
    // "/tmp/.pdf" still gets "_cor" before its dot.
    QTest::newRow("pdf") << u"C:\\docs\\scan.pdf"_s << u"C:\\docs\\scan_cor.pdf"_s;
    QTest::newRow("capitals kept") << u"C:\\docs\\SCAN.PDF"_s << u"C:\\docs\\SCAN_cor.PDF"_s;
    QTest::newRow("suffix again") << u"C:\\docs\\scan_cor.pdf"_s << u"C:\\docs\\scan_cor_cor.pdf"_s;
    QTest::newRow("last dot only")
        << u"C:\\docs\\report.pdf.pdf"_s << u"C:\\docs\\report.pdf_cor.pdf"_s;
    QTest::newRow("dot in folder only") << u"C:\\my.docs\\scan"_s << u"C:\\my.docs\\scan_cor"_s;
    QTest::newRow("dot in folder and name")
        << u"C:\\my.docs\\scan.png"_s << u"C:\\my.docs\\scan_cor.png"_s;
    QTest::newRow("forward slashes") << u"/home/a.b/scan"_s << u"/home/a.b/scan_cor"_s;
    QTest::newRow("relative") << u"scan.pdf"_s << u"scan_cor.pdf"_s;
    QTest::newRow("drive only") << u"C:scan.pdf"_s << u"C:scan_cor.pdf"_s;
    QTest::newRow("dot file") << u"/tmp/.pdf"_s << u"/tmp/_cor.pdf"_s;
    QTest::newRow("trailing dot") << u"/tmp/scan."_s << u"/tmp/scan_cor."_s;
}

// The proposal is checked on the function alone, with no window.
void TestOutput::proposal() {
    QFETCH(QString, name);
    QFETCH(QString, proposed);
    QCOMPARE(inkveil::ProposeSaveName(name), proposed);
}

void TestOutput::saveAsWritesAndRenames() {
    MakeForm(u"scan.pdf"_s);
    TMainForm& f = *FForm;
    // The page is moved off the first one so the check after the save shows the save keeps the
    // current page.
    f.GetMagick()->SetPageIndex(1);
    const QString target = Path(u"out.pdf"_s);
    FDesktop.fileDialogs->saveAnswers << target;
    Trigger(f.acSaveAs);
    QVERIFY2(FDesktop.errorBox->messages.isEmpty(),
             qPrintable(FDesktop.errorBox->messages.join(u'\n')));
    // The dialog is offered a name made from the opened file, not from the target typed
    // afterwards.
    QCOMPARE(FDesktop.fileDialogs->saveProposals, QStringList{Path(u"scan_cor.pdf"_s)});
    QCOMPARE(f.FileName(), target);
    QCOMPARE(f.windowTitle(), u"out.pdf[*] - Inkveil"_s);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
    QVERIFY(Contents(target).startsWith("%PDF"));

    // The window says the file was checked, over the page area and out of the way of the
    // mouse, then the note goes by itself.
    QVERIFY(f.lbNotice->isVisible());
    QCOMPARE(f.lbNotice->text(), u"Проверено: 3 страници, само изображения"_s);
    QVERIFY(f.ScrollBox1->viewport()->geometry().contains(f.lbNotice->geometry()));
    QVERIFY(f.lbNotice->testAttribute(Qt::WA_TransparentForMouseEvents));
    {
        // Light text on a dark ground, readable over any page.
        const QImage shot = f.lbNotice->grab().toImage();
        // With a dark ground and light text, over half of the pixels must be darker than grey 80
        // and more than 100 lighter than 200; a 200 by 20 label, for instance, needs over 2000
        // dark pixels.
        int light = 0, dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const int grey = qGray(shot.pixel(x, y));
                light += grey > 200;
                dark += grey < 80;
            }
        QVERIFY2(light > 100 && dark > shot.width() * shot.height() / 2,
                 qPrintable(u"%1 light, %2 dark"_s.arg(light).arg(dark)));
    }
    // The note must hide without any input, within 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!f.lbNotice->isVisible(), 30000);

    // What was written reads back as the same three pages.
    inkveil::TMyMagic copy;
    // A separate reader, sharing nothing with the window, opens the written file.
    copy.AddFile(target);
    QCOMPARE(copy.GetPageCount(), 3);
    QImage page;
    copy.SetPageIndex(2);
    copy.DrawToBitmap(page);
    // 300 by 150 keeps the 2 by 1 proportions the source pages were written with; the red channel
    // may differ by up to 3 from the colour written.
    QCOMPARE(page.size(), QSize(300, 150));
    const QColor c = page.pixelColor(150, 75);
    QVERIFY(qAbs(c.red() - fakes::PageColour(2).red()) <= 3);
}

// The second proposal is built from the name of the first save, so the suffix is added twice.
void TestOutput::saveAsTwiceDoublesSuffix() {
    MakeForm(u"scan.pdf"_s);
    TMainForm& f = *FForm;
    FDesktop.fileDialogs->saveAnswers << Path(u"scan_cor.pdf"_s) << Path(u"scan_cor_cor.pdf"_s);
    Trigger(f.acSaveAs);
    Trigger(f.acSaveAs);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(FDesktop.fileDialogs->saveProposals,
             QStringList({Path(u"scan_cor.pdf"_s), Path(u"scan_cor_cor.pdf"_s)}));
    QCOMPARE(f.windowTitle(), u"scan_cor_cor.pdf[*] - Inkveil"_s);
}

void TestOutput::saveAsCancelled() {
    MakeForm(u"scan.pdf"_s);
    TMainForm& f = *FForm;
    Trigger(f.acSaveAs); // no answer: cancel
    // Even when cancelled, the dialog was shown once with its proposal.
    QCOMPARE(FDesktop.fileDialogs->saveProposals.size(), 1);
    QCOMPARE(f.FileName(), Path(u"scan.pdf"_s));
    QCOMPARE(f.windowTitle(), u"scan.pdf[*] - Inkveil"_s);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

void TestOutput::saveAsUnnamedDocument() {
    // An empty name opens nothing, so the document has no file name and its pages come only from
    // the add command.
    MakeForm(QString());
    TMainForm& f = *FForm;
    FDesktop.fileDialogs->openAnswers << Path(u"scan.pdf"_s);
    Trigger(f.acAdd);
    FDesktop.fileDialogs->saveAnswers << Path(u"named.png"_s);
    Trigger(f.acSaveAs);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    // The dialog keeps the name it had: nothing is preset.
    QCOMPARE(FDesktop.fileDialogs->saveProposals, QStringList{QString()});
    // Three pages go to numbered files; the document is named after the first one
    // written, not after the name typed, which names no file.
    QCOMPARE(f.FileName(), Path(u"named-0.png"_s));
    QCOMPARE(f.windowTitle(), u"named-0.png[*] - Inkveil"_s);
    QVERIFY(QFileInfo(f.FileName()).isFile());
    QVERIFY(!QFileInfo::exists(Path(u"named.png"_s)));
}

void TestOutput::saveAsFailedWrite_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("exists");

    // Rows marked true get a file holding "precious" before the save, to show a failed save leaves
    // it byte for byte.
    QTest::newRow("missing folder") << u"no/such/folder/x.pdf"_s << false;
    QTest::newRow("unwritable kind, file there") << u"keep.xyz"_s << true;
    QTest::newRow("folder in the way") << u"folder.pdf"_s << false;
    QTest::newRow("file fails its check, file there") << u"checked.pdf"_s << true;
}

void TestOutput::saveAsFailedWrite() {
    QFETCH(QString, target);
    QFETCH(bool, exists);
    const QString path = Path(target);
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    // The row's target is made a folder inside the test folder, so the write meets a directory.
    if (target == u"folder.pdf"_s)
        QVERIFY(QDir(FDir.path()).mkpath(target));
    MakeForm(u"scan.pdf"_s);
    TMainForm& f = *FForm;
    if (target == u"checked.pdf"_s) {
        // The check wraps the usual verification and adds a finding to every result, so each save
        // fails its check and the message must say nothing was kept.
        f.GetMagick()->SetOutputCheck([](const QByteArray& bytes, const QString& name) {
            inkveil::TVerification result = inkveil::VerifyBytes(bytes, name);
            result.findings << u"page 2: text"_s;
            return result;
        });
    }
    FDesktop.fileDialogs->saveAnswers << path;
    Trigger(f.acSaveAs);
    QCOMPARE(FDesktop.errorBox->messages.size(), 1);
    QVERIFY2(FDesktop.errorBox->messages[0].startsWith(u"An error ocurred. Description: "_s),
             qPrintable(FDesktop.errorBox->messages[0]));
    if (target == u"checked.pdf"_s)
        QVERIFY2(FDesktop.errorBox->messages[0].contains(u"nothing was kept: page 2: text"_s),
                 qPrintable(FDesktop.errorBox->messages[0]));
    // A failed save shows no checked notice and keeps the name, title and page count of the open
    // document.
    QVERIFY(!f.lbNotice->isVisible());
    QCOMPARE(f.FileName(), Path(u"scan.pdf"_s));
    QCOMPARE(f.windowTitle(), u"scan.pdf[*] - Inkveil"_s);
    QCOMPARE(f.GetMagick()->GetPageCount(), 3);
    // A folder in the way also passes the second branch, since isFile is false for a directory.
    if (exists)
        QCOMPARE(Contents(path), QByteArray("precious"));
    else
        QVERIFY(!QFileInfo(path).isFile());
}

// ---------------------------------------------------------------------------------------
// Copy

void TestOutput::copyAtZoom_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("size");

    // A page of 1241 x 1754 pixels, sizes truncated.
    QTest::newRow("25%") << 0 << QSize(310, 438);
    // Index 0 is 25%: 1241 × 0.25 = 310.25 and 1754 × 0.25 = 438.5, truncated to 310 by 438; at
    // 75% 930.75 and 1315.5 give 930 by 1315.
    QTest::newRow("75%") << 2 << QSize(930, 1315);
    QTest::newRow("100%") << 3 << QSize(1241, 1754);
    QTest::newRow("200%") << 7 << QSize(2482, 3508);
}

void TestOutput::copyAtZoom() {
    QFETCH(int, zoom);
    QFETCH(QSize, size);
    MakeForm(u"a4.png"_s);
    TMainForm& f = *FForm;
    f.cbScale->setCurrentIndex(zoom);
    Trigger(f.acCopy);
    // Exactly one image goes to the clipboard for one copy.
    QCOMPARE(FDesktop.clipboard->assignments, 1);
    QCOMPARE(FDesktop.clipboard->image.size(), size);
    QCOMPARE(FDesktop.clipboard->image.pixelColor(size.width() / 2, size.height() / 2),
             QColor(Qt::white));
}

void TestOutput::copyCarriesPreview() {
    MakeForm(u"scan.pdf"_s);
    TMainForm& f = *FForm;
    // The view's bitmap is at page scale, 300 by 150, and the copy at 200% doubles it: the red
    // square at x 100 to 119, y 40 to 59 lands on x 200 to 239, y 80 to 119, which holds the pixel
    // checked at (220, 100).
    f.cbScale->setCurrentIndex(7); // 200%
    QImage& bitmap = f.imgView->Bitmap();
    for (int y = 40; y < 60; ++y)
        for (int x = 100; x < 120; ++x)
            bitmap.setPixelColor(x, y, Qt::red); // as the brush preview draws
    Trigger(f.acCopy);
    const QImage& copied = FDesktop.clipboard->image;
    QCOMPARE(copied.size(), QSize(600, 300));
    QCOMPARE(copied.pixelColor(220, 100), QColor(Qt::red));
    const QColor page = copied.pixelColor(20, 20);
    QVERIFY(qAbs(page.red() - fakes::PageColour(0).red()) <= 3);
    // The page itself never saw the preview.
    QImage rendered;
    f.GetMagick()->DrawToBitmap(rendered);
    // Pixel (110, 50) lies inside the painted square in page coordinates, so red there would mean
    // the preview reached the page.
    QVERIFY(rendered.pixelColor(110, 50) != QColor(Qt::red));
}

// ---------------------------------------------------------------------------------------
// Hand-overs

void TestOutput::printHandsOverDocument() {
    // The print seam is swapped in a copy of the desktop seams before the window is built, since
    // the window takes its seams when constructed.
    auto print = std::make_shared<TCancelledPrint>();
    inkveil::TDesktop desktop = FDesktop.Seams();
    desktop.print = print;
    FForm = std::make_unique<TMainForm>(desktop);
    FDesktop.fileDialogs->openAnswers << Path(u"scan.pdf"_s);
    Trigger(FForm->acOpen);
    FForm->UpdateActions();
    Trigger(FForm->acPrint);
    QCOMPARE(print->shown, 1);
    QCOMPARE(print->title, u"Отпечатване на документ scan.pdf"_s);
    // The last page offered equals the three pages of the opened file.
    QCOMPARE(print->maxPage, 3);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

void TestOutput::aboutAndHelp() {
    MakeForm(QString());
    TMainForm& f = *FForm;
    QDialog about;
    f.SetAboutBox(&about);
    bool shownModally = false;
    // The zero timer fires inside the about box's own event loop; it records whether the box is
    // shown modally and rejects it so the command returns.
    QTimer::singleShot(0, &about, [&] {
        shownModally = about.isVisible() && about.isModal();
        about.reject();
    });
    Trigger(f.acAbout);
    QVERIFY(shownModally);
    QVERIFY(!about.isVisible());

    Trigger(f.acHelpOnline);
    // The shell fake records each address asked for, so a failed attempt still counts, as the
    // count of two below shows.
    QCOMPARE(FDesktop.shell->opened, QList<QUrl>{QUrl(inkveil::ManualAddress())});
    QVERIFY(inkveil::ManualAddress().endsWith(u"/home/usermanual"_s));
    QVERIFY(FDesktop.prompts->notices.isEmpty());

    // With nothing on the desktop to open it, the user is told, and given the address.
    FDesktop.shell->works = false;
    Trigger(f.acHelpOnline);
    QCOMPARE(FDesktop.shell->opened.size(), 2);
    QCOMPARE(FDesktop.prompts->notices.size(), 1);
    QVERIFY(FDesktop.prompts->notices[0].contains(inkveil::ManualAddress()));
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

QTEST_MAIN(TestOutput)
#include "tst_mainform_output.moc"
