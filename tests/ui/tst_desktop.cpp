// The Qt-backed desktop seams: how the file dialogs are set up and what they keep between
// uses, and the error box's two choices.

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "filenames.h"
#include "savename.h"
#include "seams.h"
#include "whenshown.h"

using namespace Qt::Literals::StringLiterals;

// Registering the type lets it be used as a QTest data column and read back with QFETCH in
// saveChangesQuestion.
Q_DECLARE_METATYPE(inkveil::TSaveAnswer)

namespace {

// The texts on the box's buttons, in alphabetical order.
QStringList ButtonTexts(const QMessageBox& box) {
    QStringList texts;
    for (const QAbstractButton* b : box.buttons())
        texts << b->text();
    // The sort makes the comparison independent of the order in which the style lays the buttons
    // out.
    texts.sort();
    return texts;
}

// The box's button that carries the text; null when none does.
QPushButton* ButtonWithText(const QMessageBox& box, const QString& text) {
    for (QAbstractButton* b : box.buttons()) {
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    }
    return nullptr;
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any slot, so the attribute is set before the first dialog is made.
    void initTestCase();
    void openDialog();
    void saveDialog();
    void saveDialogKeepsANameThatIsNotUtf8();
    void saveNameForFilter_data();
    void saveNameForFilter();
    void saveDialogFollowsType_data();
    void saveDialogFollowsType();
    void errorBox_data();
    void errorBox();
    void saveChangesQuestion_data();
    void saveChangesQuestion();
    void notice();
    void passwordQuestion_data();
    void passwordQuestion();

private:
    // One temporary folder for every slot. It is removed when the test object goes.
    QTemporaryDir FDir;
};

void TestDesktop::initTestCase() {
    // Qt's own dialogs, the same on every desktop.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Without the folder, every path the slots build would point nowhere.
    QVERIFY(FDir.isValid());
}

void TestDesktop::openDialog() {
    inkveil::TDesktop desktop = inkveil::TDesktop::Qt();
    const QString chosen = FDir.filePath(u"chosen.pdf"_s);
    // The handler is set up before ExecuteOpen, because that call shows the dialog and returns
    // only once the handler has closed it.
    WhenShown<QFileDialog>([&](QFileDialog& d) {
        QCOMPARE(d.windowTitle(), u"Изберете PDF документ"_s);
        QCOMPARE(d.acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(d.viewMode(), QFileDialog::Detail);
        QCOMPARE(d.nameFilters(),
                 QStringList({u"Adobe PDF (*.pdf)"_s, u"JPEG (*.jp*g)"_s, u"PNG (*.png)"_s,
                              u"TIFF (*.tif*)"_s, u"ВСИЧКИ (*.*)"_s}));
        QCOMPARE(d.selectedNameFilter(), u"Adobe PDF (*.pdf)"_s);
        d.selectFile(chosen);
        // PNG is chosen here so the second showing can prove the filter was kept.
        d.selectNameFilter(u"PNG (*.png)"_s);
        // accept() is reached through QDialog. Being virtual, the file dialog's own accept still
        // runs, as it would for a user's OK.
        static_cast<QDialog&>(d).accept();
    });
    QCOMPARE(desktop.fileDialogs->ExecuteOpen(nullptr), chosen);

    // The second showing starts where the first one ended.
    WhenShown<QFileDialog>([&](QFileDialog& d) {
        // Both paths are resolved first, so two spellings of the same folder compare equal.
        QCOMPARE(QDir(d.directory()).canonicalPath(), QDir(FDir.path()).canonicalPath());
        QCOMPARE(d.selectedNameFilter(), u"PNG (*.png)"_s);
        d.reject();
    });
    // A rejected dialog answers an empty string.
    QCOMPARE(desktop.fileDialogs->ExecuteOpen(nullptr), QString());
}

void TestDesktop::saveDialog() {
    inkveil::TDesktop desktop = inkveil::TDesktop::Qt();
    const QString proposed = FDir.filePath(u"scan_cor.pdf"_s);
    WhenShown<QFileDialog>([&](QFileDialog& d) {
        QCOMPARE(d.windowTitle(), u"Запис на файл"_s);
        QCOMPARE(d.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(d.viewMode(), QFileDialog::Detail);
        // The default suffix turns "typed" into "typed.pdf" when the dialog is accepted.
        QCOMPARE(d.defaultSuffix(), u"pdf"_s);
        // No overwrite question is asked by the dialog itself.
        QVERIFY(d.testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(d.nameFilters(),
                 QStringList({u"Adobe Acrobat (*.pdf)"_s, u"PNG (*.png)"_s, u"JPEG (*.jpg)"_s}));
        QCOMPARE(d.selectedNameFilter(), u"Adobe Acrobat (*.pdf)"_s);
        // A full proposed path shows only its file name in the name field.
        QCOMPARE(d.findChild<QLineEdit*>(u"fileNameEdit"_s)->text(), u"scan_cor.pdf"_s);
        // A name without an extension gets ".pdf".
        d.findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(u"typed"_s);
        static_cast<QDialog&>(d).accept();
    });
    const QString typed = desktop.fileDialogs->ExecuteSave(nullptr, proposed);
    // "typed" in the folder left from the proposal, plus the ".pdf" suffix, gives FDir/typed.pdf.
    QCOMPARE(typed, FDir.filePath(u"typed.pdf"_s));

    // Nothing proposed: the dialog shows the name it was left with.
    WhenShown<QFileDialog>([&](QFileDialog& d) {
        QCOMPARE(d.findChild<QLineEdit*>(u"fileNameEdit"_s)->text(), u"typed.pdf"_s);
        d.reject();
    });
    // Rejected again, so the answer is empty.
    QCOMPARE(desktop.fileDialogs->ExecuteSave(nullptr, QString()), QString());
}

// The name proposed beside a file named in CP1251 comes back from the dialog with its bytes.
void TestDesktop::saveDialogKeepsANameThatIsNotUtf8() {
    inkveil::TDesktop desktop = inkveil::TDesktop::Qt();
    // The name part is raw bytes, not UTF-8. The test demands those same bytes back after
    // NameFromBytes, the dialog and NameBytes.
    const QByteArray bytes = QFile::encodeName(FDir.path()) + "/\xE4\xEE\xE3_cor.pdf";
    // Accepting unchanged returns the proposed name.
    WhenShown<QFileDialog>([&](QFileDialog& d) { static_cast<QDialog&>(d).accept(); });
    const QString chosen = desktop.fileDialogs->ExecuteSave(nullptr, inkveil::NameFromBytes(bytes));
    QCOMPARE(inkveil::NameBytes(chosen), bytes);
}

void TestDesktop::saveNameForFilter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written");

    // The three filters in the order the save dialog lists them.
    const QString pdf = u"Adobe Acrobat (*.pdf)"_s, png = u"PNG (*.png)"_s, jpg = u"JPEG (*.jpg)"_s;
    QTest::newRow("pdf added") << u"/d/scan"_s << pdf << u"/d/scan.pdf"_s;
    QTest::newRow("png added") << u"/d/scan"_s << png << u"/d/scan.png"_s;
    QTest::newRow("jpg added") << u"/d/scan"_s << jpg << u"/d/scan.jpg"_s;
    // A trailing dot is completed, not doubled: "/d/scan." with PNG becomes "/d/scan.png".
    QTest::newRow("final dot completed") << u"/d/scan."_s << png << u"/d/scan.png"_s;
    // A dot in a folder name is not an extension, so ".png" is still added.
    QTest::newRow("dot in folder only") << u"/my.docs/scan"_s << png << u"/my.docs/scan.png"_s;
    // Any typed extension is kept, even one that differs from the filter or is unknown.
    QTest::newRow("typed extension kept") << u"/d/scan.pdf"_s << png << u"/d/scan.pdf"_s;
    QTest::newRow("typed capitals kept") << u"/d/scan.JPG"_s << pdf << u"/d/scan.JPG"_s;
    QTest::newRow("unknown extension kept") << u"/d/scan.v2"_s << png << u"/d/scan.v2"_s;
    QTest::newRow("windows folder") << u"C:\\d.x\\scan"_s << jpg << u"C:\\d.x\\scan.jpg"_s;
    // A filter with a wildcard in its extension, or "*.*", names no single extension, so nothing
    // is added.
    QTest::newRow("filter with a wildcard") << u"/d/scan"_s << u"JPEG (*.jp*g)"_s << u"/d/scan"_s;
    QTest::newRow("filter for everything") << u"/d/scan"_s << u"ВСИЧКИ (*.*)"_s << u"/d/scan"_s;
    // An empty name stays empty.
    QTest::newRow("no name") << QString() << png << QString();
}

void TestDesktop::saveNameForFilter() {
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QCOMPARE(inkveil::SaveNameForFilter(name, filter), written);
}

void TestDesktop::saveDialogFollowsType_data() {
    QTest::addColumn<int>("type");      // entry of the type list chosen with the keyboard
    QTest::addColumn<QString>("typed"); // empty: the proposed name is kept
    QTest::addColumn<QString>("written");

    // Indexes follow the save dialog's filters: 0 PDF, 1 PNG, 2 JPEG.
    QTest::newRow("PNG, no extension typed") << 1 << u"typed"_s << u"typed.png"_s;
    QTest::newRow("JPEG, no extension typed") << 2 << u"typed"_s << u"typed.jpg"_s;
    QTest::newRow("PDF, no extension typed") << 0 << u"typed"_s << u"typed.pdf"_s;
    QTest::newRow("PNG, extension typed") << 1 << u"typed.PDF"_s << u"typed.PDF"_s;
    QTest::newRow("PNG chosen for the proposal") << 1 << QString() << u"scan_cor.png"_s;
}

// The real dialog: the type chosen from its list decides the extension a name typed
// without one gets.
void TestDesktop::saveDialogFollowsType() {
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    inkveil::TDesktop desktop = inkveil::TDesktop::Qt();
    bool chosen = false;
    WhenShown<QFileDialog>([&](QFileDialog& d) {
        auto* types = d.findChild<QComboBox*>(u"fileTypeCombo"_s);
        auto* name = d.findChild<QLineEdit*>(u"fileNameEdit"_s);
        // If Qt's widgets are not found, rejecting ends the dialog rather than hanging. chosen
        // then stays false and the slot fails.
        if (!types || !name) {
            d.reject();
            return;
        }
        // Each Down key moves the list one entry on from PDF, the first entry.
        for (int i = 0; i < type; ++i)
            QTest::keyClick(types, Qt::Key_Down);
        // This is recorded here and checked in the slot body once the dialog has closed.
        chosen = types->currentIndex() == type;
        if (!typed.isEmpty()) {
            name->clear();
            // The name is typed key by key, as a user would, so the dialog sees the edits.
            QTest::keyClicks(name, typed);
        }
        static_cast<QDialog&>(d).accept();
    });
    const QString result =
        desktop.fileDialogs->ExecuteSave(nullptr, FDir.filePath(u"scan_cor.pdf"_s));
    QVERIFY(chosen);
    // written is a bare name, so it is joined to the test folder.
    QCOMPARE(result, FDir.filePath(written));
}

void TestDesktop::errorBox_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("endProgram");

    QTest::newRow("go on") << u"Продължи"_s << false;
    // Show answers true only for the button that ends the program.
    QTest::newRow("end") << u"Край на програмата"_s << true;
}

void TestDesktop::errorBox() {
    QFETCH(QString, button);
    QFETCH(bool, endProgram);
    inkveil::TDesktop desktop = inkveil::TDesktop::Qt();
    // The Cyrillic part checks that the text reaches the box unchanged.
    const QString message = u"An error ocurred. Description: нещо"_s;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        QCOMPARE(box.text(), message);
        QCOMPARE(box.icon(), QMessageBox::Critical);
        QCOMPARE(box.windowTitle(), u"Inkveil"_s);
        QCOMPARE(ButtonTexts(box), QStringList({u"Край на програмата"_s, u"Продължи"_s}));
        // Continuing is the default, so Enter does not end the program.
        QCOMPARE(box.defaultButton()->text(), u"Продължи"_s);
        QPushButton* wanted = ButtonWithText(box, button);
        QVERIFY(wanted);
        wanted->click();
    });
    QCOMPARE(desktop.errorBox->Show(nullptr, message), endProgram);
}

void TestDesktop::saveChangesQuestion_data() {
    QTest::addColumn<QString>("button"); // empty: Escape
    QTest::addColumn<inkveil::TSaveAnswer>("answer");

    QTest::newRow("save") << u"Записване"_s << inkveil::TSaveAnswer::Save;
    QTest::newRow("without saving") << u"Без записване"_s << inkveil::TSaveAnswer::Discard;
    QTest::newRow("cancel") << u"Отказ"_s << inkveil::TSaveAnswer::Cancel;
    // An empty button stands for Escape, which must answer Cancel like Отказ.
    QTest::newRow("Escape") << QString() << inkveil::TSaveAnswer::Cancel;
}

// The question before unsaved changes would be set aside: three choices, saving offered
// first, Escape keeps everything.
void TestDesktop::saveChangesQuestion() {
    QFETCH(QString, button);
    QFETCH(inkveil::TSaveAnswer, answer);
    inkveil::TDesktop desktop = inkveil::TDesktop::Qt();
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        QCOMPARE(box.windowTitle(), u"Inkveil"_s);
        QCOMPARE(box.text(),
                 u"Документът има промени, които не са записани. Да бъдат ли записани?"_s);
        QCOMPARE(ButtonTexts(box), QStringList({u"Без записване"_s, u"Записване"_s, u"Отказ"_s}));
        // Saving is the default, so Enter saves.
        QCOMPARE(box.defaultButton()->text(), u"Записване"_s);
        if (button.isEmpty()) {
            // Escape closes the box without any button being clicked, hence the early return.
            QTest::keyClick(&box, Qt::Key_Escape);
            return;
        }
        QPushButton* wanted = ButtonWithText(box, button);
        QVERIFY(wanted);
        wanted->click();
    });
    QCOMPARE(desktop.prompts->AskSaveChanges(nullptr), answer);
}

// A notice shows its text, which can be selected and copied (an address, say).
void TestDesktop::notice() {
    inkveil::TDesktop desktop = inkveil::TDesktop::Qt();
    const QString text = u"Адресът е:\nhttps://inkveil.example.org/home/usermanual"_s;
    bool shown = false;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        QCOMPARE(box.text(), text);
        // The text must be selectable by mouse so it can be copied.
        QVERIFY(box.textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(box.buttons().size(), 1);
        shown = true;
        // The single button is clicked to close the notice.
        box.buttons().first()->click();
    });
    desktop.prompts->Inform(nullptr, text);
    // This fails if the notice never appeared and the handler never ran.
    QVERIFY(shown);
}

void TestDesktop::passwordQuestion_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("wrongBefore");
    QTest::addColumn<QString>("typed"); // empty: Отказ
    QTest::addColumn<QString>("label");

    // %1 is the file name without its folder: "/tmp/договор.pdf" shows "договор.pdf".
    const QString asked = u"Документът „%1“ е защитен с парола. Въведете паролата:"_s;
    QTest::newRow("first") << u"/tmp/договор.pdf"_s << false << u"тайна"_s
                           << asked.arg(u"договор.pdf"_s);
    // After a wrong password the label no longer names the file.
    QTest::newRow("after a wrong one") << u"/tmp/договор.pdf"_s << true << u"тайна"_s
                                       << u"Паролата не е вярна. Опитайте отново:"_s;
    QTest::newRow("Отказ") << u"/tmp/договор.pdf"_s << false << QString()
                           << asked.arg(u"договор.pdf"_s);
    // A name that is not UTF-8 shows its foreign bytes as replacement characters.
    QTest::newRow("CP1251 name") << inkveil::NameFromBytes("/tmp/\xE4\xEE\xE3.pdf") << false
                                 << u"x"_s << asked.arg(u"\uFFFD\uFFFD\uFFFD.pdf"_s);
}

// The password question: its title, what it says, the password hidden as it is typed, and
// Отказ answering nothing.
void TestDesktop::passwordQuestion() {
    QFETCH(QString, fileName);
    QFETCH(bool, wrongBefore);
    QFETCH(QString, typed);
    QFETCH(QString, label);
    inkveil::TDesktop desktop = inkveil::TDesktop::Qt();
    bool shown = false;
    WhenShown<QInputDialog>([&](QInputDialog& dialog) {
        shown = true;
        QCOMPARE(dialog.windowTitle(), u"Паролата на документа"_s);
        QCOMPARE(dialog.labelText(), label);
        // The echo mode is checked both on the dialog and on its edit field, which is what
        // actually hides the typing.
        QCOMPARE(dialog.textEchoMode(), QLineEdit::Password);
        auto* edit = dialog.findChild<QLineEdit*>();
        QVERIFY(edit);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        if (typed.isEmpty()) {
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            // The Cancel button must carry the Bulgarian text, and clicking it answers nothing.
            QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), u"Отказ"_s);
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        // Cyrillic letters have no key of Qt Test's own: put in as an input method would.
        edit->insert(typed);
        // Return accepts the dialog with what was inserted.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    const std::optional<QString> answer =
        desktop.passwords->AskPassword(nullptr, fileName, wrongBefore);
    QVERIFY(shown);
    // Cancel gives an empty optional, and any typed password comes back as typed.
    QCOMPARE(answer.has_value(), !typed.isEmpty());
    if (answer)
        QCOMPARE(*answer, typed);
}

// QTEST_MAIN makes the QApplication the widgets need and runs each slot in declaration order.
QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
