/*
 * Fakes for the window's desktop seams record each call in public fields and answer from queues
 * the test fills beforehand, taking answers from the front; an empty queue gives the cancelling
 * answer. Seams hands these same fake objects to the window, so the test reads back what the
 * window asked. The writers make PDF and PNG inputs of known size and colour and throw
 * std::runtime_error when they cannot, and Pages renders every page of the open document.
 */
#include "mainform_fakes.h"

#include "mainform.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <stdexcept>

namespace fakes {

QString TFileDialogs::ExecuteOpen(QWidget*) {
    ++openCalls;
    // Counted even when the queue is empty, so a test can tell that the dialog was asked and
    // cancelled.
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

QString TFileDialogs::ExecuteSave(QWidget*, const QString& proposed) {
    saveProposals << proposed;
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

QString TFileDialogs::ExecuteOpenList(QWidget*) {
    return listOpenAnswers.isEmpty() ? QString() : listOpenAnswers.takeFirst();
}

QString TFileDialogs::ExecuteSaveList(QWidget*) {
    return listSaveAnswers.isEmpty() ? QString() : listSaveAnswers.takeFirst();
}

QColor TColorDialog::Execute(QWidget*, const QColor& initial) {
    initials << initial;
    return answer;
}

void TClipboard::SetImage(const QImage& value) {
    image = value;
    ++assignments;
}

bool TErrorBox::Show(QWidget*, const QString& message) {
    // The message is kept for the test; the answer is always false.
    messages << message;
    return false;
}

bool TShell::Open(const QUrl& url) {
    opened << url;
    return works;
}

inkveil::TSaveAnswer TPrompts::AskSaveChanges(QWidget*) {
    ++asked;
    return answers.isEmpty() ? inkveil::TSaveAnswer::Cancel : answers.takeFirst();
}

void TPrompts::Inform(QWidget*, const QString& text) {
    notices << text;
}

std::optional<QString> TPasswordPrompt::AskPassword(QWidget*, const QString& fileName,
                                                    bool wrongBefore) {
    fileNames << fileName;
    saidWrong << wrongBefore;
    return answers.isEmpty() ? std::nullopt : answers.takeFirst();
}

// Only the shared pointers are copied, so the window and this struct point at the same fake
// objects.
inkveil::TDesktop TDesktop::Seams() const {
    inkveil::TDesktop desktop;
    desktop.fileDialogs = fileDialogs;
    desktop.colorDialog = colorDialog;
    desktop.clipboard = clipboard;
    desktop.errorBox = errorBox;
    desktop.shell = shell;
    desktop.prompts = prompts;
    desktop.passwords = passwords;
    return desktop;
}

void WritePdf(const QString& fileName, const QList<QColor>& pageColours, QSizeF inches) {
    QPdfWriter writer(fileName);
    // At 72 dots per inch the painter's units are points, so a page of 2 x 1 inches is a 144 x 72
    // rectangle.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(inches, QPageSize::Inch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("cannot write " + fileName.toStdString());
    for (qsizetype i = 0; i < pageColours.size(); ++i) {
        if (i > 0)
            writer.newPage();
        const QRectF page(QPointF(0, 0), inches * 72);
        // Filled 2 points past every edge so that no pixel along an edge stays unpainted.
        painter.fillRect(page.adjusted(-2, -2, 2, 2), pageColours[i]);
    }
    painter.end();
}

void WritePng(const QString& fileName, int width, int height, const QColor& colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(fileName, "PNG"))
        throw std::runtime_error("cannot write " + fileName.toStdString());
}

void WriteLongPdf(const QString& fileName, int pages) {
    QProcess gs;
    // The PostScript loop runs from 1 to pages, printing "Page N of a long document" 72 points in
    // and 700 up on each page; cvs writes N through a three-character string, so N has at most
    // three digits.
    gs.start(QStringLiteral("gs"),
             {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
              QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pdfwrite"),
              QStringLiteral("-sPAPERSIZE=a4"), QStringLiteral("-sOutputFile=") + fileName,
              QStringLiteral("-c"),
              QStringLiteral("/Helvetica findfont 14 scalefont setfont 1 1 %1 { 72 700 moveto "
                             "(Page ) show 3 string cvs show ( of a long document) show "
                             "showpage } for")
                  .arg(pages)});
    // Two minutes at most; a process that fails to start, hangs, crashes or exits non-zero throws
    // with Ghostscript's error output.
    if (!gs.waitForFinished(120000) || gs.exitStatus() != QProcess::NormalExit ||
        gs.exitCode() != 0)
        throw std::runtime_error("cannot make " + fileName.toStdString() + ": " +
                                 gs.readAllStandardError().toStdString());
}

QColor PageColour(int page) {
    // Page 0 is (20, 200, 90) and page 1 is (43, 185, 90): red rises by 23 and green falls by 15
    // for each page.
    return QColor::fromRgb(20 + 23 * page, 200 - 15 * page, 90);
}

QList<QImage> Pages(inkveil::TMainForm& form) {
    inkveil::TMyMagic& doc = *form.GetMagick();
    const int current = doc.GetPageIndex();
    QList<QImage> pages;
    for (int i = 0; i < doc.GetPageCount(); ++i) {
        doc.SetPageIndex(i);
        QImage page;
        doc.DrawToBitmap(page);
        pages << page;
    }
    // Each page was made current so it could be drawn; the page shown before is put back.
    doc.SetPageIndex(current);
    return pages;
}

} // namespace fakes
