#pragma once

// The fixture of the main window's tests: a folder for the files a test makes, the desktop's
// fakes, and the window, made anew by each test that needs one.

#include "mainform_fakes.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QAction;

namespace inkveil {
class TMainForm;
}

// Qt Test runs the slots below for every test class derived from this one. A derived class
// that declares a slot of the same name replaces it, and calls it first from its own.
class TWindowTest : public QObject {
    Q_OBJECT
public:
    TWindowTest();
    ~TWindowTest() override;

protected slots:
    // The folder is there.
    void initTestCase();
    // New fakes: no answers queued, nothing recorded.
    void init();
    // The window is closed and destroyed, and the progress dialog's delay is as the program
    // has it.
    void cleanup();

protected:
    // The file name in the test's folder.
    QString Path(const QString& name) const { return FDir.filePath(name); }
    // Makes the window on the fakes with the command line given (files are read once it is
    // shown), shows it and waits until it is on the screen.
    void MakeForm(const QStringList& arguments = {});
    // Opens the file (a whole path) through the open command; no error may be shown.
    void Open(const QString& name);
    // Runs the window's command as the user does: between update passes, which the event
    // loop runs whenever it is about to wait, so that a command not enabled does nothing.
    // An open returns once the whole file is in (or its load has ended otherwise).
    void Trigger(QAction* action);
    // Drops the files on the window: its drop handler, run inside the error guard, and waits
    // for a file it opens to be in whole.
    void Drop(const QStringList& fileNames);
    // Waits, turning the event loop, until no file is being opened.
    void WaitForLoad();

    QTemporaryDir FDir;
    fakes::TDesktop FDesktop;
    std::unique_ptr<inkveil::TMainForm> FForm;
};
