#pragma once

// The work folder: long work under a modal progress dialog, and the busy pointer. Built on
// the session (whose runner it serves) and the core.

#include "documentsession.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class QProgressDialog;
class QWidget;

namespace inkveil {

// Long work of the window (opening, adding, saving, printing, burning or undoing on many
// pages) with a modal progress dialog that appears after half a second, says what is being
// done and how far it is ("Страница 37 от 101"), and offers "Отказ". From the start of the
// work to its end no input reaches the window, so nothing queued is replayed afterwards,
// and the window's close button is held back; the window keeps being painted.
class TLongWork final : public TWork {
public:
    // window: the window whose input is held back; what: the work, as the dialog says it.
    TLongWork(QWidget* window, QString what);
    ~TLongWork() override;
    TLongWork(const TLongWork&) = delete;
    TLongWork& operator=(const TLongWork&) = delete;

    // Runs work on a thread of its own while this thread keeps the window painted and the
    // dialog alive. Returns when the work has ended, rethrowing what it threw (TCancelled
    // when the user cancelled). The work must not touch any widget.
    void RunInBackground(const std::function<void(TProgress&)>& work);
    // Runs work on this thread; its reports and stop questions keep the dialog alive.
    void RunHere(const std::function<void(TProgress&)>& work);

    // Thread-safe.
    void Report(int done, int total) override;
    bool StopRequested() override;
    // What the dialog says is being done, from the next refresh on (the work moving on to
    // its next file, say). Thread-safe.
    void SetWhat(const QString& what) override;

    // The dialog, once shown (for the tests); null before.
    QProgressDialog* Dialog() const;
    // How long the dialog waits before it appears, in milliseconds.
    static constexpr int ShowDelay = 500;
    // For the tests, whose work is too quick to be stopped otherwise: how long the dialogs
    // of all work started from now on wait (ShowDelay until set).
    static void SetShowDelayForTests(int milliseconds);

private:
    class TInputHold;
    void Refresh();

    static inline std::atomic<int> FShowDelay{ShowDelay};

    QPointer<QWidget> FWindow;
    std::mutex FWhatLock;
    QString FWhat;
    QPointer<QProgressDialog> FDialog;
    QElapsedTimer FStarted;
    QElapsedTimer FLastEvents;
    std::atomic<int> FDone{0};
    std::atomic<int> FTotal{0};
    std::atomic<bool> FStop{false};
    bool FRefreshing = false;
};

} // namespace inkveil
