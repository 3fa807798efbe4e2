#pragma once

// Stand-ins for the desktop seams of the main window, and small fixtures for its tests.

#include "seams.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace inkveil {
class TMainForm;
}

namespace fakes {

// Answers the open and save dialogs from queues; an empty queue answers "cancel".
class TFileDialogs : public inkveil::TFileDialogs {
public:
    QString ExecuteOpen(QWidget* parent) override;
    QString ExecuteSave(QWidget* parent, const QString& proposed) override;
    QString ExecuteOpenList(QWidget* parent) override;
    QString ExecuteSaveList(QWidget* parent) override;

    QStringList openAnswers;
    QStringList saveAnswers;
    // The target-list dialogs' answers.
    QStringList listOpenAnswers;
    QStringList listSaveAnswers;
    int openCalls = 0;
    // The name each save dialog was preset with (empty: left as it was).
    QStringList saveProposals;
};

class TColorDialog : public inkveil::TColorDialog {
public:
    QColor Execute(QWidget* parent, const QColor& initial) override;

    QColor answer; // invalid: cancel
    QList<QColor> initials;
};

class TClipboard : public inkveil::TClipboard {
public:
    void SetImage(const QImage& image) override;

    QImage image;
    int assignments = 0;
};

class TErrorBox : public inkveil::TErrorBox {
public:
    bool Show(QWidget* parent, const QString& message) override;

    QStringList messages;
};

class TShell : public inkveil::TShell {
public:
    bool Open(const QUrl& url) override;

    QList<QUrl> opened;
    bool works = true; // false: the desktop has no handler for any address
};

// Answers the unsaved-changes question from a queue; an empty queue answers "Отказ".
class TPrompts : public inkveil::TPrompts {
public:
    inkveil::TSaveAnswer AskSaveChanges(QWidget* parent) override;
    void Inform(QWidget* parent, const QString& text) override;

    QList<inkveil::TSaveAnswer> answers;
    int asked = 0;
    QStringList notices;
};

// Answers the password question from a queue; an empty queue answers "Отказ".
class TPasswordPrompt : public inkveil::TPasswordPrompt {
public:
    std::optional<QString> AskPassword(QWidget* parent, const QString& fileName,
                                       bool wrongBefore) override;

    QList<std::optional<QString>> answers;
    // Each question: the file it names, and whether it said the last password was wrong.
    QStringList fileNames;
    QList<bool> saidWrong;
};

// One fake of each kind, handed to the window as its desktop. Printing is not reached.
struct TDesktop {
    std::shared_ptr<TFileDialogs> fileDialogs = std::make_shared<TFileDialogs>();
    std::shared_ptr<TColorDialog> colorDialog = std::make_shared<TColorDialog>();
    std::shared_ptr<TClipboard> clipboard = std::make_shared<TClipboard>();
    std::shared_ptr<TErrorBox> errorBox = std::make_shared<TErrorBox>();
    std::shared_ptr<TShell> shell = std::make_shared<TShell>();
    std::shared_ptr<TPrompts> prompts = std::make_shared<TPrompts>();
    std::shared_ptr<TPasswordPrompt> passwords = std::make_shared<TPasswordPrompt>();

    inkveil::TDesktop Seams() const;
};

// Writes a PDF with one page per colour, each page filled with its colour. The size is in
// inches, so at 150 dots per inch a page of 2 x 1 inches comes in as 300 x 150 pixels.
void WritePdf(const QString& fileName, const QList<QColor>& pageColours, QSizeF inches);

// Writes a PNG of the given pixel size filled with one colour.
void WritePng(const QString& fileName, int width, int height, const QColor& colour);

// Writes an A4 PDF of the given number of pages with a line of text on each, made by
// Ghostscript: long enough that reading or writing it shows the progress dialog.
void WriteLongPdf(const QString& fileName, int pages);

// Grey levels that tell pages apart: page k (0-based) is filled with PageColour(k).
QColor PageColour(int page);

// Every page of the window's document as it renders, the current page left as it was.
QList<QImage> Pages(inkveil::TMainForm& form);

} // namespace fakes
