#pragma once

#include "pagearea.h"

#include <QIcon>
#include <array>

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;

namespace inkveil {

class TColorButton;
class TFindPanel;
class TMainForm;
class TPageView;

// The main window's commands and controls, built and connected to the window's handlers
// by SetupUi; the window holds them as its own (it derives from this).
class TMainFormUi {
public:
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
    TPageArea* ScrollBox1;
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
    // The load of a file being opened, in the status bar, shown only while it goes on: what
    // is being opened and how far ("Отваряне на „name“: 16 от 176"), and "Отказ".
    QStatusBar* sbLoad;
    QLabel* lbLoad;
    QProgressBar* pbLoad;
    QPushButton* btnCancelLoad;

    // The 16 x 16 pictures of the commands and menu items.
    std::array<QIcon, 25> ImageList1;

    // Builds the controls into the window and connects them to its handlers, each run
    // inside the window's error guard.
    void SetupUi(TMainForm* form);

private:
    void CreateImageList();
    void CreateActions(TMainForm* form);
    void CreateMenus(TMainForm* form);
    void CreateToolBar(TMainForm* form);
    void CreatePageArea(TMainForm* form);
    void CreateFindPanel(TMainForm* form);
    void CreateLoadBar(TMainForm* form);
};

} // namespace inkveil
