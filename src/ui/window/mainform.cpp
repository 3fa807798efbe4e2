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
#include "pagearea.h"
#include "pageview.h"
#include "printing.h"
#include "savename.h"
#include "shell.h"
#include "verify.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <map>
#include <optional>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(TDesktop desktop, QStringList arguments, QWidget* parent)
    : QMainWindow(parent), FDesktop(std::move(desktop)), FArguments(std::move(arguments)) {
    setObjectName(QStringLiteral("MainForm"));
    InitIcons();
    FSession = std::make_unique<TDocumentSession>(
        [this](const QString& what, TRunOn where, const std::function<void(TWork&)>& work) {
            RunLongWork(what, where, work);
        });
    SetupUi(this);
    FBrush = std::make_unique<TBrushTool>(
        *ScrollBox1, *FSession,
        [this] {
            return TBrushSettings{FDrawMode, FScale, btnSetColor->ButtonColor(),
                                  spPenSize->value(), acSetMultiplayMode->isChecked()};
        },
        [this] { ShowPage(); });
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(true);

    // The client area below the menu bar is 703 x 657; the window is centred on the desktop.
    resize(703, 657 + menuBar()->sizeHint().height());
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    // The caption marks a document with burns not saved, the desktop's way.
    connect(&FSession->History(), &THistory::ModifiedChanged, this, &QWidget::setWindowModified);
    connect(FSession.get(), &TDocumentSession::PagesArrived, this,
            Guarded(&TMainForm::LoadPagesArrived));
    connect(FSession.get(), &TDocumentSession::LoadEnded, this, Guarded(&TMainForm::LoadEnded));
    FAskYesNo = [this](const QString& question) {
        QMessageBox box(QMessageBox::Question, ApplicationTitle(), question, QMessageBox::NoButton,
                        this);
        box.setObjectName(u"QuestionBox"_s);
        QPushButton* yes = box.addButton(u"Да"_s, QMessageBox::YesRole);
        QPushButton* no = box.addButton(u"Не"_s, QMessageBox::NoRole);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    };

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
    if (!LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QStringList names = LocalFiles(event->mimeData());
    event->acceptProposedAction();
    Guard([&] { FormDropFiles(names); });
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
    // A password is asked here, between reads, never while the read runs in the background
    // (which holds the window's input): the read stops at the protected file and begins
    // again with the password given.
    std::map<QString, std::string> passwords;
    std::map<QString, int> wrongTries;
    const TPasswordSource given = [&passwords](const QString& fileName, int attempt) {
        const auto known = passwords.find(fileName);
        return attempt == 1 && known != passwords.end() ? TPassword::Of(known->second)
                                                        : TPassword::NoneLeft();
    };
    TDocumentSession::TRead read;
    for (;;) {
        try {
            read = FSession->ReadFiles(fileNames, given);
            break;
        } catch (const TPasswordRefused& refused) {
            const QString& fileName = refused.FileName();
            if (refused.Given() && ++wrongTries[fileName] >= MaxPasswordTries)
                throw;
            const std::optional<QString> password =
                FDesktop.passwords->AskPassword(this, fileName, refused.Given());
            if (!password)
                throw TCancelled();
            passwords[fileName] = password->toUtf8().toStdString();
        }
    }
    InformWarnings(read.warnings);
    return read;
}

void TMainForm::InformWarnings(const QStringList& warnings) {
    if (warnings.isEmpty())
        return;
    // Damage read past: the pages may not show all of the file. Told once the pages are on
    // the screen.
    QTimer::singleShot(0, this, [this, warnings] {
        Guard([&] {
            FDesktop.prompts->Inform(
                this, u"Документът е зареден, но при четенето има предупреждения: "
                      u"страниците може да не показват всичко от файла.\n\n"_s +
                          warnings.join(u'\n'));
        });
    });
}

void TMainForm::OpenDocument(const QString& fileName, bool named) {
    // Passwords as ReadFiles asks them, between attempts; the load keeps its own copy.
    std::map<QString, std::string> passwords;
    int wrongTries = 0;
    for (;;) {
        const TPasswordSource given = [passwords](const QString& name, int attempt) {
            const auto known = passwords.find(name);
            return attempt == 1 && known != passwords.end() ? TPassword::Of(known->second)
                                                            : TPassword::NoneLeft();
        };
        try {
            FCaptionBeforeLoad = windowTitle();
            FSession->Open(fileName, given);
            break;
        } catch (const TPasswordRefused& refused) {
            if (refused.Given() && ++wrongTries >= MaxPasswordTries)
                throw;
            const std::optional<QString> password =
                FDesktop.passwords->AskPassword(this, refused.FileName(), refused.Given());
            if (!password)
                throw TCancelled();
            passwords[refused.FileName()] = password->toUtf8().toStdString();
        }
    }
    if (FSession->Loading()) {
        // The document is named once it holds the whole file; until then the caption names
        // none, and the status bar tells what is being opened.
        FLoadName = named ? fileName : QString();
        FSession->SetFileName(QString());
        setWindowTitle(ApplicationTitle() + u"[*]"_s);
    } else if (named) {
        SetFileName(fileName);
    }
    DocumentChanged();
    ShowLoad();
    if (!FSession->Loading())
        InformWarnings(FSession->LoadWarnings());
}

void TMainForm::LoadPagesArrived() {
    // The page count only: a page number being typed stays as typed.
    lbPageCount->setText(QString::number(GetMagick()->GetPageCount()));
    lbPageCount->adjustSize();
    ShowLoad();
}

void TMainForm::LoadEnded() {
    ShowLoad();
    if (const std::exception_ptr failure = FSession->TakeLoadFailure()) {
        // The document before the open is back.
        setWindowTitle(FCaptionBeforeLoad);
        DocumentChanged();
        QString message;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        if (FSession->LoadFailureLostChanges())
            message += u"\n\nПромените по заредените страници са загубени."_s;
        ShowHandlerError(this, *FDesktop.errorBox,
                         std::make_exception_ptr(std::runtime_error(message.toStdString())));
        return;
    }
    if (FLoadName.isEmpty())
        setWindowTitle(FCaptionBeforeLoad);
    else
        SetFileName(FLoadName);
    UpdatePageInfo();
    InformWarnings(FSession->LoadWarnings());
}

void TMainForm::ShowLoad() {
    if (!FSession->Loading()) {
        sbLoad->hide();
        return;
    }
    const int arrived = FSession->LoadArrived();
    const int total = std::max(FSession->LoadTotal(), arrived);
    lbLoad->setText(u"Отваряне на „%1“: %2 от %3"_s.arg(ExtractFileName(FSession->LoadingFile()))
                        .arg(arrived)
                        .arg(total));
    pbLoad->setMaximum(std::max(total, 1));
    pbLoad->setValue(arrived);
    sbLoad->show();
}

void TMainForm::btnCancelLoadClick() {
    FinishStroke();
    if (!FSession->Loading())
        return;
    if (FSession->History().IsModified() &&
        !FAskYesNo(u"Отварянето на „%1“ ще бъде прекратено и промените по заредените страници "
                   u"ще бъдат загубени. Да бъде ли прекратено?"_s.arg(
                       ExtractFileName(FSession->LoadingFile()))))
        return;
    FLoadName.clear(); // the document before the open keeps its name
    FSession->CancelLoad();
    // The document before the open is back.
    setWindowTitle(FCaptionBeforeLoad);
    DocumentChanged();
}

void TMainForm::AppendPages(TDocumentSession::TRead read, int firstShown) {
    FSession->Append(std::move(read), firstShown);
    DocumentChanged();
}

bool TMainForm::MaySetDocumentAside() {
    FinishStroke();
    // A file being opened is opened whole first: its unsaved changes are then asked about.
    FSession->WaitForLoad();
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
    OpenDocument(fileName, true);
}

void TMainForm::acAddExecute() {
    FinishStroke();
    FSession->WaitForLoad();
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
    OpenDocument(fileName, true);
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
    // One file dropped on no document opens it.
    if (pdfNames.size() == 1 && !FSession->Loading() && GetMagick()->GetPageCount() == 0) {
        OpenDocument(pdfNames.first(), false);
        return;
    }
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
    ScrollBox1->Layout(FScale);
}

void TMainForm::UpdatePageInfo() {
    lbPageCount->setText(QString::number(GetMagick()->GetPageCount()));
    lbPageCount->adjustSize(); // the label fits its text
    edCurPage->setText(QString::number(GetMagick()->GetPageIndex() + 1));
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
    FBrush->Down(button, buttons, x, y);
}

void TMainForm::imgViewMouseMove(Qt::MouseButtons buttons, int x, int y) {
    FBrush->Move(buttons, x, y);
}

void TMainForm::imgViewMouseLeave() {
    FBrush->Leave();
}

void TMainForm::imgViewMouseUp(Qt::MouseButton, Qt::MouseButtons buttons, int x, int y) {
    FBrush->Up(buttons, x, y);
}

void TMainForm::FinishStroke() {
    FBrush->Finish();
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
    ScrollBox1->CentreOn(around, FScale);
}

// ---------------------------------------------------------------------------------------
// Output

bool TMainForm::SaveDocumentAs() {
    FinishStroke();
    // Every page is there before a name is asked.
    FSession->WaitForLoad();
    const QString& name = FSession->FileName();
    const QString proposed = name.isEmpty() ? QString() : ProposeSaveName(name);
    const QString fileName = FDesktop.fileDialogs->ExecuteSave(this, proposed);
    if (fileName.isEmpty())
        return false;
    // The document is named after the file really written: with several pages saved as PNG
    // or JPEG, the first of the numbered files.
    SetFileName(FSession->SaveAs(fileName));
    // Every file was checked before it was kept; the user is told so without a click.
    ScrollBox1->ShowNotice(VerifiedText(GetMagick()->GetVerifiedPages()));
    return true;
}

void TMainForm::acSaveAsExecute() {
    SaveDocumentAs();
}

void TMainForm::acSaveAsUpdate() {
    acSaveAs->setEnabled(GetMagick()->GetPageCount() > 0);
}

void TMainForm::acCopyExecute() {
    FinishStroke();
    FDesktop.clipboard->SetImage(ScrollBox1->Snapshot());
}

void TMainForm::acCopyUpdate() {
    acCopy->setEnabled(GetMagick()->GetPageCount() > 0);
}

void TMainForm::acPrintExecute() {
    FinishStroke();
    FSession->WaitForLoad();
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
