#pragma once

// The window folder, the top of the windows: the main window and its handlers, and the Ui
// class (mainform_ui.*) that builds its commands, menus, toolbar and page area and connects
// them to the handlers. Built on every folder below it; holds no document logic of its own.

#include "brushtool.h"
#include "documentsession.h"
#include "findmark.h"
#include "guard.h"
#include "magic.h"
#include "mainform_ui.h"
#include "seams.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The window tests reach the window's controls and handlers.
class TWindowTest;
class TestBrush;
class TestChanges;
class TestFirstPage;
class TestIntake;
class TestFindPanel;
class TestMainForm;
class TestOutput;
class TestWindowWork;
class TestTranslations;
class TestPrinting;

namespace inkveil {

class TFindController;
class THistory;

// The program's working window: toolbar, page view, main menu and the commands they share.
// The document, its history and its text belong to the document session, which carries out
// every change as a transaction; the window asks, shows and delegates. Every handler runs
// inside the error guard, applied where it is connected, so none of them lets an exception
// out. Long work (reading, saving, printing, burning or undoing on many pages) runs under a
// progress dialog that can cancel it, and a cancel leaves the document as it was.
class TMainForm : public QMainWindow, private TMainFormUi {
    Q_OBJECT
public:
    // desktop: the dialogs, clipboard, error box, shell, printer and message boxes to use.
    // arguments: the command line without the program itself; the first one is looked at
    // once the window has first been shown and painted.
    explicit TMainForm(TDesktop desktop = TDesktop::Qt(), QStringList arguments = {},
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    // The page document, created on first use.
    TMyMagic* GetMagick();

    // The update pass: every command's update handler, in command list order. Runs when
    // the event loop is about to wait and before a menu opens; does nothing while long work
    // runs, since work in the background uses the document.
    void UpdateActions();

    // Set by the program entry: the About box shown by acAbout.
    void SetAboutBox(QDialog* box) { FAboutBox = box; }

    // The history of burns of the current document (its memory budget is set here by the
    // tests).
    THistory& History() const;

    // How the search reads pages without a usable text layer (OCR unless the tests set
    // another); forgets the text read so far.
    void SetRecogniser(TRecognise recognise);

    // State read by the tests.
    const QString& FileName() const;
    double Scale() const { return FScale; }
    bool DrawMode() const { return FDrawMode; }
    int PointCount() const { return FBrush->Gesture().PointCount(); }
    const PointInfo* Points() const { return FBrush->Gesture().Points(); }
    static constexpr int PointCapacity = TBrushGesture::PointCapacity;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class ::TWindowTest;
    friend class ::TestBrush;
    friend class ::TestChanges;
    friend class ::TestFirstPage;
    friend class ::TestIntake;
    friend class ::TestFindPanel;
    friend class ::TestMainForm;
    friend class ::TestOutput;
    friend class ::TestWindowWork;
    friend class ::TestTranslations;
    friend class ::TestPrinting;

    // Builds the controls and connects them to the handlers.
    friend class TMainFormUi;

    // Handlers. Each runs inside the error guard where it is connected.
    void acExitExecute();
    void acOpenExecute();
    void acAddExecute();
    void acFileNewExecute();
    void acSaveAsExecute();
    void acSaveAsUpdate();
    void acPrintExecute();
    void acPrintUpdate();
    void acPageUpExecute();
    void acPageUpUpdate();
    void acPageDownExecute();
    void acPageDownUpdate();
    void acCopyExecute();
    void acCopyUpdate();
    void acDrawPolylineExecute();
    void acDrawPolylineUpdate();
    void acSetColorExecute();
    void acSetMultiplayModeExecute();
    void acSetMultiplayModeUpdate();
    void acAboutExecute();
    void acHelpOnlineExecute();
    void acUndoExecute();
    void acUndoUpdate();
    void acRedoExecute();
    void acRedoUpdate();
    void acZoomInExecute();
    void acZoomInUpdate();
    void acZoomOutExecute();
    void acZoomOutUpdate();
    void acFindExecute();
    void acFindUpdate();
    // The dock was shown or hidden, by acFind or by its own close button.
    void dkFindShownChanged(bool shown);

    // Reads the PDF named first on the command line; runs once, after the window was first
    // shown and painted.
    void FormShow();
    // Asked before the window closes: canClose is left true when nothing unsaved would be
    // lost, or the user saved or set the changes aside.
    void FormCloseQuery(bool& canClose);
    // Dropped file names, in the order the desktop delivered them.
    void FormDropFiles(const QStringList& fileNames);
    // Отказ of the load in the status bar: ends the open under way, asking first when the
    // pages loaded so far were changed.
    void btnCancelLoadClick();
    // key: the character typed; only a carriage return (Enter) is acted on.
    void edCurPageKeyPress(QChar key);
    void cbScaleChange();
    void ScrollBox1Resize();

    // Mouse handlers of the page view; x and y in view pixels.
    void imgViewMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
    void imgViewMouseMove(Qt::MouseButtons buttons, int x, int y);
    void imgViewMouseUp(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
    void imgViewMouseLeave();
    void imgViewMouseWheel(int wheelDelta);

    void FormCreate();
    void FormDestroy();
    // Runs the handler inside the error guard: what it throws is shown in the error box.
    template <class F> void Guard(F&& handler) {
        inkveil::Guard(this, *FDesktop.errorBox, std::forward<F>(handler));
    }
    // A handler of a signal, run inside the error guard.
    template <class... Args> auto Guarded(void (TMainForm::*handler)(Args...)) {
        return [this, handler](Args... args) { Guard([&] { (this->*handler)(args...); }); };
    }

    // Runs FormShow once the window is on the screen, waiting a little for it to be exposed.
    void FormShowOncePainted(int tries);
    // Reads the files under the progress dialog; tells of damage read past once the pages
    // are on the screen. A protected PDF's password is asked, up to MaxPasswordTries times;
    // Отказ ends the read with TCancelled.
    TDocumentSession::TRead ReadFiles(const QStringList& fileNames);
    static constexpr int MaxPasswordTries = 3;
    // Appends the pages read and shows the page given, an index into them.
    void AppendPages(TDocumentSession::TRead read, int firstShown);
    // Opens the file as the document (named after it when named is set, once every page is
    // in): its first page is shown as soon as it has come, the rest load behind the status
    // bar. A protected PDF's password is asked as ReadFiles asks it.
    void OpenDocument(const QString& fileName, bool named);
    // The load of the file being opened moved on, or ended (whole, failed or cancelled).
    void LoadPagesArrived();
    void LoadEnded();
    // Shows the load's state in the status bar, hidden when no file is being opened.
    void ShowLoad();
    // Tells of damage read past, once the pages are on the screen.
    void InformWarnings(const QStringList& warnings);
    // Before the document is set aside: when it holds burns not saved, asks whether to save
    // them. True when the caller may go on (nothing unsaved, saved, or set aside).
    bool MaySetDocumentAside();
    // Save As: asks for a name and saves. False when the dialog was cancelled; throws when
    // the write failed or was cancelled.
    bool SaveDocumentAs();
    // The session's runner: long work under the progress dialog, with the busy pointer. The
    // update pass waits until the work has ended and runs when the event loop next waits.
    void RunLongWork(const QString& what, TRunOn where, const std::function<void(TWork&)>& work);
    // Names the document; the caption shows the name followed by the title.
    void SetFileName(const QString& fileName);
    // The document's pages were replaced, cleared or added to: shows the current page, its
    // number, and drops the hits of the pages that were.
    void DocumentChanged();
    // Shows the page and the place of a hit of the search.
    void ShowHit(const TFindHit& hit);
    void ShowPage();
    void ResizeImage();
    void UpdatePageInfo();
    // Ends the brush's gesture under way, if any, as its release would, burning the stroke
    // it holds (see TBrushTool::Finish).
    void FinishStroke();
    // Moves the zoom list one entry up (steps > 0) or down, as the mouse wheel does.
    void StepZoom(int steps);

    TDesktop FDesktop;
    QStringList FArguments;
    QDialog* FAboutBox = nullptr;
    bool FShown = false;
    bool FUpdating = false;
    // Long work is running: the update pass waits, since background work uses the document.
    int FWorking = 0;

    // The image library, running from FormCreate to FormDestroy; declared before the
    // session so that the document is always freed first.
    std::optional<TMagickSession> FMagickSession;
    std::unique_ptr<TDocumentSession> FSession;
    TFindController* FFind = nullptr;
    double FScale = 1.0;
    QImage* FBitmap = nullptr;

    // Asks the question with the answers Да and Не; true for Да (the tests answer it).
    std::function<bool(const QString& question)> FAskYesNo;
    // The caption before the file being opened: back when its load does not end whole.
    QString FCaptionBeforeLoad;
    // The name the document being opened takes once its load has ended whole; empty for none.
    QString FLoadName;

    bool FDrawMode = false;
    // The brush on the page view, with its gesture under way, if any.
    std::unique_ptr<TBrushTool> FBrush;
};

// The program's main window, set by the program entry.
extern TMainForm* MainForm;

} // namespace inkveil
