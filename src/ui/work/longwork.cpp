#include "longwork.h"
#include "constants.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {

// Holds back every input event that is not meant for the progress dialog, and the
// window's close requests, for as long as it lives.
class TLongWork::TInputHold : public QObject {
public:
    TInputHold(TLongWork& work) : FWork(work) { qApp->installEventFilter(this); }
    ~TInputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return !IsDialog(watched);
        case QEvent::Close:
            if (watched == FWork.FWindow) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    bool IsDialog(QObject* watched) const {
        const QWidget* dialog = FWork.FDialog;
        if (!dialog)
            return false;
        for (QObject* o = watched; o; o = o->parent()) {
            if (o == dialog)
                return true;
        }
        // Windows of the dialog's own (its pop-ups) have no parent object chain to it.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        return widget && widget->window() == dialog;
    }

    TLongWork& FWork;
};

TLongWork::TLongWork(QWidget* window, QString what) : FWindow(window), FWhat(std::move(what)) {}

TLongWork::~TLongWork() {
    delete FDialog;
}

void TLongWork::Report(int done, int total) {
    FDone = done;
    FTotal = total;
    if (QThread::currentThread() == qApp->thread())
        Refresh();
}

void TLongWork::SetShowDelayForTests(int milliseconds) {
    FShowDelay = milliseconds;
}

QProgressDialog* TLongWork::Dialog() const {
    return FDialog;
}

void TLongWork::SetWhat(const QString& what) {
    const std::lock_guard lock(FWhatLock);
    FWhat = what;
}

bool TLongWork::StopRequested() {
    if (QThread::currentThread() == qApp->thread())
        Refresh();
    return FStop;
}

// On the window's thread: shows the dialog once the work has taken long enough, brings it
// up to date, and lets the window paint and the dialog take its clicks.
void TLongWork::Refresh() {
    if (FRefreshing)
        return; // the dialog's own updates deliver events, and with them our timer
    FRefreshing = true;
    const auto done = qScopeGuard([this] { FRefreshing = false; });
    bool appeared = false;
    if (!FDialog && FStarted.isValid() && FStarted.elapsed() >= FShowDelay) {
        FDialog = new QProgressDialog(FWindow);
        FDialog->setObjectName(u"LongWorkDialog"_s);
        FDialog->setWindowTitle(ApplicationTitle());
        FDialog->setCancelButtonText(u"Отказ"_s);
        FDialog->setWindowModality(Qt::ApplicationModal);
        FDialog->setAutoClose(false);
        FDialog->setAutoReset(false);
        FDialog->setMinimumDuration(0);
        FDialog->setMinimumWidth(320);
        QObject::connect(FDialog, &QProgressDialog::canceled, FDialog, [this] { FStop = true; });
        FDialog->show();
        appeared = true;
    }
    if (FDialog) {
        if (FDialog->wasCanceled())
            FStop = true;
        const int total = FTotal;
        const int finished = FDone;
        FDialog->setMaximum(std::max(total, 0));
        FDialog->setValue(std::clamp(finished, 0, std::max(total, 0)));
        QString text;
        {
            const std::lock_guard lock(FWhatLock);
            text = FWhat;
        }
        if (total > 0)
            text += u'\n' + u"Страница %1 от %2"_s.arg(std::min(finished + 1, total)).arg(total);
        if (FStop)
            text += u'\n' + u"Спиране…"_s;
        FDialog->setLabelText(text);
    }
    // Work on this thread keeps the window alive between its steps, a few dozen times a
    // second at most; a dialog that has just appeared is painted at once.
    if (appeared || !FLastEvents.isValid() || FLastEvents.elapsed() >= 30) {
        FLastEvents.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void TLongWork::RunHere(const std::function<void(TProgress&)>& work) {
    const TInputHold hold(*this);
    FStarted.start();
    FLastEvents.start();
    const auto hide = [this] {
        if (FDialog)
            FDialog->hide();
    };
    try {
        work(*this);
    } catch (...) {
        hide();
        throw;
    }
    hide();
}

void TLongWork::RunInBackground(const std::function<void(TProgress&)>& work) {
    const TInputHold hold(*this);
    FStarted.start();
    QEventLoop loop;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        try {
            work(*this);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [this] {
        FLastEvents.start(); // the loop itself delivers the window's events here
        Refresh();
    });
    tick.start(40);
    while (!finished)
        loop.exec();
    worker.join();
    tick.stop();
    if (FDialog)
        FDialog->hide();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace inkveil
