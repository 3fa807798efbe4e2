#pragma once

#include "findmark.h"
#include "guard.h"
#include "magic.h"
#include "seams.h"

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

namespace inkveil {

class TColorButton;
class TFindPanel;
class THistory;
class TLongWork;
class TPageView;
class TProgress;
struct TChange;

// The program's working window: toolbar, page view, main menu and the commands they share.
// Every handler runs inside the error guard, so none of them lets an exception out. Burns
// can be undone and redone; burns not saved are never set aside without asking. Long work
// (reading, saving, printing, burning or undoing on many pages) runs under a progress dialog
// that can cancel it, and a cancel leaves the document as it was.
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
    THistory& History() const { return *FHistory; }

    // How the search reads pages without a usable text layer (OCR unless the tests set
    // another); forgets the text read so far.
    void SetRecogniser(TRecognise recognise);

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

    // Controls other parts of the program and the tests reach by name.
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

public slots:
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

    // The find and mark panel's buttons, its hit list and its dock.
    void pnFindSearch();
    void pnFindCheck();
    void pnFindMark();
    void pnFindLoad();
    void pnFindSave();
    // index: into the panel's hits; -1 when none is chosen.
    void pnFindHitSelect(int index);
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

public:
    // State read by the tests.
    const QString& FileName() const { return FFileName; }
    double Scale() const { return FScale; }
    bool DrawMode() const { return FDrawMode; }
    int PointCount() const { return FPointCount; }
    const PointInfo* Points() const { return FPoints.data(); }
    static constexpr int PointCapacity = 3000;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void CreateImageList();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreatePageArea();
    void CreateFindPanel();
    // Reads the pages' text as the mode says, finds what the panel asks for and lists it;
    // false when nothing was searched (nothing to find, a wrong expression, no pages).
    bool FindAndList(TReadMode mode);
    void Connect(QAction* action, void (TMainForm::*execute)());

    // Runs FormShow once the window is on the screen, waiting a little for it to be exposed.
    void FormShowOncePainted(int tries);
    // Reads the files, first to last, into a new page document under the progress dialog and
    // returns it, with the index of the first page of the last file; throws (TCancelled on
    // cancel) and changes nothing of the window's document when any of them fails.
    std::unique_ptr<TMyMagic> ReadFiles(const QStringList& fileNames, int* lastFileStart = nullptr);
    // Appends the pages read to the document and shows the page given, an index into them.
    void AppendPages(TMyMagic& pages, int firstShown);
    // Before the document is set aside: when it holds burns not saved, asks whether to save
    // them. True when the caller may go on (nothing unsaved, saved, or set aside).
    bool MaySetDocumentAside();
    // Save As: asks for a name, writes every page, names the document after the file written
    // and starts a new history. False when the dialog was cancelled; throws when the write
    // failed or was cancelled.
    bool SaveDocumentAs();
    // Runs long work under the progress dialog (what: the work, as the dialog says it), with
    // the busy pointer. The update pass waits until the work has ended and runs when the event
    // loop next waits. Background work runs on a thread of its own and must touch no widget.
    enum class TRunOn { Background, Here };
    void RunLongWork(const QString& what, TRunOn where,
                     const std::function<void(TLongWork&)>& work);
    void SetFileName(const QString& fileName);
    // Shows text in lbNotice for NoticeTime milliseconds, or until the next notice.
    void ShowNotice(const QString& text);
    void PlaceNotice();
    static constexpr int NoticeTime = 5000;
    // The document's pages were replaced, cleared or added to: the text the search read, its
    // hits and the outline no longer hold.
    void DocumentChanged();
    // The boxes the page view outlines whenever the page is shown (page -1: none).
    void SetOutline(int page, std::vector<QRect> boxes);
    // Shows the outline on the page view when its page is the current one.
    void ShowOutline();
    // Burns a filled box of the brush colour over each (page, rectangle) as one step of the
    // history, under the progress dialog when they are on several pages, then shows the
    // current page again. A burn that fails or is cancelled part-way puts every page back as
    // it was and records nothing.
    void BurnMarks(const std::vector<std::pair<int, QRect>>& marks);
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
    // The history's way into the document: puts the after-pixels (redo) or before-pixels
    // (undo) of a step back, then shows the page the step was made on. A step on many pages
    // runs under the progress dialog; a failure or cancel puts back what it had changed.
    void ApplyChange(const TChange& change, bool after);
    // Moves the zoom list one entry up (steps > 0) or down, as the mouse wheel does.
    void StepZoom(int steps);

    template <class F> void Guard(F&& handler) {
        inkveil::Guard(this, *FDesktop.errorBox, std::forward<F>(handler));
    }

    TDesktop FDesktop;
    QStringList FArguments;
    QDialog* FAboutBox = nullptr;
    bool FShown = false;
    bool FUpdating = false;
    // Long work is running: the update pass waits, since background work uses the document.
    int FWorking = 0;
    THistory* FHistory = nullptr;

    // The image library, running from FormCreate to FormDestroy; declared before the page
    // document so that the document is always freed first.
    std::optional<TMagickSession> FMagickSession;
    std::unique_ptr<TMyMagic> FMagick;
    double FScale = 1.0;
    QImage* FBitmap = nullptr;
    QString FFileName;

    bool FDrawMode = false;
    int FDownX = 0;
    int FDownY = 0;
    // A press on the page view started the current gesture and no release ended it yet.
    // The gesture lasts until no button is held any more; its moves arrive wherever the
    // pointer goes.
    bool FPressed = false;
    std::array<PointInfo, PointCapacity> FPoints{};
    int FPointCount = 0;
    // The gesture under way has burned a full point buffer already: its next burn joins
    // that step.
    bool FGestureBurned = false;

    // The text of the document's pages as the search read them, kept until the document
    // changes; and the hit outlined on the page view, on page FOutlinePage.
    std::unique_ptr<TDocumentText> FDocumentText;
    int FOutlinePage = -1;
    std::vector<QRect> FOutlineBoxes;

    // The content of the scroll box: the page view sits on it at its laid-out place, and
    // its size gives the scroll range.
    QWidget* FScrollContent = nullptr;
    // Hides lbNotice when its time is up.
    QTimer* FNoticeTimer = nullptr;
};

// The program's main window, set by the program entry.
extern TMainForm* MainForm;

} // namespace inkveil
