/*
 * Implements the print seam over a QPrinter and a QPainter, and provides the two steps of the
 * Print command. AskPrintJob loads the seam with the page limits and current page, shows the
 * dialog through Execute, and turns the confirmed range into 0-based first and last pages.
 * PrintPages then runs BeginDoc, one drawImage per page per copy with NewPage between sheets, and
 * EndDoc; any exception aborts the job through Abort and is rethrown. The confirmed copy count is
 * kept in FCopies, and the device's own count is held at one, so the program draws every copy
 * itself.
 */
#include "printing.h"

#include <QFile>
#include <QImage>
#include <QPrintDialog>
#include <cmath>
#include <string>

#include "errors.h"
#include "filenames.h"
#include "magic.h"
#include "constants.h"
#include "progress.h"

using inkveil::TPrintRange;

namespace {

// The two enums map one to one; the trailing return covers only values outside the enumeration.
QAbstractPrintDialog::PrintRange ToQt(TPrintRange range) {
    switch (range) {
    case TPrintRange::prAllPages:
        return QAbstractPrintDialog::AllPages;
    case TPrintRange::prSelection:
        return QAbstractPrintDialog::Selection;
    case TPrintRange::prPageNums:
        return QAbstractPrintDialog::PageRange;
    case TPrintRange::prCurrentPage:
        return QAbstractPrintDialog::CurrentPage;
    }
    return QAbstractPrintDialog::AllPages;
}

TPrintRange FromQt(QAbstractPrintDialog::PrintRange range) {
    switch (range) {
    case QAbstractPrintDialog::AllPages:
        return TPrintRange::prAllPages;
    case QAbstractPrintDialog::Selection:
        return TPrintRange::prSelection;
    case QAbstractPrintDialog::PageRange:
        return TPrintRange::prPageNums;
    case QAbstractPrintDialog::CurrentPage:
        return TPrintRange::prCurrentPage;
    }
    return TPrintRange::prAllPages;
}

// Cuts toward zero, as the sizes derived from the paper scale are.
int Trunc(double value) {
    // Example: 2479.9 becomes 2479, and -0.5 becomes 0.
    return static_cast<int>(std::trunc(value));
}

} // namespace

// HighResolution makes the printer use its device resolution, so page sizes and drawing are in
// device pixels.
TQtPrintSeam::TQtPrintSeam() : FPrinter(QPrinter::HighResolution) {}

TQtPrintSeam::~TQtPrintSeam() {
    // Destroying the seam in the middle of a job gives the job up, as Abort does.
    Abort();
}

void TQtPrintSeam::SetTitle(const QString& title) {
    FTitle = title;
}
void TQtPrintSeam::SetMinPage(int page) {
    FMinPage = page;
}
void TQtPrintSeam::SetMaxPage(int page) {
    FMaxPage = page;
}
void TQtPrintSeam::SetFromPage(int page) {
    FFromPage = page;
}
void TQtPrintSeam::SetToPage(int page) {
    FToPage = page;
}

bool TQtPrintSeam::Execute(QWidget* parent) {
#ifdef Q_OS_WIN
    // With no printer installed there is nothing to confirm.
    if (!HasDevice())
        return false;
#endif
    // The range and copy count confirmed last time are pushed into the printer before the dialog
    // opens, so it shows them again. The cast relies on QPrinter's and the dialog's range enums
    // having matching values.
    FPrinter.setPrintRange(static_cast<QPrinter::PrintRange>(ToQt(FRange)));
    FPrinter.setCopyCount(FCopies);
    QPrintDialog dialog(&FPrinter, parent);
    dialog.setWindowTitle(FTitle);
    QAbstractPrintDialog::PrintDialogOptions options =
        QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintShowPageSize;
#ifndef Q_OS_WIN
    // Outside Windows a desktop often has no printer queue at all: printing to a PDF file
    // is then the only way to print.
    options |= QAbstractPrintDialog::PrintToFile;
#endif
    dialog.setOptions(options);
    dialog.setMinMax(FMinPage, FMaxPage);
    dialog.setFromTo(FFromPage, FToPage);
    dialog.setPrintRange(ToQt(FRange));
    // Accepting the dialog is not enough. With neither a printer name nor an output file there is
    // nothing to print to, and the call returns false without storing the choice.
    const bool confirmed = dialog.exec() == QDialog::Accepted && HasDevice();
    if (confirmed)
        Confirm(FromQt(dialog.printRange()), dialog.fromPage(), dialog.toPage(),
                FPrinter.copyCount());
    // Reset on both outcomes, so the device never multiplies sheets itself.
    FPrinter.setCopyCount(1);
    return confirmed;
}

bool TQtPrintSeam::HasDevice() const {
    // Either is enough: a queue with no file, or a file with no queue name.
    return !FPrinter.printerName().isEmpty() || !FPrinter.outputFileName().isEmpty();
}

void TQtPrintSeam::Confirm(TPrintRange range, int fromPage, int toPage, int copies) {
    FRange = range;
    FFromPage = fromPage;
    FToPage = toPage;
    // A count below one is stored as one, so PrintPages draws at least one copy of each page.
    FCopies = copies < 1 ? 1 : copies;
    FPrinter.setCopyCount(1);
}

TPrintRange TQtPrintSeam::PrintRange() const {
    return FRange;
}
int TQtPrintSeam::FromPage() const {
    return FFromPage;
}
int TQtPrintSeam::ToPage() const {
    return FToPage;
}
int TQtPrintSeam::Copies() const {
    return FCopies;
}

void TQtPrintSeam::SetJobTitle(const QString& title) {
    FJobTitle = title;
}

void TQtPrintSeam::BeginDoc() {
    // The printer's document name becomes the title of a file printed into; there it
    // would tell whoever gets the file what the source was called. A print queue lists
    // the job under the document's name.
    FPrinter.setDocName(
        FPrinter.outputFileName().isEmpty() ? FJobTitle : inkveil::ApplicationTitle());
    FPrinter.setCopyCount(1);
    // Beginning the painter on the printer starts the job and opens the first sheet. On failure
    // Fail throws, and no job is open.
    if (!FPainter.begin(&FPrinter))
        Fail("could not start the print job");
}

void TQtPrintSeam::NewPage() {
    if (!FPrinter.newPage())
        Fail("could not start a new sheet");
}

void TQtPrintSeam::EndDoc() {
    if (!FPainter.end())
        Fail("could not finish the print job");
}

void TQtPrintSeam::Abort() {
    // No painter is active before BeginDoc or after a successful EndDoc, so calling Abort then, or
    // a second time, does nothing.
    if (!FPainter.isActive())
        return;
    // The printer is asked to abort before the painter ends, since ending it alone would finish
    // the job normally.
    const bool cancelled = FPrinter.abort();
    FPainter.end();
    // A printer that cannot cancel gets the sheets drawn so far; a file would be left
    // holding part of the document, so it is removed.
    if (!cancelled && !FPrinter.outputFileName().isEmpty())
        QFile::remove(FPrinter.outputFileName());
}

QPainter& TQtPrintSeam::Canvas() {
    return FPainter;
}
int TQtPrintSeam::PageWidth() const {
    return FPrinter.width();
}
int TQtPrintSeam::PageHeight() const {
    return FPrinter.height();
}

QPrinter& TQtPrintSeam::Printer() {
    return FPrinter;
}

void TQtPrintSeam::Fail(const char* what) const {
    const QString device =
        FPrinter.outputFileName().isEmpty() ? FPrinter.printerName() : FPrinter.outputFileName();
    // Example: a failure on a queue named "Office" reads: The printer "Office" could not start a
    // new sheet.
    inkveil::RaiseError("The printer \"" + device.toStdString() + "\" " + what + ".");
}

std::optional<TPrintJob> AskPrintJob(const inkveil::TMyMagic& doc, inkveil::TPrintSeam& seam,
                                     QWidget* parent, const QString& fileName) {
    // Nothing to print; the command is disabled then, and a 0 x 0 page has no scale.
    if (doc.GetPageCount() < 1)
        return std::nullopt;

    const QString name = inkveil::ExtractFileName(fileName);
    seam.SetTitle(QStringLiteral("Отпечатване на документ ") + name);
    seam.SetMinPage(1);
    seam.SetMaxPage(doc.GetPageCount());
    // The from/to fields start at the current page in 1-based numbers: a current index of 2 shows
    // 3 to 3.
    seam.SetFromPage(doc.GetPageIndex() + 1);
    seam.SetToPage(doc.GetPageIndex() + 1);
    if (!seam.Execute(parent))
        return std::nullopt;

    // Selection and current page both print only the current page. The job starts as that page,
    // and only the other two range kinds overwrite it.
    TPrintJob job{doc.GetPageIndex(), doc.GetPageIndex(), name};
    switch (seam.PrintRange()) {
    case TPrintRange::prAllPages:
        job.first = 0;
        job.last = doc.GetPageCount() - 1;
        break;
    case TPrintRange::prPageNums:
        // The dialog's 1-based numbers become 0-based: pages 2 to 5 become indexes 1 to 4.
        job.first = seam.FromPage() - 1;
        job.last = seam.ToPage() - 1;
        break;
    case TPrintRange::prSelection:
    case TPrintRange::prCurrentPage:
        break;
    }
    return job;
}

void PrintPages(const inkveil::TMyMagic& doc, inkveil::TPrintSeam& seam, const TPrintJob& job,
                inkveil::TProgress* progress) {
    // One bitmap is reused for every page.
    QImage bitmap;
    try {
        seam.SetJobTitle(job.name);
        seam.BeginDoc();
        const int copies = seam.Copies();
        // total counts sheets: 3 pages times 2 copies gives 6, and progress reports the printed
        // sheets against it.
        const int total = (job.last - job.first + 1) * copies;
        int printed = 0;
        for (int i = job.first; i <= job.last; ++i) {
            // Checked before each page is rendered.
            inkveil::CheckStop(progress);
            doc.DrawToBitmap(i, bitmap);
            const double kh = double(seam.PageHeight()) / bitmap.height();
            const double kw = double(seam.PageWidth()) / bitmap.width();
            // The smaller factor fits the whole page in the printable area. Example: a 1000 x 2000
            // bitmap on a 5000 x 6000 area gives kw 5 and kh 3, so k is 3 and the target is 2999 x
            // 5999.
            const double k = kw < kh ? kw : kh;
            // The page fills the rectangle from (0, 0) up to, not including, the
            // truncated scaled size less one.
            const QRect target(0, 0, Trunc(bitmap.width() * k) - 1, Trunc(bitmap.height() * k) - 1);
            for (int copy = 0; copy < copies; ++copy) {
                // The first copy was covered by the check before rendering; each later copy checks
                // again before its sheet is drawn.
                if (copy > 0)
                    inkveil::CheckStop(progress);
                seam.Canvas().drawImage(target, bitmap);
                ++printed;
                if (progress)
                    progress->Report(printed, total);
                // No new sheet after the last one; EndDoc closes it. Opening one would leave an
                // empty trailing page.
                if (printed < total)
                    seam.NewPage();
            }
        }
        seam.EndDoc();
    } catch (...) {
        // Abort runs before rethrowing, so a cancel or a failure leaves no job open. The
        // exception, TCancelled included, goes on to the caller.
        seam.Abort();
        throw;
    }
}
