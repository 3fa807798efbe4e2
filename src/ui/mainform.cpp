#include "mainform.h"

#include "constants.h"

#include "busypointer.h"
#include "colorbutton.h"
#include "filenames.h"
#include "findpanel.h"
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
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {

TMainForm* MainForm = nullptr;

namespace {

// Halves to the even neighbour, as the default floating-point rounding mode does.
int RoundToPixel(double v) {
    return static_cast<int>(std::nearbyint(v));
}

std::uint32_t ColourValue(const QColor& c) {
    return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16;
}

// The progress dialog's words for reading a file.
QString ReadingText(const QString& fileName) {
    return u"Отваряне на „%1“"_s.arg(ExtractFileName(fileName));
}

// Puts the pixels a patch kept, from after the change or from before it, back into its page.
void PutPatch(TMyMagic& doc, const TPagePatch& patch, bool after) {
    doc.SetPageIndex(patch.page);
    doc.SetPixels(patch.topLeft, after ? patch.after : patch.before);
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
    CreateFindPanel();
    CreateMenus();
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(true);

    // The client area below the menu bar is 703 x 657; the window is centred on the desktop.
    resize(703, 657 + menuBar()->sizeHint().height());
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    FDocumentText = std::make_unique<TDocumentText>();
    FHistory = new THistory(
        [this](const TChange& change, bool after) { ApplyChange(change, after); }, this);
    // The caption marks a document with burns not saved, the desktop's way.
    connect(FHistory, &THistory::ModifiedChanged, this, &QWidget::setWindowModified);

    FormCreate();

    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &TMainForm::UpdateActions);
}

TMainForm::~TMainForm() {
    // The panel and its dock are taken down with the window's children, after this class is
    // gone: nothing they signal on the way may reach its handlers.
    pnFind->disconnect(this);
    dkFind->toggleViewAction()->disconnect(this);
    FormDestroy();
}


void TMainForm::FormCreate() {
    Guard([&] { FMagickSession.emplace(); });
    FMagick.reset();
    FScale = 1.0;
    FBitmap = &imgView->Bitmap();
    setWindowTitle(ApplicationTitle() + u"[*]"_s);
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
    FormShow();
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
    acSaveAsUpdate();
    acPrintUpdate();
    acPageUpUpdate();
    acPageDownUpdate();
    acCopyUpdate();
    acDrawPolylineUpdate();
    acSetMultiplayModeUpdate();
    acUndoUpdate();
    acRedoUpdate();
    acZoomInUpdate();
    acZoomOutUpdate();
    acFindUpdate();
    FUpdating = false;
}

void TMainForm::RunLongWork(const QString& what, TRunOn where,
                            const std::function<void(TLongWork&)>& work) {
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
    Guard([&] { close(); });
}

void TMainForm::SetFileName(const QString& fileName) {
    if (fileName == FFileName)
        return;
    FFileName = fileName;
    setWindowTitle(ExtractFileName(fileName) + u"[*] - "_s + ApplicationTitle());
}

std::unique_ptr<TMyMagic> TMainForm::ReadFiles(const QStringList& fileNames, int* lastFileStart) {
    auto pages = std::make_unique<TMyMagic>();
    int lastStart = 0;
    QStringList warnings;
    RunLongWork(ReadingText(fileNames.value(0)), TRunOn::Background, [&](TLongWork& work) {
        for (const QString& fileName : fileNames) {
            work.SetWhat(ReadingText(fileName));
            lastStart = pages->GetPageCount();
            pages->AddFile(fileName, &work);
            warnings << pages->Warnings();
        }
    });
    if (lastFileStart)
        *lastFileStart = lastStart;
    if (!warnings.isEmpty()) {
        // Damage read past: the pages may not show all of the file. Told once the pages
        // are on the screen.
        QTimer::singleShot(0, this, [this, warnings] {
            Guard([&] {
                FDesktop.prompts->Inform(
                    this, u"Документът е зареден, но при четенето има предупреждения: "
                          u"страниците може да не показват всичко от файла.\n\n"_s +
                              warnings.join(u'\n'));
            });
        });
    }
    return pages;
}

void TMainForm::AppendPages(TMyMagic& pages, int firstShown) {
    TMyMagic* magick = GetMagick();
    const int before = magick->GetPageCount();
    magick->AddPages(pages);
    if (magick->GetPageCount() > before)
        magick->SetPageIndex(before + firstShown);
    DocumentChanged();
    ShowPage();
    UpdatePageInfo();
}

bool TMainForm::MaySetDocumentAside() {
    FinishStroke();
    if (!FHistory->IsModified())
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
    Guard([&] {
        if (!MaySetDocumentAside())
            return;
        const QString fileName = FDesktop.fileDialogs->ExecuteOpen(this);
        if (fileName.isEmpty())
            return;
        std::unique_ptr<TMyMagic> pages = ReadFiles({fileName});
        // The whole file was read: only now does it replace the document.
        FMagick = std::move(pages);
        FHistory->Clear();
        DocumentChanged();
        SetFileName(fileName);
        ShowPage();
        UpdatePageInfo();
    });
}

void TMainForm::acAddExecute() {
    Guard([&] {
        FinishStroke();
        const QString fileName = FDesktop.fileDialogs->ExecuteOpen(this);
        if (fileName.isEmpty())
            return;
        std::unique_ptr<TMyMagic> pages = ReadFiles({fileName});
        AppendPages(*pages, 0);
    });
}

void TMainForm::acFileNewExecute() {
    Guard([&] {
        if (!MaySetDocumentAside())
            return;
        GetMagick()->Clear();
        FHistory->Clear();
        DocumentChanged();
        SetFileName(QString());
        ShowPage();
        UpdatePageInfo();
    });
}

void TMainForm::FormShow() {
    Guard([&] {
        if (FArguments.isEmpty())
            return;
        // Whatever its type: a file manager hands over images too ("Open with"), and the
        // intake knows a file by its contents.
        const QString fileName = FArguments.first();
        std::unique_ptr<TMyMagic> pages = ReadFiles({fileName});
        AppendPages(*pages, 0);
        SetFileName(fileName);
    });
}

void TMainForm::FormDropFiles(const QStringList& fileNames) {
    Guard([&] {
        FinishStroke();
        QStringList pdfNames;
        for (const QString& fileName : fileNames) {
            if (IsPdfName(fileName))
                pdfNames << fileName;
        }
        if (pdfNames.isEmpty())
            return;
        // All of them or none: a file that cannot be read leaves the document as it was.
        int lastFileStart = 0;
        std::unique_ptr<TMyMagic> pages = ReadFiles(pdfNames, &lastFileStart);
        AppendPages(*pages, lastFileStart);
    });
}

// ---------------------------------------------------------------------------------------
// Page view

void TMainForm::ShowPage() {
    GetMagick()->DrawToBitmap(*FBitmap);
    ShowOutline();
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
    Guard([&] { StepZoom(wheelDelta); });
}

void TMainForm::acZoomInExecute() {
    Guard([&] { StepZoom(1); });
}

void TMainForm::acZoomInUpdate() {
    Guard([&] {
        acZoomIn->setEnabled(GetMagick()->GetPageCount() > 0 &&
                             cbScale->currentIndex() < cbScale->count() - 1);
    });
}

void TMainForm::acZoomOutExecute() {
    Guard([&] { StepZoom(-1); });
}

void TMainForm::acZoomOutUpdate() {
    Guard([&] {
        acZoomOut->setEnabled(GetMagick()->GetPageCount() > 0 && cbScale->currentIndex() > 0);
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
        FGestureBurned = false;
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

    auto change = std::make_shared<TChange>();
    change->text = u"Четка"_s;
    change->page = cur;
    // Burns one page, keeping the pixels of the rectangle it changes from before and after.
    const auto burn = [&](int page) {
        magick->SetPageIndex(page);
        const QRect area = magick->StrokeBounds(width, FPointCount, FPoints.data()) &
                           QRect(QPoint(0, 0), magick->GetPageSize());
        if (area.isEmpty())
            return;
        change->patches.push_back({page, area.topLeft(), magick->GetPixels(area), QImage()});
        magick->DrawStroke(colour, width, FPointCount, FPoints.data());
        change->patches.back().after = magick->GetPixels(area);
    };

    try {
        const auto restore = qScopeGuard([&] { magick->SetPageIndex(cur); });
        if (last == cur) {
            burn(cur);
        } else {
            RunLongWork(u"Нанасяне на четката върху страниците"_s, TRunOn::Here,
                        [&](TLongWork& work) {
                            for (int page = cur; page <= last; ++page) {
                                CheckStop(&work);
                                burn(page);
                                work.Report(page - cur + 1, last - cur + 1);
                            }
                        });
        }
    } catch (...) {
        // Nothing of a burn that did not end stays: every page it reached is put back, and
        // the gesture ends.
        for (auto patch = change->patches.rbegin(); patch != change->patches.rend(); ++patch)
            PutPatch(*magick, *patch, false);
        magick->SetPageIndex(cur);
        FPressed = false;
        FPointCount = 0;
        FGestureBurned = false;
        ShowPage();
        throw;
    }
    // The next part of a stroke that goes on joins this step.
    const bool extendsLast = std::exchange(FGestureBurned, FPressed);
    if (!change->patches.empty())
        FHistory->Push(change, extendsLast);
    // The page is shown as the document now holds it: the screen, Copy and Print agree
    // with what was burned.
    ShowPage();
}

// ---------------------------------------------------------------------------------------
// Undo and redo

void TMainForm::acUndoExecute() {
    Guard([&] {
        FinishStroke();
        FHistory->Stack().undo();
    });
}

void TMainForm::acUndoUpdate() {
    Guard([&] { acUndo->setEnabled(FHistory->Stack().canUndo()); });
}

void TMainForm::acRedoExecute() {
    Guard([&] {
        FinishStroke();
        FHistory->Stack().redo();
    });
}

void TMainForm::acRedoUpdate() {
    Guard([&] { acRedo->setEnabled(FHistory->Stack().canRedo()); });
}

void TMainForm::ApplyChange(const TChange& change, bool after) {
    TMyMagic* magick = GetMagick();
    const int cur = magick->GetPageIndex();
    const auto& patches = change.patches;
    const int count = int(patches.size());
    // Redo puts the patches back first to last, undo last to first.
    const auto patchAt = [&](int k) -> const TPagePatch& {
        return patches[std::size_t(after ? k : count - 1 - k)];
    };
    int reached = 0;
    const auto apply = [&](TProgress* progress) {
        for (int k = 0; k < count; ++k) {
            CheckStop(progress);
            reached = k + 1;
            PutPatch(*magick, patchAt(k), after);
            if (progress)
                progress->Report(k + 1, count);
        }
    };
    const bool manyPages = std::any_of(patches.begin(), patches.end(),
                                       [&](const TPagePatch& p) { return p.page != change.page; });

    try {
        if (manyPages)
            RunLongWork(after ? u"Повтаряне на промяната"_s : u"Отменяне на промяната"_s,
                        TRunOn::Here, [&](TLongWork& work) { apply(&work); });
        else
            apply(nullptr);
    } catch (...) {
        // The document goes back to where it was before the step was begun.
        for (int k = reached - 1; k >= 0; --k)
            PutPatch(*magick, patchAt(k), !after);
        magick->SetPageIndex(cur);
        ShowPage();
        throw;
    }
    magick->SetPageIndex(change.page);
    ShowPage();
    UpdatePageInfo();
}

// ---------------------------------------------------------------------------------------
// Find and mark

void TMainForm::SetRecogniser(TRecognise recognise) {
    FDocumentText = std::make_unique<TDocumentText>(std::move(recognise));
}

void TMainForm::DocumentChanged() {
    FDocumentText->Clear();
    pnFind->ClearHits();
    SetOutline(-1, {});
}

void TMainForm::SetOutline(int page, std::vector<QRect> boxes) {
    FOutlinePage = page;
    FOutlineBoxes = std::move(boxes);
    ShowOutline();
}

void TMainForm::ShowOutline() {
    const int cur = FMagick ? FMagick->GetPageIndex() : -1;
    imgView->SetOutline(cur >= 0 && cur == FOutlinePage ? FOutlineBoxes : std::vector<QRect>());
}

void TMainForm::acFindExecute() {
    Guard([&] {
        acFind->setChecked(!acFind->isChecked());
        dkFind->setVisible(acFind->isChecked());
        if (acFind->isChecked()) {
            pnFind->edFindText->setFocus();
            pnFind->edFindText->selectAll();
        }
    });
}

void TMainForm::acFindUpdate() {
    Guard([&] { pnFind->SetSearchEnabled(GetMagick()->GetPageCount() > 0); });
}

void TMainForm::dkFindShownChanged(bool shown) {
    Guard([&] {
        acFind->setChecked(shown);
        // The outline belongs to the panel: it goes with it.
        if (!shown)
            pnFind->Deselect();
    });
}

void TMainForm::pnFindSearch() {
    Guard([&] { FindAndList(TReadMode::Search); });
}

void TMainForm::pnFindCheck() {
    Guard([&] {
        if (FindAndList(TReadMode::PixelsOnly) && pnFind->Hits().empty())
            ShowNotice(u"Проверка: нищо от търсеното не се чете на страниците"_s);
    });
}

bool TMainForm::FindAndList(TReadMode mode) {
    FinishStroke();
    const TFindSettings settings = pnFind->Settings();
    if (settings.IsEmpty()) {
        FDesktop.prompts->Inform(this, u"Няма какво да се търси: въведете текст или "
                                       u"изберете вид лични данни."_s);
        return false;
    }
    // A mistyped expression is told before the pages are read, which may take long.
    for (const QString& pattern : settings.regexes) {
        const QRegularExpression expression(pattern);
        if (!expression.isValid()) {
            FDesktop.prompts->Inform(this,
                                     u"„%1“ не е валиден регулярен израз: %2 (знак %3)."_s.arg(
                                         pattern, expression.errorString(),
                                         QString::number(expression.patternErrorOffset() + 1)));
            return false;
        }
    }
    TMyMagic* magick = GetMagick();
    if (magick->GetPageCount() == 0)
        return false;
    std::vector<TFindHit> hits;
    const QString title = mode == TReadMode::Search
                              ? u"Търсене в текста на страниците"_s
                              : u"Проверка: разпознаване на текста в страниците"_s;
    RunLongWork(title, TRunOn::Background, [&](TLongWork& work) {
        hits = SearchDocument(*magick, *FDocumentText, settings, &work, mode);
    });
    pnFind->SetHits(std::move(hits));
    return true;
}

void TMainForm::pnFindLoad() {
    Guard([&] {
        const QString fileName = FDesktop.fileDialogs->ExecuteOpenList(this);
        if (fileName.isEmpty())
            return;
        pnFind->SetSettings(LoadFindSettings(fileName));
    });
}

void TMainForm::pnFindSave() {
    Guard([&] {
        const QString fileName = FDesktop.fileDialogs->ExecuteSaveList(this);
        if (fileName.isEmpty())
            return;
        SaveFindSettings(fileName, pnFind->Settings());
    });
}

void TMainForm::pnFindHitSelect(int index) {
    Guard([&] {
        const std::vector<TFindHit>& hits = pnFind->Hits();
        if (index < 0 || index >= int(hits.size())) {
            SetOutline(-1, {});
            return;
        }
        const TFindHit& hit = hits[std::size_t(index)];
        // To the hit's page as Page Up and Page Down go, its boxes outlined there.
        FinishStroke();
        SetOutline(hit.page, hit.boxes);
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
    });
}

void TMainForm::pnFindMark() {
    Guard([&] {
        FinishStroke();
        const std::vector<TFindHit> hits = pnFind->CheckedHits();
        if (hits.empty())
            return;
        BurnMarks(MarkRects(hits, GetMagick()->GetPageSizes()));
    });
}

void TMainForm::BurnMarks(const std::vector<std::pair<int, QRect>>& marks) {
    TMyMagic* magick = GetMagick();
    const int cur = magick->GetPageIndex();
    if (cur < 0 || marks.empty())
        return;
    const std::uint32_t colour = ColourValue(btnSetColor->ButtonColor());

    auto change = std::make_shared<TChange>();
    change->text = u"Маркиране"_s;
    change->page = cur;
    // Burns one box, keeping the pixels it covers from before and after.
    const auto burn = [&](int page, const QRect& rect) {
        magick->SetPageIndex(page);
        const QRect area = rect & QRect(QPoint(0, 0), magick->GetPageSize());
        if (area.isEmpty())
            return;
        change->patches.push_back({page, area.topLeft(), magick->GetPixels(area), QImage()});
        magick->DrawBox(colour, area.x(), area.y(), area.width(), area.height());
        change->patches.back().after = magick->GetPixels(area);
    };
    std::vector<int> pages;
    for (const auto& mark : marks)
        pages.push_back(mark.first);
    std::sort(pages.begin(), pages.end());
    const int pageCount = int(std::unique(pages.begin(), pages.end()) - pages.begin());

    try {
        const auto restore = qScopeGuard([&] { magick->SetPageIndex(cur); });
        if (pageCount == 1) {
            for (const auto& [page, rect] : marks)
                burn(page, rect);
        } else {
            RunLongWork(u"Маркиране на намереното"_s, TRunOn::Here, [&](TLongWork& work) {
                // The marks come page by page: a page is done when the next mark is on another.
                int done = 0;
                work.Report(done, pageCount);
                for (std::size_t k = 0; k < marks.size(); ++k) {
                    CheckStop(&work);
                    burn(marks[k].first, marks[k].second);
                    if (k + 1 == marks.size() || marks[k + 1].first != marks[k].first)
                        work.Report(++done, pageCount);
                }
            });
        }
    } catch (...) {
        // Nothing of a burn that did not end stays: every page it reached is put back.
        for (auto patch = change->patches.rbegin(); patch != change->patches.rend(); ++patch)
            PutPatch(*magick, *patch, false);
        magick->SetPageIndex(cur);
        ShowPage();
        throw;
    }
    if (!change->patches.empty())
        FHistory->Push(change);
    // The page is shown as the document now holds it.
    ShowPage();
}

// ---------------------------------------------------------------------------------------
// Output

bool TMainForm::SaveDocumentAs() {
    FinishStroke();
    const QString proposed = FFileName.isEmpty() ? QString() : ProposeSaveName(FFileName);
    const QString fileName = FDesktop.fileDialogs->ExecuteSave(this, proposed);
    if (fileName.isEmpty())
        return false;
    TMyMagic* magick = GetMagick();
    QString written;
    RunLongWork(u"Записване на „%1“"_s.arg(ExtractFileName(fileName)), TRunOn::Background,
                [&](TLongWork& work) { written = magick->SaveToFile(fileName, &work); });
    // What was written is the saved state: a new history starts from it. The document is
    // named after the file really written: with several pages saved as PNG or JPEG, the
    // first of the numbered files.
    FHistory->Clear();
    SetFileName(written);
    // Every file was checked before it was kept; the user is told so without a click.
    ShowNotice(VerifiedText(magick->GetVerifiedPages()));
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
    Guard([&] { SaveDocumentAs(); });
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
        TMyMagic* magick = GetMagick();
        const std::optional<TPrintJob> job = AskPrintJob(*magick, *FDesktop.print, this, FFileName);
        if (!job)
            return;
        RunLongWork(u"Отпечатване на документа"_s, TRunOn::Here,
                    [&](TLongWork& work) { PrintPages(*magick, *FDesktop.print, *job, &work); });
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
    Guard([&] {
        const QUrl address(ManualAddress());
        if (!FDesktop.shell->Open(address))
            FDesktop.prompts->Inform(
                this, u"Онлайн помощта не може да бъде отворена. Отворете този адрес в уеб "
                      u"браузър:\n%1"_s.arg(address.toString()));
    });
}

} // namespace inkveil
