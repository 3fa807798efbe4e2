/*
 * Builds the main window's commands, toolbar, page area, find dock, load status bar and menus, and
 * connects each one to a TMainForm handler. SetupUi runs the builders in a fixed order, because
 * later steps use what earlier ones made. Handlers are reached through the window's Guard or
 * Guarded wrappers. Two inputs carry no signal of their own: keys in the page box and resizes of
 * the page area. These are tapped by TEventHook filters, which pass each event on unchanged.
 */
#include "mainform_ui.h"

#include "mainform.h"

#include "colorbutton.h"
#include "findcontroller.h"
#include "findpanel.h"
#include "identity.h"
#include "pagearea.h"
#include "pageview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {

namespace {

constexpr int ButtonSize = 35;
constexpr int SeparatorWidth = 10;
// A pixel size, not a point size, so the text of the toolbar's edit, combo and spin boxes keeps
// fitting their 24-pixel-high boxes whatever the screen's resolution.
constexpr int ControlFontPixels = 13;

// The toolbar's frame is one pixel wide and its items touch, so 35-pixel buttons give a
// 37-pixel bar.
class TToolBarStyle : public QProxyStyle {
public:
    // Only these three metrics change. Every other metric comes from the style this proxy wraps,
    // which is the application's style by default.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_ToolBarFrameWidth:
            return 1;
        case PM_ToolBarItemMargin:
        case PM_ToolBarItemSpacing:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// One style object is shared by every toolbar that asks for it. setStyle does not take ownership,
// so the style is parented to the application and lives until the application ends. If the style
// is ever deleted, the QPointer turns null and the next call makes a fresh one.
QStyle* ToolBarStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new TToolBarStyle;
        style->setParent(qApp);
    }
    return style;
}

// Hands the events of one control to a function before the control sees them.
class TEventHook : public QObject {
public:
    // The hook is parented to the watched object, so it is deleted along with it.
    TEventHook(QObject* watched, std::function<void(QEvent*)> hook)
        : QObject(watched), FHook(std::move(hook)) {
        watched->installEventFilter(this);
    }
    // Returning false lets the event go on. The hook runs first, and the control still handles the
    // event as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        FHook(event);
        return false;
    }

private:
    std::function<void(QEvent*)> FHook;
};

QFont ControlFont(const QFont& base, bool bold = false) {
    QFont font = base;
    font.setPixelSize(ControlFontPixels);
    font.setBold(bold);
    return font;
}

} // namespace

// The order matters. The actions read ImageList1, and the toolbar and menus show the actions. The
// find panel's callbacks use ScrollBox1 and btnSetColor, which CreatePageArea and CreateToolBar
// have set by then.
void TMainFormUi::SetupUi(TMainForm* form) {
    CreateImageList();
    CreateActions(form);
    CreateToolBar(form);
    CreatePageArea(form);
    CreateFindPanel(form);
    CreateLoadBar(form);
    CreateMenus(form);
}

void TMainFormUi::CreateImageList() {
    // Each pair is a slot in ImageList1 and a file name in the application's resources. For
    // example, {16, "add"} loads ":/icons/add.svg" into slot 16, which acAdd then uses. Slots not
    // listed keep an empty icon.
    const std::pair<int, const char*> pictures[] = {
        {0, "open"},    {9, "exit"},   {12, "saveas"},    {13, "print"}, {14, "pagedown"},
        {15, "pageup"}, {16, "add"},   {17, "copy"},      {19, "brush"}, {20, "color"},
        {21, "help"},   {22, "about"}, {23, "multipage"}, {24, "new"},
    };
    for (const auto& [index, name] : pictures)
        ImageList1[index] = QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

void TMainFormUi::CreateActions(TMainForm* form) {
    // Each command is owned by the window. An image of -1 means no picture; any other value
    // indexes ImageList1 and must be below its 25 slots. An empty hint leaves both tips unset, and
    // the toolkit then shows the caption as the tool tip.
    auto make = [this, form](const char* name, const QString& caption, const char* category,
                       const QString& hint, int image) {
        auto* action =
            new QAction(image < 0 ? QIcon() : ImageList1[std::size_t(image)], caption, form);
        action->setObjectName(QLatin1String(name));
        action->setProperty("category", QLatin1String(category));
        if (!hint.isEmpty()) {
            action->setToolTip(hint);
            action->setStatusTip(hint);
        }
        return action;
    };
    acExit = make("acExit", u"Изход"_s, "File", {}, 9);
    acOpen = make("acOpen", u"Отвори"_s, "File", u"Отвори файл"_s, 0);
    acAdd = make("acAdd", u"Добави"_s, "File", u"Добави файл"_s, 16);
    acSaveAs = make("acSaveAs", u"Запиши като"_s, "File", u"Запиши като"_s, 12);
    acPrint = make("acPrint", u"Печат"_s, "File", {}, 13);
    acPageUp = make("acPageUp", u"Предишна страница"_s, "View", u"Предишна страница"_s, 15);
    acPageDown = make("acPageDown", u"Следваща страница"_s, "View", u"Следваща страница"_s, 14);
    acCopy = make("acCopy", u"Копирай"_s, "Edit", u"Копирай текущото изображение"_s, 17);
    acDrawPolyline = make("acDrawPolyline", u"Режим четка"_s, "Edit", u"Режим четка"_s, 19);
    acSetColor =
        make("acSetColor", u"Цвят за рисуване"_s, "Edit", u"Избери цввят за рисуване"_s, 20);
    acAbout = make("acAbout", u"За програмата"_s, "Help", u"За програмата"_s, 22);
    acHelpOnline = make("acHelpOnline", u"Онлайн помощ"_s, "Help", u"Онлайн помощ"_s, 21);
    acSetMultiplayMode =
        make("acSetMultiplayMode", u"Размножи промените"_s, "Edit",
             u"Размножи промените върху всички страници от текущата до края на документа"_s, 23);
    acFileNew = make("acFileNew", u"Нов документ"_s, "File", u"Нов празен документ"_s, 24);
    acUndo = make("acUndo", u"Отмени"_s, "Edit", u"Отмени последната промяна"_s, -1);
    acRedo = make("acRedo", u"Повтори"_s, "Edit", u"Повтори отменената промяна"_s, -1);
    acZoomIn = make("acZoomIn", u"Увеличи"_s, "View", u"Увеличи мащаба"_s, -1);
    acZoomOut = make("acZoomOut", u"Намали"_s, "View", u"Намали мащаба"_s, -1);
    acFind = make("acFind", u"Търсене и маркиране"_s, "Edit",
                  u"Търси текст и лични данни във всички страници и ги маркира"_s, -1);
    // Commands without a picture of their own take the desktop theme's icons. Where the theme has
    // none, the icon stays empty.
    acUndo->setIcon(QIcon::fromTheme(u"edit-undo"_s));
    acRedo->setIcon(QIcon::fromTheme(u"edit-redo"_s));
    acZoomIn->setIcon(QIcon::fromTheme(u"zoom-in"_s));
    acZoomOut->setIcon(QIcon::fromTheme(u"zoom-out"_s));
    acFind->setIcon(QIcon::fromTheme(u"edit-find"_s));
    acDrawPolyline->setCheckable(true);
    acSetMultiplayMode->setCheckable(true);
    acFind->setCheckable(true);

    // The desktop's usual keys, shown beside the menu items. Previous and next page take
    // Ctrl with Page Up and Page Down, which alone scroll the page view.
    auto keys = [](const QList<QKeySequence>& sequences) {
        // Keeps the order given and drops empty sequences and repeats, so merging the platform's
        // list with extra keys never lists a key twice.
        QList<QKeySequence> list;
        for (const QKeySequence& k : sequences) {
            if (!k.isEmpty() && !list.contains(k))
                list << k;
        }
        return list;
    };
    // Where the platform has no key of its own for a command, the one most desktops use.
    auto standard = [&keys](QKeySequence::StandardKey key, const QKeySequence& otherwise) {
        // For example, where the platform binds Quit to nothing, acExit gets Ctrl+Q alone. Where
        // it binds keys, those are used and Ctrl+Q is not added.
        const QList<QKeySequence> own = keys(QKeySequence::keyBindings(key));
        return own.isEmpty() ? QList<QKeySequence>{otherwise} : own;
    };
    acOpen->setShortcuts(QKeySequence::Open);
    acFileNew->setShortcuts(QKeySequence::New);
    acSaveAs->setShortcuts(
        standard(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)));
    acPrint->setShortcuts(QKeySequence::Print);
    acExit->setShortcuts(standard(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    acCopy->setShortcuts(QKeySequence::Copy);
    acUndo->setShortcuts(QKeySequence::Undo);
    // Redo takes the platform's keys plus Ctrl+Y and Ctrl+Shift+Z. Where the platform already
    // binds Ctrl+Shift+Z, keys drops the second copy, leaving for example Ctrl+Shift+Z, Ctrl+Y.
    QList<QKeySequence> redo = QKeySequence::keyBindings(QKeySequence::Redo);
    redo << QKeySequence(Qt::CTRL | Qt::Key_Y) << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    acRedo->setShortcuts(keys(redo));
    QList<QKeySequence> zoomIn = QKeySequence::keyBindings(QKeySequence::ZoomIn);
    zoomIn << QKeySequence(Qt::CTRL | Qt::Key_Equal); // the same key without Shift
    acZoomIn->setShortcuts(keys(zoomIn));
    acZoomOut->setShortcuts(QKeySequence::ZoomOut);
    acPageUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    acPageDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    acDrawPolyline->setShortcut(QKeySequence(Qt::Key_B));
    acFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    // Each command runs its handler inside the window's error guard. A check command's own
    // handler turns its check state over: the toolkit's automatic toggle is undone first.
    const auto connect = [form](QAction* action, void (TMainForm::*execute)()) {
        QObject::connect(action, &QAction::triggered, form, [form, action, execute] {
            if (action->isCheckable())
                action->setChecked(!action->isChecked());
            form->Guard([&] { (form->*execute)(); });
        });
    };
    connect(acExit, &TMainForm::acExitExecute);
    connect(acOpen, &TMainForm::acOpenExecute);
    connect(acAdd, &TMainForm::acAddExecute);
    connect(acSaveAs, &TMainForm::acSaveAsExecute);
    connect(acPrint, &TMainForm::acPrintExecute);
    connect(acPageUp, &TMainForm::acPageUpExecute);
    connect(acPageDown, &TMainForm::acPageDownExecute);
    connect(acCopy, &TMainForm::acCopyExecute);
    connect(acDrawPolyline, &TMainForm::acDrawPolylineExecute);
    connect(acSetColor, &TMainForm::acSetColorExecute);
    connect(acAbout, &TMainForm::acAboutExecute);
    connect(acHelpOnline, &TMainForm::acHelpOnlineExecute);
    connect(acSetMultiplayMode, &TMainForm::acSetMultiplayModeExecute);
    connect(acFileNew, &TMainForm::acFileNewExecute);
    connect(acUndo, &TMainForm::acUndoExecute);
    connect(acRedo, &TMainForm::acRedoExecute);
    connect(acZoomIn, &TMainForm::acZoomInExecute);
    connect(acZoomOut, &TMainForm::acZoomOutExecute);
    connect(acFind, &TMainForm::acFindExecute);

    // Added to the window as well, so that their keys work wherever the focus is in it.
    form->addActions({acExit, acOpen, acAdd, acSaveAs, acPrint, acPageUp, acPageDown, acCopy,
                acDrawPolyline, acSetColor, acAbout, acHelpOnline, acSetMultiplayMode, acFileNew,
                acUndo, acRedo, acZoomIn, acZoomOut, acFind});
}

void TMainFormUi::CreateMenus(TMainForm* form) {
    auto separator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };
    // Titles carry access keys (Alt with the underlined letter); items do not, so their
    // captions stay the commands' own.
    miFile = form->menuBar()->addMenu(u"&Файл"_s);
    miFile->setObjectName(QStringLiteral("miFile"));
    miFile->addAction(acOpen);
    miFile->addAction(acAdd);
    miFile->addAction(acFileNew);
    separator(miFile, "MenuItem1");
    miFile->addAction(acSaveAs);
    separator(miFile, "MenuItem2");
    miFile->addAction(acPrint);
    separator(miFile, "MenuItem4");
    miFile->addAction(acExit);

    miEdit = form->menuBar()->addMenu(u"&Редактиране"_s);
    miEdit->setObjectName(QStringLiteral("miEdit"));
    miEdit->addAction(acUndo);
    miEdit->addAction(acRedo);
    separator(miEdit, "miEditUndoSeparator");
    miEdit->addAction(acCopy);
    separator(miEdit, "MenuItem3");
    miEdit->addAction(acPageUp);
    miEdit->addAction(acPageDown);
    separator(miEdit, "MenuItem7");
    miEdit->addAction(acDrawPolyline);
    miEdit->addAction(acSetColor);
    miEdit->addAction(acSetMultiplayMode);
    separator(miEdit, "miEditFindSeparator");
    miEdit->addAction(acFind);

    miView = form->menuBar()->addMenu(u"&Изглед"_s);
    miView->setObjectName(QStringLiteral("miView"));
    miView->addAction(acZoomIn);
    miView->addAction(acZoomOut);

    miHelp = form->menuBar()->addMenu(u"&Помощ"_s);
    miHelp->setObjectName(QStringLiteral("miHelp"));
    miHelp->addAction(acHelpOnline);
    separator(miHelp, "MenuItem10");
    miHelp->addAction(acAbout);

    // UpdateActions runs each time any of the four menus is about to open, just before its items
    // are seen.
    for (QMenu* menu : {miFile, miEdit, miView, miHelp})
        QObject::connect(menu, &QMenu::aboutToShow, form, &TMainForm::UpdateActions);
}

void TMainFormUi::CreateToolBar(TMainForm* form) {
    // The bar can be neither moved nor floated, so it stays at the top with the fixed layout built
    // below.
    ToolBar1 = new QToolBar(form);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setStyle(ToolBarStyle());
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    form->addToolBar(Qt::TopToolBarArea, ToolBar1);

    // Each button mirrors its action through setDefaultAction, taking its icon, tip, enabled state
    // and check state, and triggering it when clicked. NoFocus keeps a click from taking the
    // keyboard away from the page area.
    auto button = [this](const char* name, QAction* action) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setDefaultAction(action);
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
        b->setFixedSize(ButtonSize, ButtonSize);
        b->setFocusPolicy(Qt::NoFocus);
        ToolBar1->addWidget(b);
        return b;
    };
    // A sunken vertical line stands in for a toolbar separator. It is as tall as the buttons, so
    // the bar keeps one height.
    auto separator = [this](const char* name) {
        auto* line = new QFrame(ToolBar1);
        line->setObjectName(QLatin1String(name));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedSize(SeparatorWidth, ButtonSize);
        ToolBar1->addWidget(line);
    };
    // An empty fixed-size holder. The controls put in it are placed by hand with setGeometry, in
    // pixels from its top left.
    auto panel = [this](const char* name, int width) {
        auto* p = new QWidget(ToolBar1);
        p->setObjectName(QLatin1String(name));
        p->setFixedSize(width, ButtonSize);
        ToolBar1->addWidget(p);
        return p;
    };

    button("ToolButton1", acOpen);
    button("ToolButton2", acAdd);
    button("ToolButton13", acFileNew);
    button("ToolButton3", acSaveAs);
    separator("ToolButton4");
    button("ToolButton10", acCopy);
    separator("ToolButton11");
    button("ToolButton5", acPageUp);
    button("ToolButton6", acPageDown);

    // The 79 pixels hold the page box (7 to 37), the slash (43 to 52) and the page count (54 to
    // 63), with the rest as margin.
    pnPages = panel("pnPages", 79);
    edCurPage = new QLineEdit(u"0"_s, pnPages);
    edCurPage->setObjectName(QStringLiteral("edCurPage"));
    edCurPage->setFont(ControlFont(form->font()));
    edCurPage->setGeometry(7, 6, 30, 24);
    edCurPage->setToolTip(u"Текуща страница на документа"_s);
    edCurPage->setAcceptDrops(false);
    // The page box acts on the characters typed, Enter as a carriage return.
    new TEventHook(edCurPage, [form](QEvent* event) {
        if (event->type() != QEvent::KeyPress)
            return;
        // For each key press, the window's handler gets one character before the box inserts it,
        // so the handler still sees the text from before that key. Enter on the main keyboard or
        // the keypad becomes '\r'. Keys with no text, such as the arrows, pass nothing. Typing '7'
        // passes '7'.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QChar typed = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                ? QChar(u'\r')
                                : key->text().isEmpty() ? QChar() : key->text().front();
        if (!typed.isNull())
            form->Guard([&] { form->edCurPageKeyPress(typed); });
    });
    Label1 = new QLabel(u"/"_s, pnPages);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(ControlFont(form->font(), true));
    Label1->setGeometry(43, 10, 9, 17);
    lbPageCount = new QLabel(u"0"_s, pnPages);
    lbPageCount->setObjectName(QStringLiteral("lbPageCount"));
    lbPageCount->setFont(ControlFont(form->font(), true));
    lbPageCount->setGeometry(54, 10, 9, 17);
    lbPageCount->setToolTip(u"Общ брой страници на документа"_s);

    separator("ToolButton7");
    pnScale = panel("pnScale", 77);
    cbScale = new QComboBox(pnScale);
    cbScale->setObjectName(QStringLiteral("cbScale"));
    cbScale->setFont(ControlFont(form->font()));
    cbScale->setGeometry(7, 6, 62, 24);
    cbScale->setEditable(false);
    for (const char* item : {"25%", "50%", "75%", "100%", "125%", "150%", "175%", "200%"}) {
        cbScale->addItem(QLatin1String(item));
        cbScale->setItemData(cbScale->count() - 1, QSize(0, 16), Qt::SizeHintRole);
    }
    // Index 3 is "100%". It is set before the signal is connected, so neither this call nor the
    // first addItem (which makes index 0 current) calls cbScaleChange.
    cbScale->setCurrentIndex(3);
    cbScale->setToolTip(u"Мащабиране на изображението"_s);
    QObject::connect(cbScale, &QComboBox::currentIndexChanged, form,
                     [form] { form->Guard([&] { form->cbScaleChange(); }); });

    separator("ToolButton8");
    btnPaint = button("btnPaint", acDrawPolyline);

    // The window's colour dialog is dereferenced here, so FDesktop.colorDialog must be set before
    // SetupUi runs.
    btnSetColor = new TColorButton(*form->FDesktop.colorDialog, ToolBar1);
    btnSetColor->setObjectName(QStringLiteral("btnSetColor"));
    btnSetColor->setFixedSize(ButtonSize, ButtonSize);
    btnSetColor->setFocusPolicy(Qt::NoFocus);
    btnSetColor->setToolTip(u"Избери цввят за рисуване"_s);
    ToolBar1->addWidget(btnSetColor);

    pnPenSize = panel("pnPenSize", 51);
    spPenSize = new QSpinBox(pnPenSize);
    spPenSize->setObjectName(QStringLiteral("spPenSize"));
    spPenSize->setFont(ControlFont(form->font()));
    spPenSize->setGeometry(3, 6, 42, 24);
    // Pen sizes run from 1 to 100 and start at 20. The box starts disabled, and nothing in SetupUi
    // enables it.
    spPenSize->setRange(1, 100);
    spPenSize->setSingleStep(1);
    spPenSize->setValue(20);
    spPenSize->setEnabled(false);
    spPenSize->setToolTip(u"Дебелина на четката"_s);
    // The spin box's inner line edit refuses drops, like the page box. If findChild finds no such
    // edit, nothing is changed.
    if (auto* edit = spPenSize->findChild<QLineEdit*>())
        edit->setAcceptDrops(false);

    tbProcesAllPages = button("tbProcesAllPages", acSetMultiplayMode);
    separator("ToolButton9");
    QToolButton* help = button("ToolButton12", acHelpOnline);
    help->setCursor(Qt::WhatsThisCursor);
}

void TMainFormUi::CreatePageArea(TMainForm* form) {
    ScrollBox1 = new TPageArea(form);
    imgView = ScrollBox1->View();
    lbNotice = ScrollBox1->Notice();
    form->setCentralWidget(ScrollBox1);
    // Resizes of the page area reach ScrollBox1Resize through this hook, which runs before the
    // area's own resize handling.
    new TEventHook(ScrollBox1, [form](QEvent* event) {
        if (event->type() == QEvent::Resize)
            form->Guard([&] { form->ScrollBox1Resize(); });
    });
    // The page area has the keyboard from the start.
    ScrollBox1->setFocus();

    // Each mouse signal of the page view goes to the matching window handler through Guarded.
    QObject::connect(imgView, &TPageView::MouseDown, form, form->Guarded(&TMainForm::imgViewMouseDown));
    QObject::connect(imgView, &TPageView::MouseMove, form, form->Guarded(&TMainForm::imgViewMouseMove));
    QObject::connect(imgView, &TPageView::MouseUp, form, form->Guarded(&TMainForm::imgViewMouseUp));
    QObject::connect(imgView, &TPageView::MouseLeave, form, form->Guarded(&TMainForm::imgViewMouseLeave));
    QObject::connect(imgView, &TPageView::MouseWheel, form, form->Guarded(&TMainForm::imgViewMouseWheel));
}

void TMainFormUi::CreateFindPanel(TMainForm* form) {
    // The dock goes only left or right of the page and starts on the right. It stays hidden until
    // shown, and the user can close, move or float it.
    dkFind = new QDockWidget(u"Търсене и маркиране"_s, form);
    dkFind->setObjectName(QStringLiteral("dkFind"));
    dkFind->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dkFind->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                        QDockWidget::DockWidgetFloatable);
    pnFind = new TFindPanel(dkFind);
    dkFind->setWidget(pnFind);
    form->addDockWidget(Qt::RightDockWidgetArea, dkFind);
    dkFind->hide();

    // The dock's own view action follows its explicit showing and hiding, its close button
    // included, and nothing else.
    QObject::connect(dkFind->toggleViewAction(), &QAction::toggled, form,
                     form->Guarded(&TMainForm::dkFindShownChanged));
    // These are the callbacks through which the find controller reaches back into the window:
    // FinishStroke, ShowHit, ShowPage, a note over the page area, and the colour now on
    // btnSetColor. ScrollBox1 and btnSetColor are read each time a callback runs, not now.
    TFindHost host;
    host.window = form;
    host.finishStroke = [form] { form->FinishStroke(); };
    host.showHit = [form](const TFindHit& hit) { form->ShowHit(hit); };
    host.showPage = [form] { form->ShowPage(); };
    host.showNotice = [this](const QString& text) { ScrollBox1->ShowNotice(text); };
    host.markColour = [this] { return ColourValue(btnSetColor->ButtonColor()); };
    // FSession is dereferenced here, so the window must hold its session before SetupUi runs.
    form->FFind = new TFindController(*pnFind, *form->FSession, form->FDesktop, std::move(host), form);
}

// The bar stays hidden until a load shows it. The label and the progress bar, which stretches up
// to 200 pixels, fill the left side; the cancel button stays at the right end.
void TMainFormUi::CreateLoadBar(TMainForm* form) {
    sbLoad = new QStatusBar(form);
    sbLoad->setObjectName(QStringLiteral("sbLoad"));
    sbLoad->setSizeGripEnabled(false);
    lbLoad = new QLabel(sbLoad);
    lbLoad->setObjectName(QStringLiteral("lbLoad"));
    pbLoad = new QProgressBar(sbLoad);
    pbLoad->setObjectName(QStringLiteral("pbLoad"));
    pbLoad->setTextVisible(false);
    pbLoad->setMaximumWidth(200);
    btnCancelLoad = new QPushButton(u"Отказ"_s, sbLoad);
    btnCancelLoad->setObjectName(QStringLiteral("btnCancelLoad"));
    btnCancelLoad->setFocusPolicy(Qt::NoFocus);
    sbLoad->addWidget(lbLoad);
    sbLoad->addWidget(pbLoad, 1);
    sbLoad->addPermanentWidget(btnCancelLoad);
    form->setStatusBar(sbLoad);
    sbLoad->hide();
    QObject::connect(btnCancelLoad, &QPushButton::clicked, form,
                     [form] { form->Guard([&] { form->btnCancelLoadClick(); }); });
}

} // namespace inkveil
