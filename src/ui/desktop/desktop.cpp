/*
 * Supplies the Qt implementations behind the desktop seams: file dialogs, colour picker,
 * clipboard, error box, prompts and password prompt. TDesktop::Qt bundles them with the shell and
 * print seam into one TDesktop. Each class builds one modal Qt dialog on the stack, runs it with
 * exec() and reads it back after it closes. Nothing outlives a call except the file dialogs'
 * remembered names and filters. Those are kept in three separate memories, for opened documents,
 * saved files and target lists, so each kind of dialog reopens where its own kind was last chosen.
 */
#include "seams.h"

#include "constants.h"
#include "filenames.h"
#include "printing.h"
#include "savename.h"
#include "shell.h"

#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {

namespace {

// dlgOpen and dlgSave. Like the dialogs they stand for, they keep the last chosen name
// and filter between uses; the open dialog starts in the folder "~" as given.
class TQtFileDialogs : public TFileDialogs {
public:
    // Returns the chosen path, or an empty string on cancel. Only an accepted choice updates the
    // remembered name and filter, so after a cancel the next dialog starts where the last accepted
    // one did.
    QString ExecuteOpen(QWidget* parent) override {
        QFileDialog dialog(parent, u"Изберете PDF документ"_s);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // AnyFile rather than ExistingFile, so the dialog itself does not refuse a name that does
        // not exist; the caller gets whatever was typed.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setNameFilter(
            u"Adobe PDF (*.pdf);;JPEG (*.jp*g);;PNG (*.png);;TIFF (*.tif*);;ВСИЧКИ (*.*)"_s);
        // With no remembered filter, the dialog keeps its own default selection among the listed
        // filters.
        if (!FOpenFilter.isEmpty())
            dialog.selectNameFilter(FOpenFilter);
        // Before any accepted choice the dialog starts in the folder given as "~". Afterwards it
        // opens in the last file's folder with that file preselected.
        if (FOpenName.isEmpty()) {
            dialog.setDirectory(u"~"_s);
        } else {
            dialog.setDirectory(QFileInfo(FOpenName).absolutePath());
            dialog.selectFile(FOpenName);
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        FOpenName = dialog.selectedFiles().constFirst();
        FOpenFilter = dialog.selectedNameFilter();
        return FOpenName;
    }

    // A non-empty proposed name replaces the remembered save name before the dialog opens, so it
    // stays remembered even if the user cancels. An empty one reopens at the last saved file.
    // Returns empty on cancel.
    QString ExecuteSave(QWidget* parent, const QString& proposed) override {
        QFileDialog dialog(parent, u"Запис на файл"_s);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setViewMode(QFileDialog::Detail);
        // The dialog does not ask before returning the name of a file that already exists.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilter(u"Adobe Acrobat (*.pdf);;PNG (*.png);;JPEG (*.jpg)"_s);
        if (!FSaveFilter.isEmpty())
            dialog.selectNameFilter(FSaveFilter);
        // A name typed without an extension gets the chosen type's.
        dialog.setDefaultSuffix(FilterSuffix(dialog.selectedNameFilter()));
        // The suffix follows any filter the user switches to while the dialog is open. The
        // connection's context is the stack-held dialog, so the connection ends with it and the
        // captured reference cannot outlive it.
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterSuffix(filter)); });
        if (!proposed.isEmpty())
            FSaveName = proposed;
        if (!FSaveName.isEmpty()) {
            dialog.setDirectory(QFileInfo(FSaveName).absolutePath());
            dialog.selectFile(FSaveName);
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        // The filter is stored before the name is adjusted, because SaveNameForFilter takes it to
        // decide the extension.
        FSaveFilter = dialog.selectedNameFilter();
        // Not every platform's dialog adds the extension itself.
        FSaveName = SaveNameForFilter(dialog.selectedFiles().constFirst(), FSaveFilter);
        return FSaveName;
    }

    // Target lists have a folder of their own, kept apart from the documents'.
    QString ExecuteOpenList(QWidget* parent) override {
        QFileDialog dialog(parent, u"Зареждане на списък за търсене"_s);
        SetUpListDialog(dialog, QFileDialog::AcceptOpen);
        // ExistingFile makes the dialog accept only a list file that is already there.
        dialog.setFileMode(QFileDialog::ExistingFile);
        return ExecuteListDialog(dialog);
    }

    QString ExecuteSaveList(QWidget* parent) override {
        QFileDialog dialog(parent, u"Запазване на списък за търсене"_s);
        SetUpListDialog(dialog, QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(u"json"_s);
        return ExecuteListDialog(dialog);
    }

private:
    // Shared by both list dialogs. Until a list has been chosen, the dialog opens in its default
    // folder; afterwards it opens in the last list's folder with that file selected.
    void SetUpListDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode) const {
        dialog.setAcceptMode(mode);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setNameFilter(u"Списъци за търсене (*.json)"_s);
        if (!FListName.isEmpty()) {
            dialog.setDirectory(QFileInfo(FListName).absolutePath());
            dialog.selectFile(FListName);
        }
    }

    // Loading and saving share FListName, so the save dialog offers the last loaded list and the
    // other way round.
    QString ExecuteListDialog(QFileDialog& dialog) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        FListName = dialog.selectedFiles().constFirst();
        return FListName;
    }

    // Remembered for the object's lifetime. Each is updated only by an accepted dialog, except
    // FSaveName, which also takes a non-empty proposed name.
    QString FOpenName;
    QString FOpenFilter;
    QString FSaveName;
    QString FSaveFilter;
    QString FListName;
};

class TQtColorDialog : public TColorDialog {
public:
    QColor Execute(QWidget* parent, const QColor& initial) override {
        return QColorDialog::getColor(initial, parent);
    }
};

class TQtClipboard : public TClipboard {
public:
    void SetImage(const QImage& image) override { QGuiApplication::clipboard()->setImage(image); }
};

class TQtErrorBox : public TErrorBox {
public:
    // Returns true only when the end-program button was clicked. Escape maps to the continue
    // button, so closing the box any other way keeps the program running.
    bool Show(QWidget* parent, const QString& message) override {
        QMessageBox box(QMessageBox::Critical, ApplicationTitle(), message,
                        QMessageBox::NoButton, parent);
        QPushButton* goOn = box.addButton(u"Продължи"_s, QMessageBox::AcceptRole);
        QPushButton* end = box.addButton(u"Край на програмата"_s, QMessageBox::DestructiveRole);
        box.setDefaultButton(goOn);
        box.setEscapeButton(goOn);
        box.exec();
        return box.clickedButton() == end;
    }
};

class TQtPrompts : public TPrompts {
public:
    // Only the save and discard buttons are tested. Escape, the cancel button or any other way of
    // closing the box all end in Cancel.
    TSaveAnswer AskSaveChanges(QWidget* parent) override {
        QMessageBox box(QMessageBox::Warning, ApplicationTitle(),
                        u"Документът има промени, които не са записани. Да бъдат ли записани?"_s,
                        QMessageBox::NoButton, parent);
        // The object name lets findChild locate the box while it is open.
        box.setObjectName(u"SaveChangesBox"_s);
        QPushButton* save = box.addButton(u"Записване"_s, QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(u"Без записване"_s, QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(u"Отказ"_s, QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save)
            return TSaveAnswer::Save;
        if (box.clickedButton() == discard)
            return TSaveAnswer::Discard;
        return TSaveAnswer::Cancel;
    }

    void Inform(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Information, ApplicationTitle(), text,
                        QMessageBox::Ok, parent);
        box.setObjectName(u"NoticeBox"_s);
        // Selectable text lets the user copy the notice.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box.exec();
    }
};

class TQtPasswordPrompt : public TPasswordPrompt {
public:
    // Returns nullopt on cancel. An accepted empty field comes back as an empty string, not
    // nullopt. After a wrong password, the label drops the file name and only asks again.
    std::optional<QString> AskPassword(QWidget* parent, const QString& fileName,
                                       bool wrongBefore) override {
        QInputDialog dialog(parent);
        dialog.setObjectName(u"PasswordDialog"_s);
        dialog.setWindowTitle(u"Паролата на документа"_s);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextEchoMode(QLineEdit::Password);
        dialog.setCancelButtonText(u"Отказ"_s);
        // A name that is not UTF-8 shows its foreign bytes as replacement characters.
        const QString name = QString::fromStdString(Utf8(ExtractFileName(fileName)));
        dialog.setLabelText(
            wrongBefore ? u"Паролата не е вярна. Опитайте отново:"_s
                        : u"Документът „%1“ е защитен с парола. Въведете паролата:"_s.arg(name));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    }
};

} // namespace

// Each call builds a fresh set of objects. The file dialogs' remembered names live in the instance
// made here, so callers share them only by sharing this TDesktop.
TDesktop TDesktop::Qt() {
    TDesktop desktop;
    desktop.fileDialogs = std::make_shared<TQtFileDialogs>();
    desktop.colorDialog = std::make_shared<TQtColorDialog>();
    desktop.clipboard = std::make_shared<TQtClipboard>();
    desktop.errorBox = std::make_shared<TQtErrorBox>();
    desktop.shell = std::make_shared<TQtShell>();
    desktop.print = std::make_shared<TQtPrintSeam>();
    desktop.prompts = std::make_shared<TQtPrompts>();
    desktop.passwords = std::make_shared<TQtPasswordPrompt>();
    return desktop;
}

} // namespace inkveil
