#pragma once

// The desktop folder: the seams to the desktop and their Qt-backed forms, the error guard,
// printing, the About box, the program's identity and translations. Built on work, the
// session and the core; knows no window.

// The program's ways out to the desktop, each behind a small interface so that tests
// can replace it. TDesktop bundles one of each; the program uses the Qt-backed ones.

#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QWidget;
class QPrinter;

namespace inkveil {

// Open and save file dialogs (dlgOpen, dlgSave). Each returns the chosen name, or an
// empty string when the user cancelled.
class TFileDialogs {
public:
    virtual ~TFileDialogs() = default;
    virtual QString ExecuteOpen(QWidget* parent) = 0;
    // proposed: the name to preset; an empty one leaves the dialog's previous name.
    virtual QString ExecuteSave(QWidget* parent, const QString& proposed) = 0;
    // The same for the search's target lists ("Списъци за търсене (*.json)").
    virtual QString ExecuteOpenList(QWidget* parent) = 0;
    virtual QString ExecuteSaveList(QWidget* parent) = 0;
};

// The standard colour dialog; returns an invalid colour on cancel.
class TColorDialog {
public:
    virtual ~TColorDialog() = default;
    virtual QColor Execute(QWidget* parent, const QColor& initial) = 0;
};

// The system clipboard.
class TClipboard {
public:
    virtual ~TClipboard() = default;
    virtual void SetImage(const QImage& image) = 0;
};

// The error box shown for an exception that left a handler. Returns true when the
// user chose to end the program.
class TErrorBox {
public:
    virtual ~TErrorBox() = default;
    virtual bool Show(QWidget* parent, const QString& message) = 0;
};

// The desktop's default handler for a web or mail address. Returns false when the desktop
// could not hand the address on (no browser or mail program, say).
class TShell {
public:
    virtual ~TShell() = default;
    virtual bool Open(const QUrl& url) = 0;
};

// What the user wants done with changes not yet saved before they would be set aside.
enum class TSaveAnswer { Save, Discard, Cancel };

// The questions and notices the main window puts to the user in a message box.
class TPrompts {
public:
    virtual ~TPrompts() = default;
    // The document has changes that are not saved: save them first ("Записване"), set them
    // aside ("Без записване"), or stay ("Отказ").
    virtual TSaveAnswer AskSaveChanges(QWidget* parent) = 0;
    // A notice with one button to close it; its text can be selected and copied.
    virtual void Inform(QWidget* parent, const QString& text) = 0;
};

// The question for the password of a protected document ("Паролата на документа"). Returns
// the password given, or nothing when the user chose Отказ. wrongBefore: the password given
// last was wrong, and the question says so.
class TPasswordPrompt {
public:
    virtual ~TPasswordPrompt() = default;
    virtual std::optional<QString> AskPassword(QWidget* parent, const QString& fileName,
                                               bool wrongBefore) = 0;
};

class TPrintSeam; // printing.h

struct TDesktop {
    std::shared_ptr<TFileDialogs> fileDialogs;
    std::shared_ptr<TColorDialog> colorDialog;
    std::shared_ptr<TClipboard> clipboard;
    std::shared_ptr<TErrorBox> errorBox;
    std::shared_ptr<TShell> shell;
    std::shared_ptr<TPrintSeam> print;
    std::shared_ptr<TPrompts> prompts;
    std::shared_ptr<TPasswordPrompt> passwords;

    // The real desktop: Qt's dialogs, clipboard, message boxes, QDesktopServices, printer.
    static TDesktop Qt();
};

} // namespace inkveil
