#include "mainform.h"

#include "busypointer.h"
#include "colorbutton.h"
#include "filenames.h"
#include "identity.h"
#include "pageview.h"
#include "printing.h"
#include "savename.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {

TMainForm* MainForm = nullptr;

namespace {

constexpr int ButtonSize = 35;
constexpr int SeparatorWidth = 10;
constexpr int ControlFontPixels = 13;

// The toolbar's frame is one pixel wide and its items touch, so 35-pixel buttons give a
// 37-pixel bar.
class TToolBarStyle : public QProxyStyle {
public:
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

QStyle* ToolBarStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new TToolBarStyle;
        style->setParent(qApp);
    }
    return style;
}

QFont ControlFont(const QFont& base, bool bold = false) {
    QFont font = base;
    font.setPixelSize(ControlFontPixels);
    font.setBold(bold);
    return font;
}

// Halves to the even neighbour, as the default floating-point rounding mode does.
int RoundToPixel(double v) {
    return static_cast<int>(std::nearbyint(v));
}

std::uint32_t ColourValue(const QColor& c) {
    return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16;
}

} // namespace

TMainForm::TMainForm(TDesktop desktop, QStringList arguments, QWidget* parent)
    : QMainWindow(parent), FDesktop(std::move(desktop)), FArguments(std::move(arguments)) {
    setObjectName(QStringLiteral("MainForm"));
    InitIcons();
    CreateImageList();
    CreateActions();
    CreateToolBar();
    CreatePageArea();
    CreateMenus();
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(true);

    // The client area below the menu bar is 703 x 657; the window is centred on the desktop.
    resize(703, 657 + menuBar()->sizeHint().height());
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    FormCreate();

    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &TMainForm::UpdateActions);
}

TMainForm::~TMainForm() {
    FormDestroy();
}

QString TMainForm::ApplicationTitle() {
    return QStringLiteral("Inkveil");
}

void TMainForm::FormCreate() {
    Guard([&] { FMagickSession.emplace(); });
    FMagick.reset();
    FScale = 1.0;
    FBitmap = &imgView->Bitmap();
    setWindowTitle(ApplicationTitle());
}

void TMainForm::FormDestroy() {
    FMagick.reset();
    FMagickSession.reset();
}

TMyMagic* TMainForm::GetMagick() {
    if (!FMagick)
        FMagick = std::make_unique<TMyMagic>();
    return FMagick.get();
}

// ---------------------------------------------------------------------------------------
// Layout

void TMainForm::CreateImageList() {
    const std::pair<int, const char*> pictures[] = {
        {0, "open"},    {9, "exit"},   {12, "saveas"},    {13, "print"}, {14, "pagedown"},
        {15, "pageup"}, {16, "add"},   {17, "copy"},      {19, "brush"}, {20, "color"},
        {21, "help"},   {22, "about"}, {23, "multipage"}, {24, "new"},
    };
    for (const auto& [index, name] : pictures)
        ImageList1[index] = QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

void TMainForm::CreateActions() {
    auto make = [this](const char* name, const QString& caption, const char* category,
                       const QString& hint, int image) {
        auto* action = new QAction(ImageList1[image], caption, this);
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
    acDrawPolyline->setCheckable(true);
    acSetMultiplayMode->setCheckable(true);

    Connect(acExit, &TMainForm::acExitExecute);
    Connect(acOpen, &TMainForm::acOpenExecute);
    Connect(acAdd, &TMainForm::acAddExecute);
    Connect(acSaveAs, &TMainForm::acSaveAsExecute);
    Connect(acPrint, &TMainForm::acPrintExecute);
    Connect(acPageUp, &TMainForm::acPageUpExecute);
    Connect(acPageDown, &TMainForm::acPageDownExecute);
    Connect(acCopy, &TMainForm::acCopyExecute);
    Connect(acDrawPolyline, &TMainForm::acDrawPolylineExecute);
    Connect(acSetColor, &TMainForm::acSetColorExecute);
    Connect(acAbout, &TMainForm::acAboutExecute);
    Connect(acHelpOnline, &TMainForm::acHelpOnlineExecute);
    Connect(acSetMultiplayMode, &TMainForm::acSetMultiplayModeExecute);
    Connect(acFileNew, &TMainForm::acFileNewExecute);
}

void TMainForm::Connect(QAction* action, void (TMainForm::*execute)()) {
    connect(action, &QAction::triggered, this, [this, action, execute] {
        // A check command's own handler turns its check state over; undo the toolkit's
        // automatic toggle first.
        if (action->isCheckable())
            action->setChecked(!action->isChecked());
        (this->*execute)();
    });
}

void TMainForm::CreateMenus() {
    auto separator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };
    miFile = menuBar()->addMenu(u"Файл"_s);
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

    miEdit = menuBar()->addMenu(u"Редактиране"_s);
    miEdit->setObjectName(QStringLiteral("miEdit"));
    miEdit->addAction(acCopy);
    separator(miEdit, "MenuItem3");
    miEdit->addAction(acPageUp);
    miEdit->addAction(acPageDown);
    separator(miEdit, "MenuItem7");
    miEdit->addAction(acDrawPolyline);
    miEdit->addAction(acSetColor);
    miEdit->addAction(acSetMultiplayMode);

    miHelp = menuBar()->addMenu(u"Помощ"_s);
    miHelp->setObjectName(QStringLiteral("miHelp"));
    miHelp->addAction(acHelpOnline);
    separator(miHelp, "MenuItem10");
    miHelp->addAction(acAbout);

    for (QMenu* menu : {miFile, miEdit, miHelp})
        connect(menu, &QMenu::aboutToShow, this, &TMainForm::UpdateActions);
}

void TMainForm::CreateToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setStyle(ToolBarStyle());
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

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
    auto separator = [this](const char* name) {
        auto* line = new QFrame(ToolBar1);
        line->setObjectName(QLatin1String(name));
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedSize(SeparatorWidth, ButtonSize);
        ToolBar1->addWidget(line);
    };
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

    pnPages = panel("pnPages", 79);
    edCurPage = new QLineEdit(u"0"_s, pnPages);
    edCurPage->setObjectName(QStringLiteral("edCurPage"));
    edCurPage->setFont(ControlFont(font()));
    edCurPage->setGeometry(7, 6, 30, 24);
    edCurPage->setToolTip(u"Текуща страница на документа"_s);
    edCurPage->setAcceptDrops(false);
    edCurPage->installEventFilter(this);
    Label1 = new QLabel(u"/"_s, pnPages);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(ControlFont(font(), true));
    Label1->setGeometry(43, 10, 9, 17);
    lbPageCount = new QLabel(u"0"_s, pnPages);
    lbPageCount->setObjectName(QStringLiteral("lbPageCount"));
    lbPageCount->setFont(ControlFont(font(), true));
    lbPageCount->setGeometry(54, 10, 9, 17);
    lbPageCount->setToolTip(u"Общ брой страници на документа"_s);

    separator("ToolButton7");
    pnScale = panel("pnScale", 77);
    cbScale = new QComboBox(pnScale);
    cbScale->setObjectName(QStringLiteral("cbScale"));
    cbScale->setFont(ControlFont(font()));
    cbScale->setGeometry(7, 6, 62, 24);
    cbScale->setEditable(false);
    for (const char* item : {"25%", "50%", "75%", "100%", "125%", "150%", "175%", "200%"}) {
        cbScale->addItem(QLatin1String(item));
        cbScale->setItemData(cbScale->count() - 1, QSize(0, 16), Qt::SizeHintRole);
    }
    cbScale->setCurrentIndex(3);
    cbScale->setToolTip(u"Мащабиране на изображението"_s);
    connect(cbScale, &QComboBox::currentIndexChanged, this, &TMainForm::cbScaleChange);

    separator("ToolButton8");
    btnPaint = button("btnPaint", acDrawPolyline);

    btnSetColor = new TColorButton(*FDesktop.colorDialog, ToolBar1);
    btnSetColor->setObjectName(QStringLiteral("btnSetColor"));
    btnSetColor->setFixedSize(ButtonSize, ButtonSize);
    btnSetColor->setFocusPolicy(Qt::NoFocus);
    btnSetColor->setToolTip(u"Избери цввят за рисуване"_s);
    ToolBar1->addWidget(btnSetColor);

    pnPenSize = panel("pnPenSize", 51);
    spPenSize = new QSpinBox(pnPenSize);
    spPenSize->setObjectName(QStringLiteral("spPenSize"));
    spPenSize->setFont(ControlFont(font()));
    spPenSize->setGeometry(3, 6, 42, 24);
    spPenSize->setRange(1, 100);
    spPenSize->setSingleStep(1);
    spPenSize->setValue(20);
    spPenSize->setEnabled(false);
    spPenSize->setToolTip(u"Дебелина на четката"_s);
    if (auto* edit = spPenSize->findChild<QLineEdit*>())
        edit->setAcceptDrops(false);

    tbProcesAllPages = button("tbProcesAllPages", acSetMultiplayMode);
    separator("ToolButton9");
    QToolButton* help = button("ToolButton12", acHelpOnline);
    help->setCursor(Qt::WhatsThisCursor);
}

void TMainForm::CreatePageArea() {
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setBackgroundRole(QPalette::Dark);
    ScrollBox1->setWidgetResizable(false);

    FScrollContent = new QWidget;
    FScrollContent->setObjectName(QStringLiteral("ScrollBox1Content"));
    FScrollContent->resize(0, 0);
    imgView = new TPageView(FScrollContent);
    imgView->setObjectName(QStringLiteral("imgView"));
    imgView->setGeometry(0, 0, 0, 0);
    ScrollBox1->setWidget(FScrollContent);
    FScrollContent->setAutoFillBackground(false);
    setCentralWidget(ScrollBox1);

    ScrollBox1->installEventFilter(this);
    ScrollBox1->viewport()->installEventFilter(this);

    connect(imgView, &TPageView::MouseDown, this, &TMainForm::imgViewMouseDown);
    connect(imgView, &TPageView::MouseMove, this, &TMainForm::imgViewMouseMove);
    connect(imgView, &TPageView::MouseUp, this, &TMainForm::imgViewMouseUp);
    connect(imgView, &TPageView::MouseLeave, this, &TMainForm::imgViewMouseLeave);
    connect(imgView, &TPageView::MouseWheel, this, &TMainForm::imgViewMouseWheel);
}

// ---------------------------------------------------------------------------------------
// Window events

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            names << url.toLocalFile();
    }
    event->acceptProposedAction();
    FormDropFiles(names);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edCurPage && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            edCurPageKeyPress(QChar(u'\r'));
        else if (!key->text().isEmpty())
            edCurPageKeyPress(key->text().front());
    } else if (watched == ScrollBox1 && event->type() == QEvent::Resize) {
        ScrollBox1Resize();
    } else if (watched == ScrollBox1->viewport() && event->type() == QEvent::Resize) {
        UpdateScrollSteps();
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// The update pass

void TMainForm::UpdateActions() {
    if (FUpdating)
        return; // an error box shown by this pass runs an event loop of its own
    FUpdating = true;
    acSaveAsUpdate();
    acPrintUpdate();
    acPageUpUpdate();
    acPageDownUpdate();
    acCopyUpdate();
    acDrawPolylineUpdate();
    acSetMultiplayModeUpdate();
    FUpdating = false;
}

// ---------------------------------------------------------------------------------------
// Start, end and file intake

void TMainForm::acExitExecute() {
    Guard([&] { close(); });
}

void TMainForm::LoadFile(const QString& fileName) {
    const TBusyPointer busy{ScrollBox1, imgView, ToolBar1, this};
    TMyMagic* magick = GetMagick();
    const int before = magick->GetPageCount();
    magick->AddFile(fileName);
    if (magick->GetPageCount() > before)
        magick->SetPageIndex(before);
    ShowPage();
    UpdatePageInfo();
}

void TMainForm::SetFileName(const QString& fileName) {
    if (fileName == FFileName)
        return;
    FFileName = fileName;
    setWindowTitle(ExtractFileName(fileName) + u" - "_s + ApplicationTitle());
}

void TMainForm::acOpenExecute() {
    Guard([&] {
        FinishStroke();
        const QString fileName = FDesktop.fileDialogs->ExecuteOpen(this);
        if (fileName.isEmpty())
            return;
        GetMagick()->Clear();
        try {
            LoadFile(fileName);
        } catch (...) {
            // The former document is gone: show the empty one, without its name.
            SetFileName(QString());
            ShowPage();
            UpdatePageInfo();
            throw;
        }
        SetFileName(fileName);
    });
}

void TMainForm::acAddExecute() {
    Guard([&] {
        FinishStroke();
        const QString fileName = FDesktop.fileDialogs->ExecuteOpen(this);
        if (fileName.isEmpty())
            return;
        LoadFile(fileName);
    });
}

void TMainForm::acFileNewExecute() {
    Guard([&] {
        FinishStroke();
        GetMagick()->Clear();
        SetFileName(QString());
        ShowPage();
        UpdatePageInfo();
    });
}

void TMainForm::FormShow() {
    Guard([&] {
        if (FArguments.isEmpty())
            return;
        const QString fileName = FArguments.first();
        if (IsPdfName(fileName)) {
            LoadFile(fileName);
            SetFileName(fileName);
        }
    });
}

void TMainForm::FormDropFiles(const QStringList& fileNames) {
    Guard([&] {
        FinishStroke();
        for (const QString& fileName : fileNames) {
            if (IsPdfName(fileName))
                LoadFile(fileName);
        }
    });
}

// ---------------------------------------------------------------------------------------
// Page view

void TMainForm::ShowPage() {
    GetMagick()->DrawToBitmap(*FBitmap);
    imgView->update();
    ResizeImage();
}

void TMainForm::ResizeImage() {
    const int w = static_cast<int>(FBitmap->width() * FScale);
    const int h = static_cast<int>(FBitmap->height() * FScale);
    const int dx = ScrollBox1->width() - w;
    const int dy = ScrollBox1->height() - h;
    const int left = dx > 0 ? dx / 2 : 0;
    const int top = dy > 0 ? dy / 2 : 0;
    FScrollContent->resize(left + w, top + h);
    imgView->setGeometry(left, top, w, h);
}

void TMainForm::UpdatePageInfo() {
    lbPageCount->setText(QString::number(GetMagick()->GetPageCount()));
    lbPageCount->adjustSize(); // the label fits its text
    edCurPage->setText(QString::number(GetMagick()->GetPageIndex() + 1));
}

void TMainForm::UpdateScrollSteps() {
    const QSize visible = ScrollBox1->viewport()->size();
    ScrollBox1->horizontalScrollBar()->setSingleStep(visible.width() / 10);
    ScrollBox1->verticalScrollBar()->setSingleStep(visible.height() / 10);
}

void TMainForm::cbScaleChange() {
    Guard([&] {
        FScale = (cbScale->currentIndex() + 1) * 0.25f;
        ResizeImage();
    });
}

void TMainForm::imgViewMouseWheel(int wheelDelta) {
    Guard([&] {
        const int index = cbScale->currentIndex();
        {
            const QSignalBlocker quiet(cbScale); // the change is handled once, below
            if (wheelDelta > 0 && index < cbScale->count() - 1)
                cbScale->setCurrentIndex(index + 1);
            else if (wheelDelta < 0 && index > 0)
                cbScale->setCurrentIndex(index - 1);
        }
        cbScaleChange();
    });
}

void TMainForm::ScrollBox1Resize() {
    Guard([&] { ResizeImage(); });
}

// ---------------------------------------------------------------------------------------
// Navigation

void TMainForm::acPageUpExecute() {
    Guard([&] {
        FinishStroke();
        GetMagick()->SetPageIndex(GetMagick()->GetPageIndex() - 1);
        ShowPage();
        UpdatePageInfo();
    });
}

void TMainForm::acPageDownExecute() {
    Guard([&] {
        FinishStroke();
        GetMagick()->SetPageIndex(GetMagick()->GetPageIndex() + 1);
        ShowPage();
        UpdatePageInfo();
    });
}

void TMainForm::acPageUpUpdate() {
    Guard([&] {
        acPageUp->setEnabled(GetMagick()->GetPageIndex() > 0);
        pnPages->setEnabled(GetMagick()->GetPageCount() > 0);
        pnScale->setEnabled(pnPages->isEnabled());
    });
}

void TMainForm::acPageDownUpdate() {
    Guard([&] {
        acPageDown->setEnabled(GetMagick()->GetPageIndex() < GetMagick()->GetPageCount() - 1);
    });
}

void TMainForm::edCurPageKeyPress(QChar key) {
    Guard([&] {
        if (key != u'\r')
            return;
        bool ok = false;
        int n = edCurPage->text().toInt(&ok, 10);
        if (!ok)
            n = -1;
        if (n < 1 || n > GetMagick()->GetPageCount()) {
            UpdatePageInfo();
            return;
        }
        if (GetMagick()->GetPageIndex() + 1 == n)
            return;
        FinishStroke();
        GetMagick()->SetPageIndex(n - 1);
        ShowPage();
    });
}

// ---------------------------------------------------------------------------------------
// Brush

void TMainForm::acDrawPolylineExecute() {
    Guard([&] {
        acDrawPolyline->setChecked(!acDrawPolyline->isChecked());
        FDrawMode = acDrawPolyline->isChecked();
        if (FDrawMode)
            imgView->setCursor(Qt::CrossCursor);
        else
            imgView->unsetCursor();
    });
}

void TMainForm::acDrawPolylineUpdate() {
    Guard([&] {
        acDrawPolyline->setEnabled(GetMagick()->GetPageCount() > 0);
        const bool enabled = acDrawPolyline->isEnabled();
        acSetColor->setEnabled(enabled);
        btnSetColor->setEnabled(enabled);
        spPenSize->setEnabled(enabled);
    });
}

void TMainForm::acSetColorExecute() {
    Guard([&] { btnSetColor->click(); });
}

void TMainForm::acSetMultiplayModeExecute() {
    Guard([&] { acSetMultiplayMode->setChecked(!acSetMultiplayMode->isChecked()); });
}

void TMainForm::acSetMultiplayModeUpdate() {
    Guard([&] { acSetMultiplayMode->setEnabled(GetMagick()->GetPageCount() > 1); });
}

void TMainForm::imgViewMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y) {
    Guard([&] {
        // A further button pressed while another is held belongs to the gesture under way.
        if (FPressed && (buttons & ~Qt::MouseButtons(button)))
            return;
        // A gesture whose release never arrived (another window took the pointer) ends
        // here, as its release would have ended it.
        FinishStroke();
        FPressed = true;
        FDownX = x;
        FDownY = y;
        imgView->Pen().setColor(btnSetColor->ButtonColor());
        imgView->Pen().setWidth(spPenSize->value());
        FPointCount = 1;
        FPoints[0] = {x / FScale, y / FScale};
        imgView->setCursor(FDrawMode ? Qt::CrossCursor : Qt::SizeAllCursor);
    });
}

void TMainForm::imgViewMouseMove(Qt::MouseButtons buttons, int x, int y) {
    Guard([&] {
        // The moves of a gesture arrive here wherever the pointer is, over the page, its
        // margin, the scroll bars or outside the window; the core clips the stroke to the
        // page.
        if (!FPressed || !(buttons & Qt::LeftButton) || !FDrawMode)
            return;
        if (FPointCount == PointCapacity) {
            // A full buffer is burned as it stands, and the stroke goes on from its last
            // point.
            const PointInfo last = FPoints[FPointCount - 1];
            BurnStroke();
            FPoints[0] = last;
            FPointCount = 1;
        }
        FPoints[FPointCount] = {x / FScale, y / FScale};
        ++FPointCount;
        if (!FBitmap->isNull()) {
            const PointInfo& from = FPoints[FPointCount - 2];
            const PointInfo& to = FPoints[FPointCount - 1];
            QPainter painter(FBitmap);
            painter.setPen(imgView->Pen());
            painter.drawLine(QPoint(RoundToPixel(from.x), RoundToPixel(from.y)),
                             QPoint(RoundToPixel(to.x), RoundToPixel(to.y)));
            painter.end();
            imgView->update();
        }
    });
}

void TMainForm::imgViewMouseLeave() {
    Guard([&] {
        // Leaving ends no gesture: its moves and its release still come here.
        if (!FPressed)
            imgView->unsetCursor();
    });
}

void TMainForm::imgViewMouseUp(Qt::MouseButton, Qt::MouseButtons buttons, int x, int y) {
    Guard([&] {
        if (buttons != Qt::NoButton)
            return; // a button is still held: the gesture goes on
        const auto resetCursor = qScopeGuard([this] { imgView->unsetCursor(); });
        // A release ends the gesture: its points are used at most once, and a release that
        // no press on the view started neither pans nor burns.
        const bool pressed = std::exchange(FPressed, false);
        const auto clearStroke = qScopeGuard([this] { FPointCount = 0; });
        if (!pressed)
            return;
        if (FPointCount > 1) {
            BurnStroke();
        } else if (!FDrawMode && (x != FDownX || y != FDownY)) {
            QWidget* focus = QApplication::focusWidget();
            ScrollBox1->setEnabled(false);
            QScrollBar* horz = ScrollBox1->horizontalScrollBar();
            QScrollBar* vert = ScrollBox1->verticalScrollBar();
            horz->setValue(horz->value() + FDownX - x);
            vert->setValue(vert->value() + FDownY - y);
            ScrollBox1->setEnabled(true);
            if (focus && ScrollBox1->isAncestorOf(focus))
                focus->setFocus();
            else if (focus == ScrollBox1)
                ScrollBox1->setFocus();
        }
    });
}

void TMainForm::FinishStroke() {
    const bool pressed = std::exchange(FPressed, false);
    const auto clearStroke = qScopeGuard([this] { FPointCount = 0; });
    if (pressed && FPointCount > 1)
        BurnStroke();
}

void TMainForm::BurnStroke() {
    TMyMagic* magick = GetMagick();
    const int cur = magick->GetPageIndex();
    if (cur < 0)
        return;
    const int last = acSetMultiplayMode->isChecked() ? magick->GetPageCount() - 1 : cur;
    const QPen& pen = imgView->Pen();
    const std::uint32_t colour = ColourValue(pen.color());
    const int width = pen.width();

    try {
        // Burning many pages takes a while: show it.
        std::optional<TBusyPointer> busy;
        if (last > cur)
            busy.emplace(std::initializer_list<QWidget*>{ScrollBox1, imgView, ToolBar1, this});
        const auto restore = qScopeGuard([&] {
            if (magick->GetPageIndex() != cur)
                magick->SetPageIndex(cur);
        });
        for (int i = cur; i <= last; ++i) {
            magick->SetPageIndex(i);
            magick->DrawStroke(colour, width, FPointCount, FPoints.data());
        }
    } catch (...) {
        // The gesture ends, and the page shows what did get burned.
        FPressed = false;
        FPointCount = 0;
        ShowPage();
        throw;
    }
    // The page is shown as the document now holds it: the screen, Copy and Print agree
    // with what was burned.
    ShowPage();
}

// ---------------------------------------------------------------------------------------
// Output

void TMainForm::acSaveAsExecute() {
    Guard([&] {
        FinishStroke();
        const QString proposed = FFileName.isEmpty() ? QString() : ProposeSaveName(FFileName);
        const QString fileName = FDesktop.fileDialogs->ExecuteSave(this, proposed);
        if (fileName.isEmpty())
            return;
        QString written;
        {
            // Writing hundreds of pages takes a while: say so, as loading does.
            const TBusyPointer busy{ScrollBox1, imgView, ToolBar1, this};
            written = GetMagick()->SaveToFile(fileName);
        }
        // The document is named after the file really written: with several pages saved
        // as PNG or JPEG, the first of the numbered files.
        SetFileName(written);
    });
}

void TMainForm::acSaveAsUpdate() {
    Guard([&] { acSaveAs->setEnabled(GetMagick()->GetPageCount() > 0); });
}

void TMainForm::acCopyExecute() {
    Guard([&] {
        FinishStroke();
        QImage image(imgView->width(), imgView->height(), QImage::Format_RGB32);
        if (!image.isNull() && !FBitmap->isNull()) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(imgView->rect(), *FBitmap);
        }
        FDesktop.clipboard->SetImage(image);
    });
}

void TMainForm::acCopyUpdate() {
    Guard([&] { acCopy->setEnabled(GetMagick()->GetPageCount() > 0); });
}

void TMainForm::acPrintExecute() {
    Guard([&] {
        FinishStroke();
        PrintDocument(*GetMagick(), *FDesktop.print, this, FFileName);
    });
}

void TMainForm::acPrintUpdate() {
    Guard([&] { acPrint->setEnabled(GetMagick()->GetPageCount() > 0); });
}

// ---------------------------------------------------------------------------------------
// About and help

void TMainForm::acAboutExecute() {
    Guard([&] {
        if (FAboutBox)
            FAboutBox->exec();
    });
}

void TMainForm::acHelpOnlineExecute() {
    Guard([&] { FDesktop.shell->Open(QUrl(ManualAddress())); });
}

} // namespace inkveil
