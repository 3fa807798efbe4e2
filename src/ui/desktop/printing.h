#pragma once

#include <QPainter>
#include <QPrinter>
#include <QString>
#include <optional>

class QWidget;

namespace inkveil {

class TMyMagic;
class TProgress;

// Which pages the user chose in the print dialog.
enum class TPrintRange { prAllPages, prSelection, prPageNums, prCurrentPage };

// The print dialog (dlgPrint) and the printer it sets up, as the print run uses them.
// Page numbers are 1-based; sizes are printer pixels.
class TPrintSeam {
public:
    virtual ~TPrintSeam() = default;

    // Set before each showing of the dialog.
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetMinPage(int page) = 0;
    virtual void SetMaxPage(int page) = 0;
    virtual void SetFromPage(int page) = 0;
    virtual void SetToPage(int page) = 0;
    // Shows the dialog; true when the user confirmed it. The range kind and the copy
    // count are the dialog's own and open as they were last confirmed.
    virtual bool Execute(QWidget* parent) = 0;
    // What was confirmed.
    virtual TPrintRange PrintRange() const = 0;
    virtual int FromPage() const = 0;
    virtual int ToPage() const = 0;
    // How many times the program draws each page; the device itself prints each sheet once.
    virtual int Copies() const = 0;

    // The name under which the print queue lists the job; taken when the job begins. A
    // job printed into a file is named after the program instead, since the name is
    // written into the file.
    virtual void SetJobTitle(const QString& title) = 0;
    // Starts the job with its first sheet open. Throws when the printer refuses.
    virtual void BeginDoc() = 0;
    // Finishes the open sheet and opens the next. Throws on failure.
    virtual void NewPage() = 0;
    // Finishes the last sheet and the job. Throws on failure.
    virtual void EndDoc() = 0;
    // Gives up a started job: cancelled where the printer allows it, otherwise ended with
    // the sheets drawn so far (a file printed into is removed instead). Does nothing when
    // no job is open; never throws.
    virtual void Abort() = 0;
    // The open sheet: origin at the printable area's top-left corner, printer pixels.
    virtual QPainter& Canvas() = 0;
    // The printable area of the chosen paper.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
};

} // namespace inkveil

// The platform's print dialog and printer. The printer object lives as long as this seam,
// so the chosen printer and its settings are kept from one run to the next.
class TQtPrintSeam : public inkveil::TPrintSeam {
public:
    TQtPrintSeam();
    ~TQtPrintSeam() override;

    void SetTitle(const QString& title) override;
    void SetMinPage(int page) override;
    void SetMaxPage(int page) override;
    void SetFromPage(int page) override;
    void SetToPage(int page) override;
    bool Execute(QWidget* parent) override;
    inkveil::TPrintRange PrintRange() const override;
    int FromPage() const override;
    int ToPage() const override;
    int Copies() const override;

    void SetJobTitle(const QString& title) override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    QPainter& Canvas() override;
    int PageWidth() const override;
    int PageHeight() const override;

    QPrinter& Printer();

protected:
    // Takes what the user confirmed in the dialog. The device's own copy count goes back
    // to one, since the program draws every copy itself.
    void Confirm(inkveil::TPrintRange range, int fromPage, int toPage, int copies);

private:
    // A printer is chosen, or a file to print into.
    bool HasDevice() const;
    [[noreturn]] void Fail(const char* what) const;

    QPrinter FPrinter;
    QPainter FPainter;
    QString FTitle;
    QString FJobTitle;
    int FMinPage = 1;
    int FMaxPage = 1;
    int FFromPage = 1;
    int FToPage = 1;
    inkveil::TPrintRange FRange = inkveil::TPrintRange::prAllPages;
    int FCopies = 1;
};

// The pages a confirmed print dialog chose: first to last, 0-based, and the document's
// file-name part, which titles the job.
struct TPrintJob {
    int first = 0;
    int last = 0;
    QString name;
};

// The first half of the Print command: prepares the print dialog for the document and shows
// it. Returns the chosen pages, or nothing when the dialog was not confirmed or the document
// has no pages. fileName is the document name (may be empty).
std::optional<TPrintJob> AskPrintJob(const inkveil::TMyMagic& doc, inkveil::TPrintSeam& seam,
                                     QWidget* parent, const QString& fileName);

// The second half: prints each chosen page on its own sheet, scaled to the printable area
// with its proportions kept and placed at its top-left corner; copies come page by page.
// Reports sheets to progress (may be null) and stops with TCancelled when it asks to; a
// failure or a stop abandons the job and is rethrown.
void PrintPages(const inkveil::TMyMagic& doc, inkveil::TPrintSeam& seam, const TPrintJob& job,
                inkveil::TProgress* progress = nullptr);

