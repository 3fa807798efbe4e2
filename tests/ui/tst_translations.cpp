// Qt's own dialogs as the program shows them speak Bulgarian: every text a user can read in
// them, with Qt's translation and the program's own one installed the way the program does,
// has no English word left in it.

#include <QAbstractFileIconProvider>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "printing.h"
#include "seams.h"
#include "translations.h"

using namespace Qt::Literals::StringLiterals;

using TOpen = std::function<void()>;
Q_DECLARE_METATYPE(TOpen)

namespace {

// Latin words a Bulgarian user reads as they are.
const QSet<QString>& AllowedWords() {
    static const QSet<QString> words = {
        // The program's name, the title of its message boxes and of its progress dialog.
        u"Inkveil"_s,
        // Names of file formats and of their makers, kept in every language: the program's
        // own file type filters ("Adobe PDF", "Adobe Acrobat", "JPEG", "PNG", "TIFF"), Qt's
        // "Печат във файл (PDF)", and the extension of the document name in the print
        // dialog's title.
        u"Adobe"_s,
        u"Acrobat"_s,
        u"PDF"_s,
        u"pdf"_s,
        u"JPEG"_s,
        u"PNG"_s,
        u"TIFF"_s,
        // The colour dialog's field for a colour written the way web pages write it (#c0c0c0).
        u"HTML"_s,
        // Unit symbols of the page setup: millimetres, inches, points, pica (P̸), Didot,
        // Cicero, and "x" between a width and a height ("7 x 9 in", "2 (2x1)").
        u"mm"_s,
        u"in"_s,
        u"pt"_s,
        u"P"_s,
        u"DD"_s,
        u"CC"_s,
        u"x"_s,
        // Paper size names that are codes, the same in Bulgarian: series and sizes (A4, B5,
        // C65, DL, Architect E, ANSI C, 16K) and the standards naming them.
        u"A"_s,
        u"B"_s,
        u"C"_s,
        u"D"_s,
        u"E"_s,
        u"DL"_s,
        u"K"_s,
        u"ANSI"_s,
        u"JIS"_s,
        u"PRC"_s,
    };
    return words;
}

// text, when a word in it is English: mnemonic marks, markup and file patterns ("(*.pdf)")
// are not words.
std::optional<QString> English(const QString& text) {
    static const QRegularExpression markup(u"<[^>]*>"_s);
    static const QRegularExpression pattern(u"\\(\\*[^)]*\\)"_s);
    static const QRegularExpression latinWord(u"[A-Za-z]+"_s);
    QString plain = text;
    plain.replace(u"&&"_s, u" "_s).remove(u'&').remove(markup).remove(pattern);
    for (const QRegularExpressionMatch& word : latinWord.globalMatch(plain)) {
        if (!AllowedWords().contains(word.captured()))
            return text;
    }
    return std::nullopt;
}

// Whether the user can see w in root: it and every widget up to root are shown, except pages
// of a stack, which a tab brings up.
bool Reachable(const QWidget* w, const QWidget* root) {
    for (; w && w != root; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget()))
            return false;
    }
    return true;
}

// Every text root shows that has an English word in it, each with where it is.
QStringList EnglishTexts(QWidget& root) {
    QStringList found;
    const auto check = [&found](const QObject* where, const QString& text) {
        if (const auto english = English(text))
            found << u"%1 \"%2\": %3"_s.arg(where->metaObject()->className(), where->objectName(),
                                            *english);
    };
    check(&root, root.windowTitle());
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (!Reachable(w, &root))
            continue;
        check(w, w->toolTip());
        check(w, w->whatsThis());
        for (const QAction* action : w->actions()) {
            check(action, action->text());
            check(action, action->toolTip());
        }
        if (const auto* label = qobject_cast<QLabel*>(w))
            check(w, label->text());
        if (const auto* button = qobject_cast<QAbstractButton*>(w))
            check(w, button->text());
        if (const auto* group = qobject_cast<QGroupBox*>(w))
            check(w, group->title());
        if (const auto* edit = qobject_cast<QLineEdit*>(w))
            check(w, edit->placeholderText());
        if (const auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->isTabVisible(i)) {
                    check(w, tabs->tabText(i));
                    check(w, tabs->tabToolTip(i));
                }
            }
        }
        if (const auto* header = qobject_cast<QHeaderView*>(w); header && header->model()) {
            for (int i = 0; i < header->count(); ++i) {
                if (!header->isSectionHidden(i))
                    check(w, header->model()->headerData(i, header->orientation()).toString());
            }
        }
        // The file dialog's folder list holds the user's own folder names, and the print
        // dialog's printer list the names the system gave its printers.
        if (const auto* combo = qobject_cast<QComboBox*>(w);
            combo && combo->objectName() != "lookInCombo") {
            const QStringList printers = QPrinterInfo::availablePrinterNames();
            for (int i = 0; i < combo->count(); ++i) {
                if (!printers.contains(combo->itemText(i)))
                    check(w, combo->itemText(i));
            }
        }
    }
    return found;
}

// Runs look on the next modal dialog other than outer, once it is up; look closes it.
void WhenShown(const QWidget* outer, std::function<void(QDialog&)> look) {
    QTimer::singleShot(0, [outer, look] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == outer || !dialog->isVisible()) {
            QTimer::singleShot(10, [outer, look] { WhenShown(outer, look); });
            return;
        }
        look(*dialog);
    });
}

// The print dialog with its lower half, the copies and options, opened.
void ExpandPrintDialog(QDialog& dialog) {
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::ResetRole)
            button->click();
    }
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void translationsFound();
    void dialogs_data();
    void dialogs();
    void printerProperties();
    void fileTypes_data();
    void fileTypes();
    void progressDialog();
    void englishWordsAreFound_data();
    void englishWordsAreFound();

private:
    bool FInstalled = false;
    QTemporaryDir FDir;
    inkveil::TDesktop FDesktop;
    TQtPrintSeam FPrint;
};

void TestTranslations::initTestCase() {
    // Qt's own dialogs, as on a desktop without a platform file dialog of its own.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    FInstalled = inkveil::InstallTranslations(*qApp);
    QVERIFY(FDir.isValid());
    FDesktop = inkveil::TDesktop::Qt();
    // Printing into a file, whatever printers this machine has: their names and models are
    // the system's, not the dialog's.
    FPrint.Printer().setOutputFormat(QPrinter::PdfFormat);
    FPrint.Printer().setOutputFileName(FDir.filePath(u"отпечатък.pdf"_s));
    FPrint.SetTitle(u"Отпечатване на документ отчет.pdf"_s);
    FPrint.SetMinPage(1);
    FPrint.SetMaxPage(3);
    FPrint.SetFromPage(2);
    FPrint.SetToPage(2);
}

// Both translations are where the program looks: Qt's, and the program's in bin/translations.
void TestTranslations::translationsFound() {
    QVERIFY2(FInstalled, "qtbase_bg or bin/translations/inkveil_qt_bg.qm is missing");
}

void TestTranslations::dialogs_data() {
    QTest::addColumn<TOpen>("open");
    const inkveil::TDesktop& d = FDesktop;
    const QString document = FDir.filePath(u"отчет.pdf"_s);
    QTest::newRow("open") << TOpen([d] { d.fileDialogs->ExecuteOpen(nullptr); });
    QTest::newRow("save as") << TOpen(
        [d, document] { d.fileDialogs->ExecuteSave(nullptr, document); });
    QTest::newRow("open list") << TOpen([d] { d.fileDialogs->ExecuteOpenList(nullptr); });
    QTest::newRow("save list") << TOpen([d] { d.fileDialogs->ExecuteSaveList(nullptr); });
    QTest::newRow("colour") << TOpen([d] { d.colorDialog->Execute(nullptr, Qt::black); });
    QTest::newRow("error") << TOpen(
        [d] { d.errorBox->Show(nullptr, u"Файлът не може да бъде прочетен."_s); });
    QTest::newRow("save changes") << TOpen([d] { d.prompts->AskSaveChanges(nullptr); });
    QTest::newRow("notice") << TOpen(
        [d] { d.prompts->Inform(nullptr, u"Няма намерени съвпадения."_s); });
    QTest::newRow("print") << TOpen([this] { FPrint.Execute(nullptr); });
}

void TestTranslations::dialogs() {
    QFETCH(TOpen, open);
    bool shown = false;
    QStringList english;
    WhenShown(nullptr, [&](QDialog& dialog) {
        shown = true;
        if (qobject_cast<QPrintDialog*>(&dialog))
            ExpandPrintDialog(dialog);
        english = EnglishTexts(dialog);
        dialog.reject();
    });
    open();
    QVERIFY(shown);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
}

// The printer's properties, opened from the print dialog: paper, job options, advanced.
void TestTranslations::printerProperties() {
    bool shown = false;
    QStringList english;
    WhenShown(nullptr, [&](QDialog& print) {
        auto* properties = print.findChild<QPushButton*>(u"properties"_s);
        QVERIFY(properties);
        WhenShown(&print, [&](QDialog& dialog) {
            shown = true;
            english = EnglishTexts(dialog);
            dialog.reject();
        });
        properties->click();
        print.reject();
    });
    FPrint.Execute(nullptr);
    QVERIFY(shown);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
}

// The file dialog's Type column for what is not a file of a known kind.
void TestTranslations::fileTypes_data() {
    QTest::addColumn<QString>("path");
    QVERIFY(QFile::link(FDir.filePath(u"няма го"_s), FDir.filePath(u"връзка"_s)));
    QFile pdf(FDir.filePath(u"отчет.pdf"_s));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    QTest::newRow("folder") << FDir.path();
    QTest::newRow("root") << u"/"_s;
    QTest::newRow("broken link") << FDir.filePath(u"връзка"_s);
    QTest::newRow("document") << pdf.fileName();
}

void TestTranslations::fileTypes() {
    QFETCH(QString, path);
    QFileDialog dialog;
    QVERIFY(dialog.iconProvider());
    const QString type = dialog.iconProvider()->type(QFileInfo(path));
    QVERIFY(!type.isEmpty());
    QVERIFY2(!English(type), qPrintable(type));
}

// The long-work dialog as the program sets it up.
void TestTranslations::progressDialog() {
    QProgressDialog dialog;
    dialog.setWindowTitle(u"Inkveil"_s);
    dialog.setCancelButtonText(u"Отказ"_s);
    dialog.setLabelText(u"Страница 1 от 3"_s);
    dialog.show();
    const QStringList english = EnglishTexts(dialog);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(u'\n')));
}

// The check itself: what it lets through and what it catches.
void TestTranslations::englishWordsAreFound_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("english");
    QTest::newRow("bulgarian") << u"&Страниците от"_s << false;
    QTest::newRow("paper") << u"Плик – C65"_s << false;
    QTest::newRow("inches") << u"Изпълнителен (7.25 x 10.5 in)"_s << false;
    QTest::newRow("filter") << u"Списъци за търсене (*.json)"_s << false;
    QTest::newRow("pica") << u"Пики (P̸)"_s << false;
    QTest::newRow("english word") << u"Pages"_s << true;
    QTest::newRow("mnemonic inside") << u"P&roperties"_s << true;
    QTest::newRow("among bulgarian") << u"Двустранен Off"_s << true;
    QTest::newRow("in markup") << u"<b>Save</b>"_s << true;
}

void TestTranslations::englishWordsAreFound() {
    QFETCH(QString, text);
    QFETCH(bool, english);
    QCOMPARE(English(text).has_value(), english);
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
