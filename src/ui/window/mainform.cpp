#include "mainform.h"

#include "busypointer.h"
#include "colorbutton.h"
#include "constants.h"
#include "filenames.h"
#include "findcontroller.h"
#include "findpanel.h"
#include "guard.h"
#include "history.h"
#include "identity.h"
#include "longwork.h"
#include "pageview.h"
#include "printing.h"
#include "savename.h"
#include "verify.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {

TMainForm* MainForm = nullptr;

namespace {

// Halves to the even neighbour, as the default floating-point rounding mode does.
int RoundToPixel(double v) {
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

TMainForm::TMainForm(TDesktop desktop, QStringList arguments, QWidget* parent)
    : QMainWindow(parent), FDesktop(std::move(desktop)), FArguments(std::move(arguments)) {
    setObjectName(QStringLiteral("MainForm"));
    InitIcons();
    FSession = std::make_unique<TDocumentSession>(
        [this](const QString& what, TRunOn where, const std::function<void(TWork&)>& work) {
            RunLongWork(what, where, work);
        });
    CreateImageList();
    CreateActions();
    CreateToolBar();
    CreatePageArea();
    CreateFindPanel();
    CreateMenus();
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(true);

    // The client area below the menu bar is 703 x 657; the window is centred on the desktop.
    resize(703, 657 + menuBar()->sizeHint().height());
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    // The caption marks a document with burns not saved, the desktop's way.
    connect(&FSession->History(), &THistory::ModifiedChanged, this, &QWidget::setWindowModified);

    FormCreate();

    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &TMainForm::UpdateActions);
}

TMainForm::~TMainForm() {
    // The panel and its dock are taken down with the window's children, after this class is
    // gone: nothing they signal on the way may reach its handlers.
    pnFind->disconnect();
    dkFind->toggleViewAction()->disconnect(this);
    FormDestroy();
}

void TMainForm::FormCreate() {
    Guard([&] { FMagickSession.emplace(); });
    FScale = 1.0;
    FBitmap = &imgView->Bitmap();
    setWindowTitle(ApplicationTitle() + u"[*]"_s);
}

void TMainForm::FormDestroy() {
    FSession.reset();
    FMagickSession.reset();
}

TMyMagic* TMainForm::GetMagick() {
    return &FSession->Document();
}

THistory& TMainForm::History() const {
    return FSession->History();
}

const QString& TMainForm::FileName() const {
    return FSession->FileName();
}

void TMainForm::Connect(QAction* action, void (TMainForm::*execute)()) {
    connect(action, &QAction::triggered, this, [this, action, execute] {
        // A check command's own handler turns its check state over; undo the toolkit's
        // automatic toggle first.
        if (action->isCheckable())
            action->setChecked(!action->isChecked());
        Guard([&] { (this->*execute)(); });
    });
}

// ---------------------------------------------------------------------------------------
// Window events

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        // The window comes first: the command line's file is read once it is on the screen.
        QTimer::singleShot(0, this, [this] { FormShowOncePainted(0); });
    }
}

void TMainForm::FormShowOncePainted(int tries) {
    // Waits for the window to be exposed (a second at most: a window shown minimised never
    // is), and for other work or a modal dialog to end.
    const QWindow* window = windowHandle();
    const bool hidden = window && !window->isExposed() && tries < 100;
    if (hidden || FWorking > 0 || QApplication::activeModalWidget()) {
        QTimer::singleShot(hidden ? 10 : 50, this,
                           [this, tries] { FormShowOncePainted(tries + 1); });
        return;
    }
    repaint(); // now, not when the event loop next turns
    Guard([&] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

void TMainForm::FormCloseQuery(bool& canClose) {
    canClose = false;
    Guard([&] { canClose = MaySetDocumentAside(); });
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
    Guard([&] { FormDropFiles(names); });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edCurPage && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QChar typed = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                                ? QChar(u'\r')
                                : key->text().isEmpty() ? QChar() : key->text().front();
        if (!typed.isNull())
            Guard([&] { edCurPageKeyPress(typed); });
    } else if (watched == ScrollBox1 && event->type() == QEvent::Resize) {
        Guard([&] { ScrollBox1Resize(); });
        PlaceNotice();
    } else if (watched == ScrollBox1->viewport() && event->type() == QEvent::Resize) {
        UpdateScrollSteps();
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// The update pass and long work

void TMainForm::UpdateActions() {
    if (FUpdating)
        return; // an error box shown by this pass runs an event loop of its own
    if (FWorking > 0)
        return; // work in the background is using the document; the pass runs after it
    FUpdating = true;
    for (void (TMainForm::*update)() :
         {&TMainForm::acSaveAsUpdate, &TMainForm::acPrintUpdate, &TMainForm::acPageUpUpdate,
          &TMainForm::acPageDownUpdate, &TMainForm::acCopyUpdate, &TMainForm::acDrawPolylineUpdate,
          &TMainForm::acSetMultiplayModeUpdate, &TMainForm::acUndoUpdate, &TMainForm::acRedoUpdate,
          &TMainForm::acZoomInUpdate, &TMainForm::acZoomOutUpdate, &TMainForm::acFindUpdate})
        Guard([&] { (this->*update)(); });
    FUpdating = false;
}

void TMainForm::RunLongWork(const QString& what, TRunOn where,
                            const std::function<void(TWork&)>& work) {
    const TBusyPointer busy{ScrollBox1, imgView, ToolBar1, this};
    // The update pass waits meanwhile; it runs again when the event loop next waits.
    ++FWorking;
    const auto resume = qScopeGuard([this] { --FWorking; });
    TLongWork longWork(this, what);
    const auto run = [&](TProgress&) { work(longWork); };
    if (where == TRunOn::Background)
        longWork.RunInBackground(run);
    else
        longWork.RunHere(run);
}

// ---------------------------------------------------------------------------------------
// Start, end and file intake

void TMainForm::acExitExecute() {
    close();
}

void TMainForm::SetFileName(const QString& fileName) {
    if (fileName == FSession->FileName())
        return;
    FSession->SetFileName(fileName);
    setWindowTitle(ExtractFileName(fileName) + u"[*] - "_s + ApplicationTitle());
}

TDocumentSession::TRead TMainForm::ReadFiles(const QStringList& fileNames) {
    TDocumentSession::TRead read = FSession->ReadFiles(fileNames);
    if (!read.warnings.isEmpty()) {
        // Damage read past: the pages may not show all of the file. Told once the pages
        // are on the screen.
        QTimer::singleShot(0, this, [this, warnings = read.warnings] {
            Guard([&] {
                FDesktop.prompts->Inform(
                    this, u"Документът е зареден, но при четенето има предупреждения: "
                          u"страниците може да не показват всичко от файла.\n\n"_s +
                              warnings.join(u'\n'));
            });
        });
    }
    return read;
}

void TMainForm::AppendPages(TDocumentSession::TRead read, int firstShown) {
    FSession->Append(std::move(read), firstShown);
    DocumentChanged();
}

bool TMainForm::MaySetDocumentAside() {
    FinishStroke();
    if (!FSession->History().IsModified())
        return true;
    switch (FDesktop.prompts->AskSaveChanges(this)) {
    case TSaveAnswer::Save:
        return SaveDocumentAs();
    case TSaveAnswer::Discard:
        return true;
    case TSaveAnswer::Cancel:
        break;
    }
    return false;
}

void TMainForm::acOpenExecute() {
    if (!MaySetDocumentAside())
        return;
    const QString fileName = FDesktop.fileDialogs->ExecuteOpen(this);
    if (fileName.isEmpty())
        return;
    // The whole file was read: only now does it replace the document.
    FSession->Replace(ReadFiles({fileName}));
    SetFileName(fileName);
    DocumentChanged();
}

void TMainForm::acAddExecute() {
    FinishStroke();
    const QString fileName = FDesktop.fileDialogs->ExecuteOpen(this);
    if (fileName.isEmpty())
        return;
    AppendPages(ReadFiles({fileName}), 0);
}

void TMainForm::acFileNewExecute() {
    if (!MaySetDocumentAside())
        return;
    FSession->Clear();
    SetFileName(QString());
    DocumentChanged();
}

void TMainForm::FormShow() {
    if (FArguments.isEmpty())
        return;
    // Whatever its type: a file manager hands over images too ("Open with"), and the
    // intake knows a file by its contents.
    const QString fileName = FArguments.first();
    AppendPages(ReadFiles({fileName}), 0);
    SetFileName(fileName);
}

void TMainForm::FormDropFiles(const QStringList& fileNames) {
    FinishStroke();
    QStringList pdfNames;
    for (const QString& fileName : fileNames) {
        if (IsPdfName(fileName))
            pdfNames << fileName;
    }
    if (pdfNames.isEmpty())
        return;
    // All of them or none: a file that cannot be read leaves the document as it was.
    TDocumentSession::TRead read = ReadFiles(pdfNames);
    const int lastFileStart = read.lastFileStart;
    AppendPages(std::move(read), lastFileStart);
}

// ---------------------------------------------------------------------------------------
// Page view

void TMainForm::DocumentChanged() {
    FFind->DocumentChanged();
    ShowPage();
    UpdatePageInfo();
}

void TMainForm::ShowPage() {
    GetMagick()->DrawToBitmap(*FBitmap);
    imgView->SetOutline(FFind->OutlineOn(GetMagick()->GetPageIndex()));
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
    FScale = (cbScale->currentIndex() + 1) * 0.25f;
    ResizeImage();
}

void TMainForm::StepZoom(int steps) {
    const int index = cbScale->currentIndex();
    {
        const QSignalBlocker quiet(cbScale); // the change is handled once, below
        if (steps > 0 && index < cbScale->count() - 1)
            cbScale->setCurrentIndex(index + 1);
        else if (steps < 0 && index > 0)
            cbScale->setCurrentIndex(index - 1);
    }
    cbScaleChange();
}

void TMainForm::imgViewMouseWheel(int wheelDelta) {
    StepZoom(wheelDelta);
}

void TMainForm::acZoomInExecute() {
    StepZoom(1);
}

void TMainForm::acZoomInUpdate() {
    acZoomIn->setEnabled(GetMagick()->GetPageCount() > 0 &&
                         cbScale->currentIndex() < cbScale->count() - 1);
}

void TMainForm::acZoomOutExecute() {
    StepZoom(-1);
}

void TMainForm::acZoomOutUpdate() {
    acZoomOut->setEnabled(GetMagick()->GetPageCount() > 0 && cbScale->currentIndex() > 0);
}

void TMainForm::ScrollBox1Resize() {
    ResizeImage();
}

// ---------------------------------------------------------------------------------------
// Navigation

void TMainForm::acPageUpExecute() {
    FinishStroke();
    GetMagick()->SetPageIndex(GetMagick()->GetPageIndex() - 1);
    ShowPage();
    UpdatePageInfo();
}

void TMainForm::acPageDownExecute() {
    FinishStroke();
    GetMagick()->SetPageIndex(GetMagick()->GetPageIndex() + 1);
    ShowPage();
    UpdatePageInfo();
}

void TMainForm::acPageUpUpdate() {
    acPageUp->setEnabled(GetMagick()->GetPageIndex() > 0);
    pnPages->setEnabled(GetMagick()->GetPageCount() > 0);
    pnScale->setEnabled(pnPages->isEnabled());
}

void TMainForm::acPageDownUpdate() {
    acPageDown->setEnabled(GetMagick()->GetPageIndex() < GetMagick()->GetPageCount() - 1);
}

void TMainForm::edCurPageKeyPress(QChar key) {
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
}

// ---------------------------------------------------------------------------------------
// Brush

void TMainForm::acDrawPolylineExecute() {
    acDrawPolyline->setChecked(!acDrawPolyline->isChecked());
    FDrawMode = acDrawPolyline->isChecked();
    if (FDrawMode)
        imgView->setCursor(Qt::CrossCursor);
    else
        imgView->unsetCursor();
}

void TMainForm::acDrawPolylineUpdate() {
    acDrawPolyline->setEnabled(GetMagick()->GetPageCount() > 0);
    const bool enabled = acDrawPolyline->isEnabled();
    acSetColor->setEnabled(enabled);
    btnSetColor->setEnabled(enabled);
    spPenSize->setEnabled(enabled);
}

void TMainForm::acSetColorExecute() {
    btnSetColor->click();
}

void TMainForm::acSetMultiplayModeExecute() {
    acSetMultiplayMode->setChecked(!acSetMultiplayMode->isChecked());
}

void TMainForm::acSetMultiplayModeUpdate() {
    acSetMultiplayMode->setEnabled(GetMagick()->GetPageCount() > 1);
}

void TMainForm::imgViewMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y) {
    // A further button pressed while another is held belongs to the gesture under way.
    if (FGesture.Pressed() && (buttons & ~Qt::MouseButtons(button)))
        return;
    // A gesture whose release never arrived (another window took the pointer) ends
    // here, as its release would have ended it.
    FinishStroke();
    imgView->Pen().setColor(btnSetColor->ButtonColor());
    imgView->Pen().setWidth(spPenSize->value());
    FGesture.Press(x, y, FScale);
    imgView->setCursor(FDrawMode ? Qt::CrossCursor : Qt::SizeAllCursor);
}

void TMainForm::imgViewMouseMove(Qt::MouseButtons buttons, int x, int y) {
    if (!FGesture.Pressed() || !(buttons & Qt::LeftButton) || !FDrawMode)
        return;
    if (!FGesture.Add(x, y, FScale)) {
        // A full buffer is burned as it stands, and the stroke goes on from its last point.
        BurnStroke();
        FGesture.Continue();
        FGesture.Add(x, y, FScale);
    }
    if (!FBitmap->isNull()) {
        FGesture.DrawLastSegment(*FBitmap, imgView->Pen());
        imgView->update();
    }
}

void TMainForm::imgViewMouseLeave() {
    // Leaving ends no gesture: its moves and its release still come here.
    if (!FGesture.Pressed())
        imgView->unsetCursor();
}

void TMainForm::imgViewMouseUp(Qt::MouseButton, Qt::MouseButtons buttons, int x, int y) {
    if (buttons != Qt::NoButton)
        return; // a button is still held: the gesture goes on
    const auto resetCursor = qScopeGuard([this] { imgView->unsetCursor(); });
    // A release ends the gesture: its points are used at most once, and a release that
    // no press on the view started neither pans nor burns.
    const bool pressed = FGesture.End();
    const auto clearStroke = qScopeGuard([this] { FGesture.ClearPoints(); });
    if (!pressed)
        return;
    if (FGesture.PointCount() > 1) {
        BurnStroke();
    } else if (!FDrawMode && (x != FGesture.DownX() || y != FGesture.DownY())) {
        QWidget* focus = QApplication::focusWidget();
        ScrollBox1->setEnabled(false);
        QScrollBar* horz = ScrollBox1->horizontalScrollBar();
        QScrollBar* vert = ScrollBox1->verticalScrollBar();
        horz->setValue(horz->value() + FGesture.DownX() - x);
        vert->setValue(vert->value() + FGesture.DownY() - y);
        ScrollBox1->setEnabled(true);
        if (focus && ScrollBox1->isAncestorOf(focus))
            focus->setFocus();
        else if (focus == ScrollBox1)
            ScrollBox1->setFocus();
    }
}

void TMainForm::FinishStroke() {
    const bool pressed = FGesture.End();
    const auto clearStroke = qScopeGuard([this] { FGesture.ClearPoints(); });
    if (pressed && FGesture.PointCount() > 1)
        BurnStroke();
}

void TMainForm::BurnStroke() {
    TMyMagic& magick = *GetMagick();
    const int cur = magick.GetPageIndex();
    if (cur < 0)
        return;
    const int last = acSetMultiplayMode->isChecked() ? magick.GetPageCount() - 1 : cur;
    const std::uint32_t colour = ColourValue(imgView->Pen().color());
    const int width = imgView->Pen().width();
    const int count = FGesture.PointCount();
    const PointInfo* points = FGesture.Points();

    TBurn burn{u"Четка"_s, u"Нанасяне на четката върху страниците"_s, cur, {}, {}, FGesture.Burned()};
    for (int page = cur; page <= last; ++page)
        burn.pages.push_back(page);
    burn.burnPage = [&](int page, TBurnRecorder& recorder) {
        recorder.Change(page, magick.StrokeBounds(page, width, count, points),
                        [&] { magick.DrawStroke(page, colour, width, count, points); });
    };
    // The page is shown as the document now holds it: the screen, Copy and Print agree
    // with what was burned, or with what was put back.
    const auto show = qScopeGuard([this] { ShowPage(); });
    try {
        FSession->Burn(burn);
    } catch (...) {
        // The gesture ends with a burn that did not.
        FGesture.Reset();
        throw;
    }
    // The next part of a stroke that goes on joins this step.
    FGesture.SetBurned(FGesture.Pressed());
}

// ---------------------------------------------------------------------------------------
// Undo and redo

void TMainForm::acUndoExecute() {
    FinishStroke();
    const auto show = qScopeGuard([this] {
        ShowPage();
        UpdatePageInfo();
    });
    FSession->Undo();
}

void TMainForm::acUndoUpdate() {
    acUndo->setEnabled(FSession->History().CanUndo());
}

void TMainForm::acRedoExecute() {
    FinishStroke();
    const auto show = qScopeGuard([this] {
        ShowPage();
        UpdatePageInfo();
    });
    FSession->Redo();
}

void TMainForm::acRedoUpdate() {
    acRedo->setEnabled(FSession->History().CanRedo());
}

// ---------------------------------------------------------------------------------------
// Find and mark

void TMainForm::SetRecogniser(TRecognise recognise) {
    FSession->SetRecogniser(std::move(recognise));
}

void TMainForm::acFindExecute() {
    acFind->setChecked(!acFind->isChecked());
    dkFind->setVisible(acFind->isChecked());
    if (acFind->isChecked()) {
        pnFind->edFindText->setFocus();
        pnFind->edFindText->selectAll();
    }
}

void TMainForm::acFindUpdate() {
    pnFind->SetSearchEnabled(GetMagick()->GetPageCount() > 0);
}

void TMainForm::dkFindShownChanged(bool shown) {
    acFind->setChecked(shown);
    FFind->PanelShown(shown);
}

void TMainForm::ShowHit(const TFindHit& hit) {
    // To the hit's page as Page Up and Page Down go, its boxes outlined there.
    GetMagick()->SetPageIndex(hit.page);
    ShowPage();
    UpdatePageInfo();
    // The hit in the middle of the page area, as far as the page lets it.
    QRect around;
    for (const QRect& box : hit.boxes)
        around |= box;
    const QPointF centre = imgView->geometry().topLeft() + QPointF(around.center()) * FScale;
    const QSize visible = ScrollBox1->viewport()->size();
    ScrollBox1->ensureVisible(RoundToPixel(centre.x()), RoundToPixel(centre.y()),
                              visible.width() / 2, visible.height() / 2);
}

// ---------------------------------------------------------------------------------------
// Output

bool TMainForm::SaveDocumentAs() {
    FinishStroke();
    const QString& name = FSession->FileName();
    const QString proposed = name.isEmpty() ? QString() : ProposeSaveName(name);
    const QString fileName = FDesktop.fileDialogs->ExecuteSave(this, proposed);
    if (fileName.isEmpty())
        return false;
    // The document is named after the file really written: with several pages saved as PNG
    // or JPEG, the first of the numbered files.
    SetFileName(FSession->SaveAs(fileName));
    // Every file was checked before it was kept; the user is told so without a click.
    ShowNotice(VerifiedText(GetMagick()->GetVerifiedPages()));
    return true;
}

void TMainForm::ShowNotice(const QString& text) {
    lbNotice->setText(text);
    lbNotice->show();
    PlaceNotice();
    FNoticeTimer->start(NoticeTime);
}

void TMainForm::PlaceNotice() {
    if (!lbNotice->isVisible())
        return;
    lbNotice->adjustSize();
    const QRect area = ScrollBox1->viewport()->geometry();
    lbNotice->move(area.center().x() - lbNotice->width() / 2,
                   std::max(area.top(), area.bottom() - lbNotice->height() - 16));
    lbNotice->raise();
}

void TMainForm::acSaveAsExecute() {
    SaveDocumentAs();
}

void TMainForm::acSaveAsUpdate() {
    acSaveAs->setEnabled(GetMagick()->GetPageCount() > 0);
}

void TMainForm::acCopyExecute() {
    FinishStroke();
    QImage image(imgView->width(), imgView->height(), QImage::Format_RGB32);
    if (!image.isNull() && !FBitmap->isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(imgView->rect(), *FBitmap);
    }
    FDesktop.clipboard->SetImage(image);
}

void TMainForm::acCopyUpdate() {
    acCopy->setEnabled(GetMagick()->GetPageCount() > 0);
}

void TMainForm::acPrintExecute() {
    FinishStroke();
    const TMyMagic& magick = *GetMagick();
    const std::optional<TPrintJob> job =
        AskPrintJob(magick, *FDesktop.print, this, FSession->FileName());
    if (!job)
        return;
    RunLongWork(u"Отпечатване на документа"_s, TRunOn::Here,
                [&](TWork& work) { PrintPages(magick, *FDesktop.print, *job, &work); });
}

void TMainForm::acPrintUpdate() {
    acPrint->setEnabled(GetMagick()->GetPageCount() > 0);
}

// ---------------------------------------------------------------------------------------
// About and help

void TMainForm::acAboutExecute() {
    if (FAboutBox)
        FAboutBox->exec();
}

void TMainForm::acHelpOnlineExecute() {
    const QUrl address(ManualAddress());
    if (!FDesktop.shell->Open(address))
        FDesktop.prompts->Inform(this, u"Онлайн помощта не може да бъде отворена. Отворете този "
                                       u"адрес в уеб браузър:\n%1"_s.arg(address.toString()));
}

} // namespace inkveil
