/*
 * Tests the print command, which runs the dialog through AskPrintJob and then PrintPages. It uses
 * two kinds of seam. One is a scripted fake that draws each sheet into a white image and logs the
 * job calls. The other is the Qt printer seam writing a real PDF, which is then checked with the
 * pdfinfo and pdftoppm tools. Documents are built from solid-colour PNG pages, so PageOf tells
 * which page a sheet holds by its colour and Inked gives the drawn extent as the box of non-white
 * pixels. The platform dialog is driven by a zero-delay timer that reads it and then accepts or
 * rejects it.
 */
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <optional>
#include <stdexcept>

#include "magic.h"
#include "printing.h"

using inkveil::TPrintRange;

// Registers the enum with Qt's metatype system so it can be a QTest data column and be read back
// with QFETCH in pageChoice.
Q_DECLARE_METATYPE(TPrintRange)

namespace {

// The whole Print command: the dialog, then the pages when it was confirmed.
void Print(inkveil::TMyMagic& doc, inkveil::TPrintSeam& seam, const QString& fileName) {
    // Pages are drawn only when the dialog yields a job; a cancelled or empty run returns no
    // value, so no job call reaches the seam, which the empty logs in cancelled and
    // emptyDocumentPrintsNothing show.
    if (const std::optional<TPrintJob> job = AskPrintJob(doc, seam, nullptr, fileName))
        PrintPages(doc, seam, *job);
}


// The dialog answers as scripted; sheets are drawn into white images of the printable size.
class TFakePrintSeam : public inkveil::TPrintSeam {
public:
    // The user's answers.
    bool confirm = true;
    TPrintRange range = TPrintRange::prAllPages;
    std::optional<int> from; // unset: the preset value is confirmed unchanged
    std::optional<int> to;
    int copies = 1;
    // The printable size in device units, portrait 100 by 150 unless a test changes it; every new
    // sheet image takes this size.
    QSize area{100, 150};
    int failingNewPage = 0; // throw on this NewPage call (1-based); 0: never

    // What the run did.
    QString title;
    // Each stays -1 until its setter runs, so a setter that was never called shows up as a
    // mismatch.
    int minPage = -1, maxPage = -1, presetFrom = -1, presetTo = -1;
    int executed = 0;
    QString jobTitle;
    // Only the job calls are logged, in order, so tests can compare the exact sequence of
    // SetJobTitle, BeginDoc, NewPage, EndDoc and Abort; the dialog setters are not logged.
    QStringList log;
    // A sheet is appended only when NewPage or EndDoc closes it; a sheet abandoned through Abort
    // is never kept.
    QList<QImage> sheets;

    void SetTitle(const QString& t) override { title = t; }
    void SetMinPage(int page) override { minPage = page; }
    void SetMaxPage(int page) override { maxPage = page; }
    void SetFromPage(int page) override { presetFrom = page; }
    void SetToPage(int page) override { presetTo = page; }
    bool Execute(QWidget*) override {
        ++executed;
        return confirm;
    }
    TPrintRange PrintRange() const override { return range; }
    // With no scripted answer, the dialog reports back whatever the code under test preset, as a
    // user who confirms without editing would.
    int FromPage() const override { return from.value_or(presetFrom); }
    int ToPage() const override { return to.value_or(presetTo); }
    int Copies() const override { return copies; }

    void SetJobTitle(const QString& t) override {
        jobTitle = t;
        log << "SetJobTitle";
    }
    void BeginDoc() override {
        log << "BeginDoc";
        OpenSheet();
    }
    void NewPage() override {
        log << "NewPage";
        // The count rises before the check and keeps rising across runs. With failingNewPage 2,
        // the first NewPage succeeds and the second throws, leaving one finished sheet and one
        // open sheet.
        if (++newPages == failingNewPage)
            throw std::runtime_error("printer gone");
        CloseSheet();
        OpenSheet();
    }
    void EndDoc() override {
        log << "EndDoc";
        CloseSheet();
    }
    void Abort() override {
        log << "Abort";
        // Ends painting on the open sheet without adding it to sheets; the guard avoids ending a
        // painter that is not active.
        if (painter.isActive())
            painter.end();
    }
    // The painter is active on the current sheet only between BeginDoc and EndDoc or Abort.
    QPainter& Canvas() override { return painter; }
    int PageWidth() const override { return area.width(); }
    int PageHeight() const override { return area.height(); }

private:
    void OpenSheet() {
        // A fresh white image for each sheet, so any non-white pixel was drawn by the code under
        // test; Inked and PagesOn rely on this.
        sheet = QImage(area, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        painter.begin(&sheet);
    }
    void CloseSheet() {
        painter.end();
        sheets << sheet;
    }
    QImage sheet;
    QPainter painter;
    int newPages = 0;
};

// The real printer writing a PDF file; the dialog is replaced by a scripted confirmation.
class TPdfPrintSeam : public TQtPrintSeam {
public:
    // Sets the real printer to write an A4 PDF in the given orientation to file, so tests can
    // inspect the result with command-line tools instead of a print queue.
    TPdfPrintSeam(const QString& file, QPageLayout::Orientation orientation) {
        Printer().setOutputFormat(QPrinter::PdfFormat);
        Printer().setOutputFileName(file);
        Printer().setPageSize(QPageSize(QPageSize::A4));
        Printer().setPageOrientation(orientation);
    }
    TPrintRange range = TPrintRange::prAllPages;
    int from = 1, to = 1, copies = 1;
    int failingNewPage = 0; // throw on this NewPage call (1-based); 0: never

    void NewPage() override {
        // Counts across runs like the fake. In pdfPrinterReusableAfterFailure, with failingNewPage
        // 1, the first run throws at call 1 and the second run's calls are 2 and 3, so that run
        // completes.
        if (++newPages == failingNewPage)
            throw std::runtime_error("sheet jammed");
        TQtPrintSeam::NewPage();
    }

    bool Execute(QWidget*) override {
        // As the dialog leaves it: the device holds the requested count.
        Printer().setCopyCount(copies);
        // The copy count passed to Confirm is read back from the device. Afterwards the tests
        // expect the device count to be 1 while Copies() still reports the request, for example 2
        // in pdfSheetsInOrder.
        Confirm(range, from, to, Printer().copyCount());
        return true;
    }

private:
    int newPages = 0;
};

// One colour per page, and any two differ by at least 150 in some channel, so the tolerances of 16
// used with PageOf never match two pages. MakeDocument can colour at most this many pages.
const QList<QColor> kColours = {QColor(200, 0, 0), QColor(0, 150, 0), QColor(0, 0, 200),
                                QColor(200, 200, 0), QColor(0, 200, 200)};

// 1-based number of the page whose colour fills the pixel, 0 for none.
int PageOf(QRgb pixel, int tolerance = 0) {
    // The first match wins. For example, pixel (190, 10, 5) with tolerance 16 lies within 10, 10
    // and 5 of red and returns 1; with tolerance 0 it returns 0.
    for (int i = 0; i < kColours.size(); ++i) {
        const QColor c = kColours[i];
        if (qAbs(qRed(pixel) - c.red()) <= tolerance &&
            qAbs(qGreen(pixel) - c.green()) <= tolerance &&
            qAbs(qBlue(pixel) - c.blue()) <= tolerance)
            return i + 1;
    }
    // Zero covers white paper and blended edge pixels that match no colour.
    return 0;
}

// The pixels that are not white (nearly, with tolerance).
QRect Inked(const QImage& image, int tolerance = 0) {
    // Starts as a null rectangle; uniting it with a one-pixel rectangle gives that pixel, so an
    // all-white image returns a null QRect.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // A pixel counts as ink when any channel is below 255 - tolerance. With tolerance 16,
            // (245, 245, 245) counts as paper while (230, 240, 250) counts as ink.
            if (qRed(p) < 255 - tolerance || qGreen(p) < 255 - tolerance ||
                qBlue(p) < 255 - tolerance)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

QList<int> PagesOn(const QList<QImage>& sheets) {
    QList<int> pages;
    // Reads only the top-left pixel, so it assumes every page is drawn from the sheet's origin,
    // which the scaling tests check; a sheet that is white there reads as 0.
    for (const QImage& sheet : sheets)
        pages << PageOf(sheet.pixel(0, 0));
    return pages;
}

} // namespace

// QTEST_MAIN runs each private slot as a test in declaration order, and a slot with a _data twin
// runs once per row. The fake-seam tests come first, then those that write real PDFs or open the
// platform dialog.
class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void uncollatedCopies();
    void pageChoice_data();
    void pageChoice();
    void scaling_data();
    void scaling();
    void eachPageItsOwnScale();
    void titles_data();
    void titles();
    void cancelled();
    void failureAbandonsJobAndRestoresPage();
    void emptyDocumentPrintsNothing();

    void pdfSheetsInOrder();
    void pdfPlacement_data();
    void pdfPlacement();
    void pdfNamesNoSource();
    void queueJobNamedAfterDocument();
    void pdfUnwritableTarget();
    void pdfPrinterReusableAfterFailure();
    void platformDialog();
    void noPrinter();

private:
    // A document of solid pages, page i (1-based) in kColours[i-1], sized as given.
    std::unique_ptr<inkveil::TMyMagic> MakeDocument(const QList<QSize>& sizes);
    // Holds the PNG pages and PDF outputs of every test. Later tests overwrite files of the same
    // name, and the folder is removed when the test object is destroyed.
    QTemporaryDir FDir;
    // Kept in an optional so the session starts only after the folder is confirmed and ends in
    // cleanupTestCase rather than at destruction.
    std::optional<inkveil::TMagickSession> FMagick;
};

// Runs once before all tests; if the folder cannot be created, the whole run stops here.
void TestPrinting::initTestCase() {
    QVERIFY(FDir.isValid());
    FMagick.emplace();
}

void TestPrinting::cleanupTestCase() {
    FMagick.reset();
}

// Takes at most as many sizes as kColours has colours. It returns null when a PNG cannot be saved,
// and each caller turns that into a failure through QVERIFY(doc).
std::unique_ptr<inkveil::TMyMagic> TestPrinting::MakeDocument(const QList<QSize>& sizes) {
    auto doc = std::make_unique<inkveil::TMyMagic>();
    for (int i = 0; i < sizes.size(); ++i) {
        QImage page(sizes[i], QImage::Format_RGB32);
        page.fill(kColours[i]);
        const QString file = FDir.filePath(QStringLiteral("page%1.png").arg(i + 1));
        if (!page.save(file))
            return nullptr;
        doc->AddFile(file);
    }
    return doc;
}

void TestPrinting::uncollatedCopies() {
    // Three pages of equal size; the document is left on its first page, and the last check shows
    // the run returns to it.
    auto doc = MakeDocument({{30, 45}, {30, 45}, {30, 45}});
    QVERIFY(doc);
    doc->SetPageIndex(0);
    TFakePrintSeam seam;
    seam.range = TPrintRange::prPageNums;
    seam.from = 1;
    seam.to = 3;
    seam.copies = 2;
    Print(*doc, seam, QStringLiteral("/tmp/three.pdf"));

    // Uncollated: each page repeats copies times before the next. Three pages with two copies give
    // six sheets, so the log holds one BeginDoc, five NewPage calls and one EndDoc.
    QCOMPARE(PagesOn(seam.sheets), QList<int>({1, 1, 2, 2, 3, 3}));
    QCOMPARE(seam.log, QStringList({"SetJobTitle", "BeginDoc", "NewPage", "NewPage", "NewPage",
                                    "NewPage", "NewPage", "EndDoc"}));
    QCOMPARE(doc->GetPageIndex(), 0);
}

void TestPrinting::pageChoice_data() {
    QTest::addColumn<TPrintRange>("range");
    QTest::addColumn<int>("from"); // 0: confirmed as preset
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QList<int>>("pages");

    // Rows with from and to at 0 leave the fake's answers unset, so it confirms the preset, which
    // is the shown page 2.
    QTest::newRow("all pages") << TPrintRange::prAllPages << 0 << 0 << 1
                               << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("numbers as preset: current only")
        << TPrintRange::prPageNums << 0 << 0 << 1 << QList<int>{2};
    QTest::newRow("numbers 3-5, page 2 shown")
        << TPrintRange::prPageNums << 3 << 5 << 1 << QList<int>{3, 4, 5};
    QTest::newRow("numbers 4-4, 3 copies")
        << TPrintRange::prPageNums << 4 << 4 << 3 << QList<int>{4, 4, 4};
    // Selection and current page ignore the confirmed range 4-5 and print the shown page once per
    // copy.
    QTest::newRow("selection: current") << TPrintRange::prSelection << 4 << 5 << 1 << QList<int>{2};
    QTest::newRow("current page") << TPrintRange::prCurrentPage << 4 << 5 << 2 << QList<int>{2, 2};
    QTest::newRow("one page, one copy")
        << TPrintRange::prCurrentPage << 0 << 0 << 1 << QList<int>{2};
}

void TestPrinting::pageChoice() {
    QFETCH(TPrintRange, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, copies);
    QFETCH(QList<int>, pages);

    auto doc = MakeDocument({{30, 45}, {30, 45}, {30, 45}, {30, 45}, {30, 45}});
    QVERIFY(doc);
    doc->SetPageIndex(1);
    TFakePrintSeam seam;
    seam.range = range;
    // Zero means "leave unset"; page numbers here are never 0, so the sentinel cannot clash with a
    // real answer.
    if (from)
        seam.from = from;
    if (to)
        seam.to = to;
    seam.copies = copies;
    Print(*doc, seam, QStringLiteral("five.pdf"));

    // The dialog offers pages 1 to 5 and presets the range to the shown page; index 1 is page 2.
    QCOMPARE(seam.minPage, 1);
    QCOMPARE(seam.maxPage, 5);
    QCOMPARE(seam.presetFrom, 2);
    QCOMPARE(seam.presetTo, 2);
    QCOMPARE(PagesOn(seam.sheets), pages);
    QCOMPARE(seam.log.count("BeginDoc"), 1);
    // The first sheet comes with BeginDoc and each further sheet with one NewPage, so n sheets log
    // n - 1 NewPage calls.
    QCOMPARE(seam.log.count("NewPage"), pages.size() - 1);
    QCOMPARE(seam.log.last(), QStringLiteral("EndDoc"));
    QCOMPARE(doc->GetPageIndex(), 1);
}

void TestPrinting::scaling_data() {
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("drawn");

    // k = 100/300: 300k = 100 and 200k = 66.67, each truncated, less one.
    QTest::newRow("landscape on portrait: by width")
        << QSize(300, 200) << QSize(100, 150) << QSize(99, 65);
    // k = min(150/200, 100/300) = 1/3 again, with the sides swapped: 200k = 66.67 and 300k = 100
    // give 65 by 99.
    QTest::newRow("portrait on landscape: by height")
        << QSize(200, 300) << QSize(150, 100) << QSize(65, 99);
    // Both ratios 5.
    QTest::newRow("small page enlarged") << QSize(20, 30) << QSize(100, 150) << QSize(99, 149);
    // k = 150/47: 30k = 95.74 is cut to 95, not rounded to 96.
    QTest::newRow("truncated, not rounded") << QSize(30, 47) << QSize(100, 150) << QSize(94, 149);
}

// The ink box must be exactly the expected size starting at the origin. Its far corner pixel must
// also hold the page colour, which shows the box is the page and not a stray mark.
void TestPrinting::scaling() {
    QFETCH(QSize, page);
    QFETCH(QSize, area);
    QFETCH(QSize, drawn);

    auto doc = MakeDocument({page});
    QVERIFY(doc);
    TFakePrintSeam seam;
    seam.area = area;
    // An empty file name is enough here because only the drawing is checked.
    Print(*doc, seam, QString());

    QCOMPARE(seam.sheets.size(), 1);
    QCOMPARE(Inked(seam.sheets[0]), QRect(QPoint(0, 0), drawn));
    QCOMPARE(PageOf(seam.sheets[0].pixel(drawn.width() - 1, drawn.height() - 1)), 1);
}

// Three shapes on one 100 by 150 area: 300x200 fits by width (k = 1/3), 20x30 by both sides (k =
// 5), and 200x300 by both (k = 1/2, giving 100 by 150). Had the first ratio been reused, page 2
// would ink only a few pixels.
void TestPrinting::eachPageItsOwnScale() {
    auto doc = MakeDocument({{300, 200}, {20, 30}, {200, 300}});
    QVERIFY(doc);
    TFakePrintSeam seam;
    Print(*doc, seam, QStringLiteral("mixed.pdf"));

    QCOMPARE(seam.sheets.size(), 3);
    QCOMPARE(Inked(seam.sheets[0]), QRect(0, 0, 99, 65));
    QCOMPARE(Inked(seam.sheets[1]), QRect(0, 0, 99, 149));
    QCOMPARE(Inked(seam.sheets[2]), QRect(0, 0, 99, 149));
}

void TestPrinting::titles_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");
    QTest::newRow("untitled") << QString() << QString();
    QTest::newRow("unix path") << "/home/ana/docs/report.pdf"
                               << "report.pdf";
    QTest::newRow("windows path") << "C:\\Users\\ana\\scan 1.pdf"
                                  << "scan 1.pdf";
    QTest::newRow("drive only") << "D:letter.pdf"
                                << "letter.pdf";
}

// The rows expect the dialog title to be the fixed prefix plus the base name, and the job title to
// be the base name alone. The name is cut after the last slash, backslash or drive colon, so
// "D:letter.pdf" gives "letter.pdf" and an empty path gives an empty name.
void TestPrinting::titles() {
    QFETCH(QString, fileName);
    QFETCH(QString, name);

    auto doc = MakeDocument({{30, 45}});
    QVERIFY(doc);
    TFakePrintSeam seam;
    Print(*doc, seam, fileName);
    QCOMPARE(seam.title, QStringLiteral("Отпечатване на документ ") + name);
    QCOMPARE(seam.jobTitle, name);
}

void TestPrinting::cancelled() {
    auto doc = MakeDocument({{30, 45}, {30, 45}});
    QVERIFY(doc);
    doc->SetPageIndex(1);
    TFakePrintSeam seam;
    seam.confirm = false;
    Print(*doc, seam, QStringLiteral("two.pdf"));
    // The dialog runs once. Refusing it starts no job at all: no job title, no BeginDoc and no
    // Abort, and page 2 stays shown.
    QCOMPARE(seam.executed, 1);
    QVERIFY(seam.log.isEmpty());
    QCOMPARE(doc->GetPageIndex(), 1);
}

void TestPrinting::failureAbandonsJobAndRestoresPage() {
    auto doc = MakeDocument({{30, 45}, {30, 45}, {30, 45}});
    QVERIFY(doc);
    doc->SetPageIndex(0);
    TFakePrintSeam seam;
    // The second NewPage throws. Sheet 1 is finished and sheet 2 is abandoned through Abort with
    // no EndDoc. The exception leaves Print, yet the page index is back at 0.
    seam.failingNewPage = 2;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             Print(*doc, seam, QStringLiteral("three.pdf")));
    QCOMPARE(seam.log, QStringList({"SetJobTitle", "BeginDoc", "NewPage", "NewPage", "Abort"}));
    QCOMPARE(doc->GetPageIndex(), 0);
}

// A document with no files: the dialog is never even executed.
void TestPrinting::emptyDocumentPrintsNothing() {
    inkveil::TMyMagic doc;
    TFakePrintSeam seam;
    Print(doc, seam, QString());
    QCOMPARE(seam.executed, 0);
    QVERIFY(seam.log.isEmpty());
}

namespace {

// Runs pdfinfo and reads its "Pages:" line. It returns -1 when the tool cannot start, fails, runs
// over a minute or prints no such line.
int PdfPageCount(const QString& file) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    if (!info.waitForFinished(60000) || info.exitCode() != 0)
        return -1;
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The sheet rendered at the resolution given, in dots per inch.
QImage PdfSheet(const QString& file, int sheet, int dpi) {
    // pdftoppm writes to this prefix plus ".png". With -singlefile it adds no page number, so each
    // render of the same file overwrites the last, and equal -f and -l values select one sheet.
    const QString base = file + QStringLiteral(".sheet");
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                  QString::number(sheet), QStringLiteral("-l"), QString::number(sheet),
                  QStringLiteral("-singlefile"), QStringLiteral("-png"), file, base});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return QImage();
    // Converted to RGB32 so pixel values compare like the fake's sheets; a missing output gives a
    // null image.
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

void TestPrinting::pdfSheetsInOrder() {
    auto doc = MakeDocument({{60, 90}, {60, 90}, {60, 90}, {60, 90}});
    QVERIFY(doc);
    // The shown page 4 lies outside the printed range 1-3, so the sheets must follow the dialog's
    // answers, not the shown page.
    doc->SetPageIndex(3);
    const QString file = FDir.filePath(QStringLiteral("sheets.pdf"));
    TPdfPrintSeam seam(file, QPageLayout::Portrait);
    seam.range = TPrintRange::prPageNums;
    seam.from = 1;
    seam.to = 3;
    seam.copies = 2;
    Print(*doc, seam, QStringLiteral("/data/four.pdf"));

    // The device copy count ends at 1 while Copies() keeps 2, and the PDF holds six sheets, so
    // each page is drawn twice rather than repeated by the device.
    QCOMPARE(seam.Printer().copyCount(), 1);
    QCOMPARE(seam.Copies(), 2);
    QCOMPARE(seam.Printer().docName(), QStringLiteral("Inkveil"));
    QCOMPARE(doc->GetPageIndex(), 3);
    QCOMPARE(PdfPageCount(file), 6);
    QList<int> pages;
    for (int sheet = 1; sheet <= 6; ++sheet) {
        // Rendering at 20 dpi keeps each image small. The colour is read at the centre of the ink
        // box with tolerance 16, because the edges blend into the white paper.
        const QImage image = PdfSheet(file, sheet, 20);
        QVERIFY(!image.isNull());
        const QRect inked = Inked(image, 16);
        pages << PageOf(image.pixel(inked.center()), 16);
    }
    QCOMPARE(pages, QList<int>({1, 1, 2, 2, 3, 3}));
}

void TestPrinting::pdfPlacement_data() {
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<bool>("byWidth");
    // byWidth says which side of the printable area the page fills. A landscape page on portrait
    // paper is limited by width and a portrait page on landscape paper by height. The 20x40 page
    // is proportionally taller than A4's area, so it is limited by height.
    QTest::newRow("landscape page, portrait paper")
        << QSize(300, 200) << QPageLayout::Portrait << true;
    QTest::newRow("portrait page, landscape paper")
        << QSize(200, 300) << QPageLayout::Landscape << false;
    QTest::newRow("small portrait page, portrait paper")
        << QSize(20, 40) << QPageLayout::Portrait << false;
}

void TestPrinting::pdfPlacement() {
    QFETCH(QSize, page);
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(bool, byWidth);

    auto doc = MakeDocument({page});
    QVERIFY(doc);
    const QString file = FDir.filePath(QStringLiteral("placement.pdf"));
    TPdfPrintSeam seam(file, orientation);
    Print(*doc, seam, QStringLiteral("placement.pdf"));
    QCOMPARE(PdfPageCount(file), 1);

    // Where the printable area lies on the sheet, at the rendering's resolution.
    const int dpi = 72;
    const QImage sheet = PdfSheet(file, 1, dpi);
    QVERIFY(!sheet.isNull());
    const QPageLayout layout = seam.Printer().pageLayout();
    const QRectF area = layout.paintRect(QPageLayout::Point); // points = pixels at 72 dpi
    // Tolerance 40 treats the light blended fringe as paper, so the box matches the drawn page.
    const QRect inked = Inked(sheet, 40);

    // Two pixels of slack cover rounding of the fitted size and blending at the edges.
    const double tolerance = 2.0;
    QVERIFY2(qAbs(inked.left() - area.left()) <= tolerance, "left edge of the printable area");
    QVERIFY2(qAbs(inked.top() - area.top()) <= tolerance, "top edge of the printable area");
    if (byWidth) {
        QVERIFY(qAbs(inked.width() - area.width()) <= tolerance);
        // The other side follows the page's aspect. For an area of width w and a 300x200 page, the
        // height is w * 200 / 300, two thirds of w.
        QVERIFY(qAbs(inked.height() - area.width() * page.height() / page.width()) <= tolerance);
        // More than 10 pixels short of the far edge, so the page was not stretched to fill both
        // sides.
        QVERIFY(inked.bottom() < area.bottom() - 10);
    } else {
        QVERIFY(qAbs(inked.height() - area.height()) <= tolerance);
        QVERIFY(qAbs(inked.width() - area.height() * page.width() / page.height()) <= tolerance);
        QVERIFY(inked.right() < area.right() - 10);
    }
    QCOMPARE(PageOf(sheet.pixel(inked.center()), 16), 1);
}

namespace {

// What pdfinfo says about the file; with "-meta", its XMP metadata.
QString PdfInfo(const QString& file, const QStringList& options = {}) {
    QProcess info;
    // The file goes last, after any options; the result is an empty string when pdfinfo cannot
    // start, fails or runs over a minute.
    info.start(QStringLiteral("pdfinfo"), options + QStringList{file});
    if (!info.waitForFinished(60000) || info.exitCode() != 0)
        return QString();
    return QString::fromUtf8(info.readAllStandardOutput());
}

} // namespace

// A file printed into is titled with the program's name: nothing in it tells the name of
// the document it came from.
void TestPrinting::pdfNamesNoSource() {
    auto doc = MakeDocument({{30, 45}, {30, 45}});
    QVERIFY(doc);
    const QString file = FDir.filePath(QStringLiteral("neutral.pdf"));
    TPdfPrintSeam seam(file, QPageLayout::Portrait);
    // The source path carries two words that must not appear anywhere in the output.
    Print(*doc, seam, QStringLiteral("/tmp/x/Confidential-patient.pdf"));

    const QString info = PdfInfo(file);
    // pdfinfo must report the title as exactly the program's name on its own line.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("^Title:\\s+Inkveil$"),
                                              QRegularExpression::MultilineOption)),
             qPrintable(info));
    QFile printed(file);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QByteArray bytes = printed.readAll();
    const QString meta = PdfInfo(file, {QStringLiteral("-meta")});
    for (const QString& word : {QStringLiteral("Confidential"), QStringLiteral("patient")}) {
        // Builds the word as two-byte code units in either byte order. The words are ASCII, so
        // each unit is the character's byte beside a zero byte: "C" becomes 00 43 big-endian or 43
        // 00 little-endian.
        const auto utf16 = [&](QSysInfo::Endian order) {
            QByteArray out;
            for (QChar c : word) {
                const char code = char(c.unicode());
                out += order == QSysInfo::BigEndian ? QByteArray{"\0", 1} + code
                                                    : QByteArray(1, code) + QByteArray{"\0", 1};
            }
            return out;
        };
        // The raw bytes are searched as Latin-1 and in both UTF-16 orders; pdfinfo's text and XMP
        // outputs are then searched regardless of case.
        QVERIFY2(!bytes.contains(word.toLatin1()), qPrintable(word));
        QVERIFY2(!bytes.contains(utf16(QSysInfo::BigEndian)), qPrintable(word));
        QVERIFY2(!bytes.contains(utf16(QSysInfo::LittleEndian)), qPrintable(word));
        QVERIFY2(!info.contains(word, Qt::CaseInsensitive), qPrintable(info));
        QVERIFY2(!meta.contains(word, Qt::CaseInsensitive), qPrintable(meta));
    }
}

// Whether the job goes into a file is known only once the dialog is confirmed: the same
// printer names a job for a print queue after the document.
void TestPrinting::queueJobNamedAfterDocument() {
    // Skipped when any printer exists, because clearing the output file below would send a real
    // job to it.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is installed: a test sends no job to it");
    auto doc = MakeDocument({{30, 45}});
    QVERIFY(doc);
    TPdfPrintSeam seam(FDir.filePath(QStringLiteral("first.pdf")), QPageLayout::Portrait);
    Print(*doc, seam, QStringLiteral("/home/ana/report.pdf"));
    // The first run writes into a file, so the document takes the program's name.
    QCOMPARE(seam.Printer().docName(), QStringLiteral("Inkveil"));

    // No printer here to take the job, so it fails to start; its name is set by then.
    seam.Printer().setOutputFileName(QString());
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error,
        Print(*doc, seam, QStringLiteral("/home/ana/report.pdf")));
    // The queue run failed to start, yet it had already named the document after the base name of
    // the path.
    QCOMPARE(seam.Printer().docName(), QStringLiteral("report.pdf"));
}

void TestPrinting::pdfUnwritableTarget() {
    auto doc = MakeDocument({{30, 45}, {30, 45}});
    QVERIFY(doc);
    doc->SetPageIndex(1);
    // The folder does not exist, so the PDF cannot be opened for writing and starting the job
    // throws.
    TPdfPrintSeam seam(FDir.filePath(QStringLiteral("no/such/folder/out.pdf")),
                       QPageLayout::Portrait);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             Print(*doc, seam, QStringLiteral("two.pdf")));
    // The failure unwinds fully: the shown page is unchanged and no painting is left active on the
    // canvas.
    QCOMPARE(doc->GetPageIndex(), 1);
    QVERIFY(!seam.Canvas().isActive());
}

// A run that fails half-way leaves no job open on the printer and no partial file behind,
// and the next run works.
void TestPrinting::pdfPrinterReusableAfterFailure() {
    auto doc = MakeDocument({{30, 45}, {30, 45}, {30, 45}});
    QVERIFY(doc);
    doc->SetPageIndex(2);
    const QString file = FDir.filePath(QStringLiteral("again.pdf"));
    TPdfPrintSeam seam(file, QPageLayout::Portrait);
    // Fails at the first NewPage, after sheet 1 is drawn. The checks below expect no active
    // painter, page index 2 still shown and no partial file.
    seam.failingNewPage = 1;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             Print(*doc, seam, QStringLiteral("three.pdf")));
    QVERIFY(!seam.Canvas().isActive());
    QCOMPARE(doc->GetPageIndex(), 2);
    QVERIFY2(!QFile::exists(file), "no file holding part of the document");

    // Same seam and same failingNewPage, but its counter is now 1, so this run's two NewPage calls
    // are numbers 2 and 3 and never throw; three sheets are written.
    Print(*doc, seam, QStringLiteral("three.pdf"));
    QCOMPARE(PdfPageCount(file), 3);
    QCOMPARE(doc->GetPageIndex(), 2);
}

namespace {

// The platform's dialog and printer, with a confirmed choice that a test can set.
class TDialogSeam : public TQtPrintSeam {
public:
    using TQtPrintSeam::Confirm;
};

// What the platform's print dialog showed when it opened.
struct TShown {
    bool opened = false;
    QString title;
    int minPage = 0, maxPage = 0, from = 0, to = 0, copies = 0;
    bool allPages = false, pageRange = false;
    // These two start true, so a check expecting them off passes only once an opened dialog has
    // reported them.
    bool selectionOffered = true, fileOffered = true;
};

// Runs Execute; when the dialog opens, notes what it shows, sets the copy count and
// confirms (or cancels) it.
std::pair<bool, TShown> RunDialog(TQtPrintSeam& seam, int setCopies, bool confirm) {
    // Presets as the code under test would make them: pages 1 to 9 with page 4 as the range.
    // platformDialog checks the title back verbatim.
    seam.SetTitle(QStringLiteral("Отпечатване на документ a.pdf"));
    seam.SetMinPage(1);
    seam.SetMaxPage(9);
    seam.SetFromPage(4);
    seam.SetToPage(4);
    TShown shown;
    // The zero-delay timer fires inside the modal loop that Execute starts, while the dialog is
    // the active modal widget. Accepting or rejecting it there ends Execute.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown.opened = true;
        shown.title = dialog->windowTitle();
        shown.minPage = dialog->minPage();
        shown.maxPage = dialog->maxPage();
        // The widgets are found by object name. If any is missing, the copy, range and radio
        // fields keep their defaults and no copy count is typed.
        auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
        auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
        auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
        auto* all = dialog->findChild<QRadioButton*>(QStringLiteral("printAll"));
        auto* range = dialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
        if (copies && from && to && all && range) {
            shown.copies = copies->value();
            shown.from = from->value();
            shown.to = to->value();
            shown.allPages = all->isChecked();
            shown.pageRange = range->isChecked();
            // Typed after reading, so shown.copies is the count the dialog opened with.
            copies->setValue(setCopies);
        }
        shown.selectionOffered = dialog->testOption(QAbstractPrintDialog::PrintSelection);
        shown.fileOffered = dialog->testOption(QAbstractPrintDialog::PrintToFile);
        if (confirm)
            dialog->accept();
        else
            dialog->reject();
    });
    // Blocks until the timer callback closes the dialog; the result is what Execute makes of the
    // accept or reject.
    const bool confirmed = seam.Execute(nullptr);
    return {confirmed, shown};
}

} // namespace

// The platform dialog opens with the title and the range preset, and with the range kind
// and copy count of the last confirmed run; the device's own copy count stays at one.
void TestPrinting::platformDialog() {
    TDialogSeam seam;
    const QString file = FDir.filePath(QStringLiteral("dialog.pdf"));
    seam.Printer().setOutputFileName(file);

    // Five copies are typed into a dialog that should open with one copy and all pages, since no
    // run was confirmed before.
    auto [confirmed, shown] = RunDialog(seam, 5, true);
    QVERIFY(shown.opened);
    QCOMPARE(shown.title, QStringLiteral("Отпечатване на документ a.pdf"));
    QCOMPARE(shown.minPage, 1);
    QCOMPARE(shown.maxPage, 9);
    QCOMPARE(shown.from, 4);
    QCOMPARE(shown.to, 4);
    QCOMPARE(shown.copies, 1);
    QVERIFY(shown.allPages);
    QVERIFY(!shown.selectionOffered);
#ifdef Q_OS_WIN
    QVERIFY(!shown.fileOffered);
#else
    QVERIFY(shown.fileOffered); // often the only way to print on such a desktop
#endif
    // Confirmed only when a printer was there to take the job.
    if (confirmed)
        QCOMPARE(seam.Copies(), 5);
    else
        QVERIFY(QPrinterInfo::availablePrinterNames().isEmpty());
    // Whatever was typed, the device's copy count stays 1; the count is kept by the seam.
    QCOMPARE(seam.Printer().copyCount(), 1);

    // Stands for an earlier confirmed run of pages 2 to 3 with three copies; the device again
    // stays at 1.
    seam.Confirm(TPrintRange::prPageNums, 2, 3, 3);
    QCOMPARE(seam.Printer().copyCount(), 1);
    seam.Printer().setOutputFileName(file);
    // The second dialog must open on that range kind and copy count. Seven copies are typed and
    // the dialog is cancelled, so PrintRange and Copies still give the earlier choice.
    std::tie(confirmed, shown) = RunDialog(seam, 7, false);
    QVERIFY(shown.opened);
    QVERIFY(!confirmed);
    QVERIFY(shown.pageRange);
    QCOMPARE(shown.copies, 3);
    QCOMPARE(seam.PrintRange(), TPrintRange::prPageNums);
    QCOMPARE(seam.Copies(), 3);
    QCOMPARE(seam.Printer().copyCount(), 1);
}

// No printer installed and no file chosen. On Windows the dialog is not shown and nothing
// is confirmed; elsewhere it is shown, since a file can still be chosen there.
void TestPrinting::noPrinter() {
    TQtPrintSeam seam;
    seam.Printer().setPrinterName(QString());
    seam.Printer().setOutputFileName(QString());
#ifdef Q_OS_WIN
    // On Windows the callback would accept an opened dialog, yet the result must be unconfirmed
    // and the dialog never shown.
    auto [confirmed, shown] = RunDialog(seam, 2, true);
    QVERIFY(!confirmed);
    QVERIFY(!shown.opened);
#else
    // Elsewhere the dialog is cancelled so nothing is written; it only has to have opened.
    auto [confirmed, shown] = RunDialog(seam, 2, false);
    QVERIFY(!confirmed);
    QVERIFY(shown.opened);
#endif
}

// Creates the application object and runs every slot; the moc include supplies the Q_OBJECT code
// for a class declared in this .cpp file.
QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
