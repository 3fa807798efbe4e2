#pragma once

// The window folder, the top of the windows: the main window, its commands, menus, toolbar
// and layout. Built on every folder below it; holds no document logic of its own.

#include "brushgesture.h"
#include "findmark.h"
#include "guard.h"
#include "magic.h"
#include "seams.h"
#include "documentsession.h"

#include <QIcon>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolBar;
class QToolButton;

// The window tests reach the window's controls and handlers.
class TWindowTest;
class TestBrush;
class TestChanges;
class TestFindPanel;
class TestMainForm;
class TestOutput;
class TestWindowWork;
class TestTranslations;
class TestPrinting;

namespace inkveil {

class TColorButton;
class TFindController;
class TFindPanel;
class THistory;
class TPageView;

// The program's working window: toolbar, page view, main menu and the commands they share.
// The document, its history and its text belong to the document session, which carries out
// every change as a transaction; the window asks, shows and delegates. Every handler runs
// inside the error guard, applied where it is connected, so none of them lets an exception
// out. Long work (reading, saving, printing, burning or undoing on many pages) runs under a
// progress dialog that can cancel it, and a cancel leaves the document as it was.
class TMainForm : public QMainWindow {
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
    int PointCount() const { return FGesture.PointCount(); }
    const PointInfo* Points() const { return FGesture.Points(); }
    static constexpr int PointCapacity = TBrushGesture::PointCapacity;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ::TWindowTest;
    friend class ::TestBrush;
    friend class ::TestChanges;
    friend class ::TestFindPanel;
    friend class ::TestMainForm;
    friend class ::TestOutput;
    friend class ::TestWindowWork;
    friend class ::TestTranslations;
    friend class ::TestPrinting;

    // Commands, in command list order.
    QAction* acExit;
    QAction* acOpen;
    QAction* acAdd;
    QAction* acSaveAs;
    QAction* acPrint;
    QAction* acPageUp;
    QAction* acPageDown;
    QAction* acCopy;
    QAction* acDrawPolyline;
    QAction* acSetColor;
    QAction* acAbout;
    QAction* acHelpOnline;
    QAction* acSetMultiplayMode;
    QAction* acFileNew;
    QAction* acUndo;
    QAction* acRedo;
    QAction* acZoomIn;
    QAction* acZoomOut;
    QAction* acFind;

    // Controls.
    QToolBar* ToolBar1;
    QToolButton* btnPaint;
    TColorButton* btnSetColor;
    QToolButton* tbProcesAllPages;
    QWidget* pnPages;
    QLineEdit* edCurPage;
    QLabel* Label1;
    QLabel* lbPageCount;
    QWidget* pnScale;
    QComboBox* cbScale;
    QWidget* pnPenSize;
    QSpinBox* spPenSize;
    QScrollArea* ScrollBox1;
    TPageView* imgView;
    QMenu* miFile;
    QMenu* miEdit;
    QMenu* miView;
    QMenu* miHelp;
    // A note over the foot of the page area that goes by itself after a few seconds (what a
    // save checked); hidden until there is something to say, never in the page's pixels.
    QLabel* lbNotice;
    // The find and mark panel, docked beside the page and hidden until acFind shows it.
    QDockWidget* dkFind;
    TFindPanel* pnFind;

    // The 16 x 16 pictures of the commands and menu items.
    std::array<QIcon, 25> ImageList1;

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
    void CreateImageList();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreatePageArea();
    void CreateFindPanel();
    // Connects the command to its handler, run inside the error guard.
    void Connect(QAction* action, void (TMainForm::*execute)());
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
    // are on the screen.
    TDocumentSession::TRead ReadFiles(const QStringList& fileNames);
    // Appends the pages read and shows the page given, an index into them.
    void AppendPages(TDocumentSession::TRead read, int firstShown);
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
    // Shows text in lbNotice for NoticeTime milliseconds, or until the next notice.
    void ShowNotice(const QString& text);
    void PlaceNotice();
    static constexpr int NoticeTime = 5000;
    // The document's pages were replaced, cleared or added to: shows the current page, its
    // number, and drops the hits of the pages that were.
    void DocumentChanged();
    // Shows the page and the place of a hit of the search.
    void ShowHit(const TFindHit& hit);
    void ShowPage();
    void ResizeImage();
    void UpdatePageInfo();
    void UpdateScrollSteps();
    // Ends the gesture under way, if any, as its release would, burning the stroke it
    // holds. Called before the shown page changes and before the document is taken out,
    // so that a stroke lands on the page it was drawn on and every output holds it.
    void FinishStroke();
    // Burns the held stroke into the current page (and the later ones in multi-page
    // mode) as one step of the history, then shows the current page again as the document
    // holds it. The later parts of one long stroke join the step of its first part. A burn
    // that fails or is cancelled part-way puts every page back as it was, records nothing
    // and ends the gesture.
    void BurnStroke();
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

    bool FDrawMode = false;
    // The gesture on the page view under way, if any.
    TBrushGesture FGesture;

    // The content of the scroll box: the page view sits on it at its laid-out place, and
    // its size gives the scroll range.
    QWidget* FScrollContent = nullptr;
    // Hides lbNotice when its time is up.
    QTimer* FNoticeTimer = nullptr;
};

// The program's main window, set by the program entry.
extern TMainForm* MainForm;

} // namespace inkveil
