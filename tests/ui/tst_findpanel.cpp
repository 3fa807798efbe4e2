// The find and mark panel in the main window: shown by its command, searching the pages' text,
// burning the checked hits as one undo step, outlining a chosen hit without touching the
// document, and target lists through the file dialogs.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "colorbutton.h"
#include "findmark.h"
#include "findpanel.h"
#include "history.h"
#include "longwork.h"
#include "mainform.h"
#include "canceller.h"
#include "mainform_fakes.h"
#include "whenshown.h"
#include "pageview.h"
#include "textpdf.h"
#include "windowtest.h"

using inkveil::TFindHit;
using inkveil::TFindPanel;
using inkveil::TFindSettings;
using inkveil::TIdentifier;
using inkveil::TMainForm;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(TFindSettings)

namespace {

const QColor Ink(255, 0, 0);

// The words of the test document, three pages of Helvetica. "Petrov" is on pages 1 and 2 as a
// whole word three times, and once more inside "Petrova"; page 1 holds a valid ЕГН, page 3 a
// phone number printed in groups.
const QList<QStringList> WordPages = {
    {u"Contract with Ivan Petrov of Sofia"_s, u"Petrov pays the sum in full"_s,
     u"EGN 7501020018 for the record"_s},
    {u"Witness Maria Petrova signs"_s, u"Copy kept for Petrov and family"_s},
    {u"Nothing of interest on this page"_s, u"Call 0888 123 456 after noon"_s},
};

// Another document of as many pages, with other words.
const QList<QStringList> OtherPages = {
    {u"Minutes of the annual meeting"_s},
    {u"Present were the board members"_s},
    {u"Georgi Petrov took the minutes"_s},
};

QTreeWidgetItem* Row(const TFindPanel& panel, int row) {
    return panel.lvHits->topLevelItem(row);
}

// The page column of the hit list, as shown.
QStringList ShownPages(const TFindPanel& panel) {
    QStringList pages;
    for (int row = 0; row < panel.lvHits->topLevelItemCount(); ++row)
        pages << Row(panel, row)->text(0);
    return pages;
}

QList<QRect> Boxes(const TFindHit& hit) {
    return QList<QRect>(hit.boxes.begin(), hit.boxes.end());
}

// Every pixel of the rectangle is of the colour.
bool Filled(const QImage& page, const QRect& rect, const QColor& colour) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (page.pixelColor(x, y) != colour)
                return false;
        }
    }
    return true;
}

// The pixels of two renderings of a page that differ, and lie outside every rectangle given.
int ChangedOutside(const QImage& a, const QImage& b, const QList<QRect>& rects) {
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inside = std::any_of(rects.begin(), rects.end(),
                                            [&](const QRect& r) { return r.contains(x, y); });
            if (!inside && a.pixel(x, y) != b.pixel(x, y))
                ++changed;
        }
    }
    return changed;
}

// A recogniser that reads the same line on every page: the words given, 40 pixels high from
// (20, 30) on, each 15 pixels a letter; each page takes `milliseconds`, unless it is stopped
// first, which ends it as OCR ends, with TCancelled.
inkveil::TRecognise FakeOcr(const QStringList& words, int milliseconds = 0) {
    return [words, milliseconds](const QImage&, double, const std::atomic<bool>& stop) {
        QElapsedTimer taken;
        taken.start();
        while (taken.elapsed() < milliseconds) {
            if (stop)
                throw inkveil::TCancelled();
            QThread::msleep(5);
        }
        inkveil::TPageText page;
        page.lines.emplace_back();
        double x = 20;
        for (const QString& word : words) {
            inkveil::AppendWord(page.lines.back(), word, QRectF(x, 30, 15.0 * word.size(), 40));
            x += 15.0 * word.size() + 12;
        }
        return page;
    };
}

} // namespace

class TestFindPanel : public TWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();

    void panelShownByItsCommand();
    void search_data();
    void search();
    void markCheckedHits();
    void reviewByKind();
    void personalPresetAndExceptions();
    void cancelledMarkChangesNothing();
    void searchAndCheckReadThePagesAsTheyAreNow();
    void badSearchChangesNothing_data();
    void badSearchChangesNothing();
    void chosenHitIsOutlinedOnly();
    void documentChangeForgetsHits();
    void recognisedPagesAreSearchedAndMarked();
    void cancelledSearchShowsNothing();
    void targetListRoundTrip_data();
    void targetListRoundTrip();
    void targetListKeepsWhatThePanelDoesNotShow();
    void badTargetList();
    void targetListDialogs();

private:
    // The window with the file of the test folder open and the search panel shown.
    void MakeForm(const QString& file);
    // Types the lines into the panel and searches; check boxes as given.
    void Search(const QString& text, bool wholeWord = false, bool regex = false);
};

void TestFindPanel::initTestCase() {
    TWindowTest::initTestCase();
    fakes::WriteTextPdf(Path(u"words.pdf"_s), WordPages);
    fakes::WriteTextPdf(Path(u"other.pdf"_s), OtherPages);
    fakes::WritePng(Path(u"white.png"_s), 400, 300, Qt::white);
}

void TestFindPanel::MakeForm(const QString& file) {
    TWindowTest::MakeForm();
    Open(Path(file));
    FForm->btnSetColor->SetButtonColor(Ink);
    Trigger(FForm->acFind);
    FForm->UpdateActions();
}

void TestFindPanel::Search(const QString& text, bool wholeWord, bool regex) {
    TFindPanel& panel = *FForm->pnFind;
    panel.edFindText->setPlainText(text);
    panel.cbWholeWord->setChecked(wholeWord);
    panel.cbRegex->setChecked(regex);
    FForm->UpdateActions();
    QVERIFY(panel.btnSearch->isEnabled());
    panel.btnSearch->click();
}

// Ctrl+F shows the panel beside the page and puts the keyboard in its text field; Ctrl+F or
// the dock's own close button hide it, and the command follows. The toolbar stays as it was.
void TestFindPanel::panelShownByItsCommand() {
    auto form = std::make_unique<TMainForm>(FDesktop.Seams());
    TMainForm& f = *form;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(f.acFind->isCheckable());
    QVERIFY(!f.acFind->isChecked());
    QVERIFY(!f.dkFind->isVisible());
    QCOMPARE(f.dockWidgetArea(f.dkFind), Qt::RightDockWidgetArea);
    QVERIFY(f.miEdit->actions().contains(f.acFind));
    QCOMPARE(f.acFind->text(), u"Търсене и маркиране"_s);
    for (QAction* action : f.ToolBar1->actions()) {
        QVERIFY(action != f.acFind);
        const auto* button = qobject_cast<QToolButton*>(f.ToolBar1->widgetForAction(action));
        QVERIFY(!button || button->defaultAction() != f.acFind);
    }

    QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(f.acFind->isChecked());
    QVERIFY(f.dkFind->isVisible());
    QVERIFY(f.dkFind->geometry().left() > f.ScrollBox1->geometry().right());
    QTRY_VERIFY(f.pnFind->edFindText->hasFocus());
    // Typed into the field, not taken by brush mode's letter.
    QTest::keyClick(f.pnFind->edFindText, Qt::Key_B);
    QCOMPARE(f.pnFind->edFindText->toPlainText(), u"b"_s);
    QVERIFY(!f.DrawMode());

    QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!f.acFind->isChecked());
    QVERIFY(!f.dkFind->isVisible());

    QTest::keyClick(&f, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(f.dkFind->isVisible());
    f.dkFind->close();
    QVERIFY(!f.dkFind->isVisible());
    QVERIFY(!f.acFind->isChecked());
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

void TestFindPanel::search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("ignoreSpaces");
    QTest::addColumn<QList<TIdentifier>>("identifiers");
    QTest::addColumn<QStringList>("pages");

    const QList<TIdentifier> none;
    QTest::newRow("part of a word too") << u"Petrov"_s << false << false << false << none
                                        << QStringList{u"1"_s, u"1"_s, u"2"_s, u"2"_s};
    QTest::newRow("whole words") << u"Petrov"_s << true << false << false << none
                                 << QStringList{u"1"_s, u"1"_s, u"2"_s};
    QTest::newRow("any case") << u"ivan"_s << false << false << false << none
                              << QStringList{u"1"_s};
    QTest::newRow("one term a line") << u"Ivan\n\n  Maria  \nfamily"_s << true << false << false
                                     << none << QStringList{u"1"_s, u"2"_s, u"2"_s};
    QTest::newRow("expression") << u"Petrova?"_s << true << true << false << none
                                << QStringList{u"1"_s, u"1"_s, u"2"_s, u"2"_s};
    QTest::newRow("number in groups, as typed")
        << u"0888123456"_s << false << false << false << none << QStringList();
    QTest::newRow("number in groups, spaces left out")
        << u"0888123456"_s << false << false << true << none << QStringList{u"3"_s};
    QTest::newRow("identifier") << QString() << false << false << false
                                << QList<TIdentifier>{TIdentifier::Egn} << QStringList{u"1"_s};
    QTest::newRow("nowhere") << u"Petrovich"_s << false << false << false << none << QStringList();
}

// The hits of a search with their page numbers from 1, the source of the text, the hit in its
// context, and the count; every hit checked.
void TestFindPanel::search() {
    QFETCH(QString, text);
    QFETCH(bool, wholeWord);
    QFETCH(bool, regex);
    QFETCH(bool, ignoreSpaces);
    QFETCH(QList<TIdentifier>, identifiers);
    QFETCH(QStringList, pages);
    MakeForm(u"words.pdf"_s);
    TFindPanel& panel = *FForm->pnFind;
    for (std::size_t k = 0; k < inkveil::kAllIdentifiers.size(); ++k)
        panel.cbIdentifiers[k]->setChecked(identifiers.contains(inkveil::kAllIdentifiers[k]));
    panel.cbIgnoreSpaces->setChecked(ignoreSpaces);
    Search(text, wholeWord, regex);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QVERIFY(FDesktop.prompts->notices.isEmpty());
    QCOMPARE(ShownPages(panel), pages);
    QCOMPARE(panel.lbHitCount->text(), u"Намерени: %1"_s.arg(pages.size()));
    QCOMPARE(panel.btnMark->isEnabled(), !pages.isEmpty());
    QCOMPARE(panel.Hits().size(), std::size_t(pages.size()));
    for (int row = 0; row < int(pages.size()); ++row) {
        const TFindHit& hit = panel.Hits()[std::size_t(row)];
        QCOMPARE(Row(panel, row)->checkState(0), Qt::Checked);
        QCOMPARE(Row(panel, row)->text(1), hit.context);
        QCOMPARE(Row(panel, row)->text(2), u"текст"_s);
        QVERIFY(hit.context.contains(hit.text));
        QVERIFY(!hit.boxes.empty());
    }
    // The search leaves the page shown and the document as they were.
    QCOMPARE(FForm->GetMagick()->GetPageIndex(), 0);
    QVERIFY(!FForm->History().CanUndo());
}

// The checked hits are burned in the brush colour, padded, on every page they are on, as one
// undo step; an unchecked hit and everything else stay as they were. Undo and redo take and
// put back all of them at once.
void TestFindPanel::markCheckedHits() {
    MakeForm(u"words.pdf"_s);
    TMainForm& f = *FForm;
    TFindPanel& panel = *f.pnFind;
    Search(u"Petrov"_s, true);
    QCOMPARE(ShownPages(panel), (QStringList{u"1"_s, u"1"_s, u"2"_s}));
    Row(panel, 1)->setCheckState(0, Qt::Unchecked);
    QCOMPARE(panel.lbHitCount->text(), u"Намерени: 3, избрани: 2"_s);
    QCOMPARE(panel.cbAllHits->checkState(), Qt::PartiallyChecked);
    const std::vector<TFindHit> checked = panel.CheckedHits();
    QCOMPARE(checked.size(), std::size_t(2));
    const TFindHit unchecked = panel.Hits()[1];

    f.edCurPage->setText(u"3"_s);
    QTest::keyClick(f.edCurPage, Qt::Key_Return);
    const QList<QImage> before = fakes::Pages(f);
    QVERIFY(panel.btnMark->isEnabled());
    panel.btnMark->click();
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    const QList<QImage> after = fakes::Pages(f);

    std::vector<QSize> sizes;
    for (const QImage& page : before)
        sizes.push_back(page.size());
    QList<QRect> marked[3];
    for (const auto& [page, rect] : inkveil::MarkRects(checked, sizes))
        marked[page] << rect;
    for (const TFindHit& hit : checked) {
        for (const QRect& box : hit.boxes)
            QVERIFY(Filled(after[hit.page], box, Ink));
    }
    for (int page = 0; page < 3; ++page)
        QCOMPARE(ChangedOutside(before[page], after[page], marked[page]), 0);
    for (const QRect& box : unchecked.boxes) {
        QCOMPARE(after[0].copy(box), before[0].copy(box));
        QVERIFY(!Filled(after[0], box, Ink));
    }
    QVERIFY(after[0] != before[0]);
    QVERIFY(after[1] != before[1]);
    // The page shown before is shown again, as the document holds it.
    QCOMPARE(f.GetMagick()->GetPageIndex(), 2);
    QCOMPARE(f.imgView->Bitmap(), after[2]);

    QCOMPARE(f.History().Count(), 1);
    QVERIFY(f.isWindowModified());
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.ScrollBox1->setFocus();
    f.UpdateActions();
    QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(fakes::Pages(f), before);
    f.UpdateActions();
    QTest::keyClick(&f, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(fakes::Pages(f), after);

    // With no hit checked there is nothing to burn.
    panel.cbAllHits->click();
    QCOMPARE(panel.cbAllHits->checkState(), Qt::Checked);
    QCOMPARE(panel.CheckedHits().size(), std::size_t(3));
    panel.cbAllHits->click();
    QCOMPARE(panel.cbAllHits->checkState(), Qt::Unchecked);
    QVERIFY(panel.CheckedHits().empty());
    QVERIFY(!panel.btnMark->isEnabled());
    QCOMPARE(panel.lbHitCount->text(), u"Намерени: 3, избрани: 0"_s);
}

// Hits of several kinds: each row names its kind, the counts per kind are shown, the filter
// shows one kind and "Всички" then ticks or unticks only those; Space ticks the current row;
// a mark with labels reports what it burned by kind, each label inside its box.
void TestFindPanel::reviewByKind() {
    MakeForm(u"words.pdf"_s);
    TMainForm& f = *FForm;
    TFindPanel& panel = *f.pnFind;
    panel.cbIdentifiers[0]->setChecked(true); // ЕГН
    panel.cbIdentifiers[6]->setChecked(true); // телефон
    Search(u"Petrov"_s);
    QCOMPARE(panel.Hits().size(), std::size_t(6));
    QStringList kinds;
    for (int row = 0; row < panel.lvHits->topLevelItemCount(); ++row)
        kinds << Row(panel, row)->text(3);
    QCOMPARE(kinds.count(u"Текст"_s), 4);
    QCOMPARE(kinds.count(u"ЕГН"_s), 1);
    QCOMPARE(kinds.count(u"Телефон"_s), 1);
    QCOMPARE(panel.lbHitKinds->text(), u"ЕГН 1, телефони 1, текст 4"_s);
    const int egnRow = int(kinds.indexOf(u"ЕГН"_s));
    QVERIFY(Row(panel, egnRow)->toolTip(1).startsWith(u"7501020018\n"_s));

    QStringList filters;
    for (int k = 0; k < panel.cbKindFilter->count(); ++k)
        filters << panel.cbKindFilter->itemText(k);
    QCOMPARE(filters, (QStringList{u"Всички видове"_s, u"ЕГН (1)"_s, u"Телефон (1)"_s, u"Текст (4)"_s}));
    panel.cbKindFilter->setCurrentIndex(3);
    int shown = 0;
    for (int row = 0; row < panel.lvHits->topLevelItemCount(); ++row)
        shown += Row(panel, row)->isHidden() ? 0 : 1;
    QCOMPARE(shown, 4);
    QCOMPARE(panel.cbAllHits->checkState(), Qt::Checked);
    panel.cbAllHits->click();
    QCOMPARE(panel.CheckedHits().size(), std::size_t(2));
    QCOMPARE(panel.lbHitCount->text(), u"Намерени: 6, избрани: 2"_s);
    panel.cbKindFilter->setCurrentIndex(0);
    QCOMPARE(panel.cbAllHits->checkState(), Qt::PartiallyChecked);

    panel.lvHits->setFocus();
    panel.lvHits->setCurrentItem(Row(panel, egnRow), 1);
    QTest::keyClick(panel.lvHits, Qt::Key_Space);
    QCOMPARE(Row(panel, egnRow)->checkState(0), Qt::Unchecked);
    QTest::keyClick(panel.lvHits, Qt::Key_Space);
    QCOMPARE(Row(panel, egnRow)->checkState(0), Qt::Checked);

    // Labels of the kind, white on the black of the boxes, inside them.
    f.btnSetColor->SetButtonColor(Qt::black);
    panel.cbLabel->setCurrentIndex(1);
    QCOMPARE(panel.MarkLabel(), (inkveil::TMarkLabel{inkveil::TMarkLabel::TMode::Kind, {}}));
    const std::vector<TFindHit> checked = panel.CheckedHits();
    panel.btnMark->click();
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(f.lbNotice->text(), u"Заличени: ЕГН 1, телефони 1"_s);
    const QList<QImage> after = fakes::Pages(f);
    for (const TFindHit& hit : checked) {
        const QRect box = hit.boxes.front().adjusted(-1, -1, 1, 1);
        const QImage marked = after[hit.page].copy(box);
        int light = 0;
        for (int y = 0; y < marked.height(); ++y)
            for (int x = 0; x < marked.width(); ++x)
                light += qGray(marked.pixel(x, y)) > 128 ? 1 : 0;
        QVERIFY2(light > 10, qPrintable(hit.text));
        for (int x = 0; x < marked.width(); ++x)
            QVERIFY(qGray(marked.pixel(x, 0)) < 128 && qGray(marked.pixel(x, marked.height() - 1)) < 128);
    }
}

// "Лични данни" ticks every kind and is partly ticked for some; exceptions go into the
// settings (and so into target lists) and leave what they name unmarked.
void TestFindPanel::personalPresetAndExceptions() {
    MakeForm(u"words.pdf"_s);
    TFindPanel& panel = *FForm->pnFind;
    QCOMPARE(panel.cbPersonal->checkState(), Qt::Unchecked);
    panel.cbPersonal->click();
    QCOMPARE(panel.cbPersonal->checkState(), Qt::Checked);
    QCOMPARE(panel.Settings().identifiers,
             std::vector<TIdentifier>(inkveil::kAllIdentifiers.begin(), inkveil::kAllIdentifiers.end()));
    panel.cbIdentifiers[3]->setChecked(false);
    QCOMPARE(panel.cbPersonal->checkState(), Qt::PartiallyChecked);
    panel.cbPersonal->click();
    QCOMPARE(panel.Settings().identifiers.size(), inkveil::kAllIdentifiers.size());
    panel.cbPersonal->click();
    QVERIFY(panel.Settings().identifiers.empty());

    panel.edExceptions->setPlainText(u"Maria Petrova\n\n 0888 123 456 "_s);
    QCOMPARE(panel.Settings().keep, (QStringList{u"Maria Petrova"_s, u"0888 123 456"_s}));
    panel.cbIdentifiers[6]->setChecked(true); // телефон
    Search(u"Petrov"_s);
    // "Petrova" of the excepted name and the excepted phone are not hits; the other three are.
    QCOMPARE(ShownPages(*FForm->pnFind), (QStringList{u"1"_s, u"1"_s, u"2"_s}));
    TFindSettings settings = panel.Settings();
    panel.SetSettings({});
    QVERIFY(panel.edExceptions->toPlainText().isEmpty());
    panel.SetSettings(settings);
    QCOMPARE(panel.Settings(), settings);
}

// "Отказ" part-way through a burn on several pages puts back every page it reached and
// records nothing.
void TestFindPanel::cancelledMarkChangesNothing() {
    MakeForm(u"words.pdf"_s);
    TMainForm& f = *FForm;
    Search(u"Petrov"_s);
    const QList<QImage> before = fakes::Pages(f);
    inkveil::TLongWork::SetShowDelayForTests(0);
    TCanceller canceller(f, 1, true);
    f.pnFind->btnMark->click();
    QVERIFY(canceller.clicked);
    QVERIFY(canceller.label.startsWith(u"Маркиране на намереното\nСтраница "_s));
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(fakes::Pages(f), before);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 0);
    QCOMPARE(f.imgView->Bitmap(), before[0]);
    QVERIFY(!f.History().CanUndo());
    QVERIFY(!f.isWindowModified());
}

// After the hits are burned a new search finds none of them (the burned pages are read anew, by
// OCR), and Проверка, which reads every page's pixels, says nothing is left; undone, the words
// are there to be found again. Before the burn, Проверка finds what the search found.
void TestFindPanel::searchAndCheckReadThePagesAsTheyAreNow() {
    MakeForm(u"words.pdf"_s);
    TMainForm& f = *FForm;
    TFindPanel& panel = *f.pnFind;
    Search(u"Petrov"_s);
    // "Petrova" is found whole, the whole word to be burned.
    QCOMPARE(ShownPages(panel), (QStringList{u"1"_s, u"1"_s, u"2"_s, u"2"_s}));
    QCOMPARE(panel.Hits()[2].text, u"Petrova"_s);
    QVERIFY(panel.btnCheck->isEnabled());
    panel.btnCheck->click();
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(ShownPages(panel), (QStringList{u"1"_s, u"1"_s, u"2"_s, u"2"_s}));
    QVERIFY(panel.Hits()[0].fromOcr);

    Search(u"Petrov"_s);
    panel.btnMark->click();
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    Search(u"Petrov"_s);
    QCOMPARE(panel.lbHitCount->text(), u"Намерени: 0"_s);
    panel.btnCheck->click();
    QCOMPARE(panel.lbHitCount->text(), u"Намерени: 0"_s);
    QVERIFY(f.lbNotice->isVisible());
    QCOMPARE(f.lbNotice->text(), u"Проверка: нищо от търсеното не се чете на страниците"_s);

    Trigger(f.acUndo);
    Search(u"Petrov"_s);
    QCOMPARE(ShownPages(panel), (QStringList{u"1"_s, u"1"_s, u"2"_s, u"2"_s}));
    QVERIFY(panel.Hits()[0].fromOcr);
}

void TestFindPanel::badSearchChangesNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QString>("notice");

    QTest::newRow("nothing asked") << u" \n "_s << false
                                   << u"Няма какво да се търси: въведете текст или изберете вид "
                                      u"лични данни."_s;
    QTest::newRow("expression not valid")
        << u"Ivan\nPetrov(a"_s << true
        << u"„Petrov(a“ не е валиден регулярен израз: missing closing parenthesis (знак 9)."_s;
}

// A search that cannot run says why in a notice and leaves the hits of the last search, the
// page and the document as they were.
void TestFindPanel::badSearchChangesNothing() {
    QFETCH(QString, text);
    QFETCH(bool, regex);
    QFETCH(QString, notice);
    MakeForm(u"words.pdf"_s);
    TMainForm& f = *FForm;
    Search(u"Petrov"_s, true);
    QCOMPARE(f.pnFind->Hits().size(), std::size_t(3));
    f.pnFind->lvHits->setCurrentItem(Row(*f.pnFind, 2));
    const QList<QImage> before = fakes::Pages(f);
    const std::vector<QRect> outline = f.imgView->Outline();

    Search(text, false, regex);
    QCOMPARE(FDesktop.prompts->notices, QStringList{notice});
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(ShownPages(*f.pnFind), (QStringList{u"1"_s, u"1"_s, u"2"_s}));
    QCOMPARE(f.imgView->Outline(), outline);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
    QCOMPARE(fakes::Pages(f), before);
    QVERIFY(!f.History().CanUndo());
}

// Choosing a hit shows its page as the page keys do and outlines its boxes over the page,
// scaled with the zoom, while the document, the bitmap and what Copy takes stay without it.
// The outline goes with another choice and with the panel.
void TestFindPanel::chosenHitIsOutlinedOnly() {
    MakeForm(u"words.pdf"_s);
    TMainForm& f = *FForm;
    TFindPanel& panel = *f.pnFind;
    Search(u"Petrov"_s, true);
    const QList<QImage> before = fakes::Pages(f);
    QVERIFY(f.imgView->Outline().empty());

    panel.lvHits->setCurrentItem(Row(panel, 2));
    const TFindHit hit = panel.Hits()[2];
    QCOMPARE(hit.page, 1);
    QCOMPARE(f.GetMagick()->GetPageIndex(), 1);
    QCOMPARE(f.edCurPage->text(), u"2"_s);
    QCOMPARE(f.imgView->Outline(), hit.boxes);
    QCOMPARE(fakes::Pages(f), before);
    QCOMPARE(f.imgView->Bitmap(), before[1]);

    // The frame lies just outside the box, in view pixels at every zoom.
    const QRect box = hit.boxes.front();
    for (const auto& [zoomIndex, scale] : {std::pair{3, 1.0}, std::pair{7, 2.0}}) {
        f.cbScale->setCurrentIndex(zoomIndex);
        QCOMPARE(f.Scale(), scale);
        const QImage shown = f.imgView->grab().toImage();
        const QPoint left(qRound(box.left() * scale) - 2, qRound(box.center().y() * scale));
        QCOMPARE(shown.pixelColor(left), inkveil::TPageView::OutlineColor());
        QVERIFY(shown.pixelColor(left + QPoint(-4, 0)) != inkveil::TPageView::OutlineColor());
    }
    Trigger(f.acCopy);
    const QImage copied = FDesktop.clipboard->image;
    QVERIFY(!copied.isNull());
    const QPoint left(box.left() * 2 - 2, box.center().y() * 2);
    QVERIFY(copied.pixelColor(left) != inkveil::TPageView::OutlineColor());
    QCOMPARE(fakes::Pages(f), before);

    // Another hit, on another page: only its own outline.
    panel.lvHits->setCurrentItem(Row(panel, 0));
    QCOMPARE(f.GetMagick()->GetPageIndex(), 0);
    QCOMPARE(f.imgView->Outline(), panel.Hits()[0].boxes);
    // The outline belongs to its page.
    Trigger(f.acPageDown);
    QVERIFY(f.imgView->Outline().empty());
    Trigger(f.acPageUp);
    QCOMPARE(f.imgView->Outline(), panel.Hits()[0].boxes);

    Trigger(f.acFind);
    QVERIFY(!f.dkFind->isVisible());
    QVERIFY(f.imgView->Outline().empty());
    Trigger(f.acFind);
    QVERIFY(f.imgView->Outline().empty());
    QCOMPARE(fakes::Pages(f), before);
    QVERIFY(!f.History().CanUndo());
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

// The text read for the search lives as long as the document: a document opened in its place,
// pages added and a new document each forget the hits, and the next search reads the pages
// the document has then.
void TestFindPanel::documentChangeForgetsHits() {
    MakeForm(u"words.pdf"_s);
    TMainForm& f = *FForm;
    TFindPanel& panel = *f.pnFind;
    Search(u"Petrov"_s, true);
    panel.lvHits->setCurrentItem(Row(panel, 0));
    QVERIFY(!f.imgView->Outline().empty());

    FDesktop.fileDialogs->openAnswers << Path(u"other.pdf"_s);
    Trigger(f.acOpen);
    QCOMPARE(panel.lvHits->topLevelItemCount(), 0);
    QCOMPARE(panel.lbHitCount->text(), u"Намерени: 0"_s);
    QVERIFY(f.imgView->Outline().empty());
    panel.btnSearch->click();
    QCOMPARE(ShownPages(panel), QStringList{u"3"_s});

    FDesktop.fileDialogs->openAnswers << Path(u"words.pdf"_s);
    Trigger(f.acAdd);
    QCOMPARE(panel.lvHits->topLevelItemCount(), 0);
    panel.btnSearch->click();
    QCOMPARE(ShownPages(panel), (QStringList{u"3"_s, u"4"_s, u"4"_s, u"5"_s}));

    FDesktop.prompts->answers << inkveil::TSaveAnswer::Discard;
    Trigger(f.acFileNew);
    QCOMPARE(panel.lvHits->topLevelItemCount(), 0);
    f.UpdateActions();
    QVERIFY(!panel.btnSearch->isEnabled());
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

// Pages without a text layer are read by recognition: their hits say so, and are burned like
// the others.
void TestFindPanel::recognisedPagesAreSearchedAndMarked() {
    FForm = std::make_unique<TMainForm>(FDesktop.Seams());
    TMainForm& f = *FForm;
    f.SetRecogniser(FakeOcr({u"Petrov"_s, u"Ivan"_s}));
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    FDesktop.fileDialogs->openAnswers << Path(u"words.pdf"_s) << Path(u"white.png"_s);
    Trigger(f.acOpen);
    Trigger(f.acAdd);
    f.btnSetColor->SetButtonColor(Ink);
    Trigger(f.acFind);
    Search(u"Petrov"_s, true);
    TFindPanel& panel = *f.pnFind;
    QCOMPARE(ShownPages(panel), (QStringList{u"1"_s, u"1"_s, u"2"_s, u"4"_s}));
    QCOMPARE(Row(panel, 2)->text(2), u"текст"_s);
    QCOMPARE(Row(panel, 3)->text(2), u"OCR"_s);
    const TFindHit recognised = panel.Hits()[3];
    QCOMPARE(Boxes(recognised), QList<QRect>{QRect(20, 30, 90, 40)});

    for (int row = 0; row < 3; ++row)
        Row(panel, row)->setCheckState(0, Qt::Unchecked);
    const QList<QImage> before = fakes::Pages(f);
    panel.btnMark->click();
    const QList<QImage> after = fakes::Pages(f);
    QCOMPARE(after.mid(0, 3), before.mid(0, 3));
    QVERIFY(Filled(after[3], QRect(20, 30, 90, 40), Ink));
    QCOMPARE(ChangedOutside(before[3], after[3], {QRect(17, 29, 96, 42)}), 0);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

// "Отказ" while the pages are read shows no hits and changes nothing; the pages read so far
// are kept for the next search, which finds the hits of every page.
void TestFindPanel::cancelledSearchShowsNothing() {
    FForm = std::make_unique<TMainForm>(FDesktop.Seams());
    TMainForm& f = *FForm;
    // Pages slow enough that Отказ, pressed once the first is read, comes before the last is
    // read, on a loaded machine too.
    f.SetRecogniser(FakeOcr({u"Petrov"_s}, 400));
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // More pages than are read at once, one per core, so that the reading stops in between.
    const int pages = 2 * QThread::idealThreadCount() + 1;
    for (int k = 0; k < pages; ++k) {
        FDesktop.fileDialogs->openAnswers << Path(u"white.png"_s);
        Trigger(f.acAdd);
    }
    QCOMPARE(f.GetMagick()->GetPageCount(), pages);
    Trigger(f.acFind);
    const QList<QImage> before = fakes::Pages(f);
    const int shown = f.GetMagick()->GetPageIndex();

    inkveil::TLongWork::SetShowDelayForTests(0);
    {
        TCanceller canceller(f, 1, true);
        Search(u"Petrov"_s);
        QVERIFY(canceller.clicked);
        QVERIFY(canceller.label.startsWith(u"Търсене в текста на страниците\nСтраница "_s));
    }
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(f.pnFind->lvHits->topLevelItemCount(), 0);
    QCOMPARE(fakes::Pages(f), before);
    QCOMPARE(f.GetMagick()->GetPageIndex(), shown);

    Search(u"Petrov"_s);
    QCOMPARE(f.pnFind->lvHits->topLevelItemCount(), pages);
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
}

void TestFindPanel::targetListRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<TFindSettings>("settings");

    TFindSettings texts;
    texts.texts = QStringList{u"Ivan Petrov"_s, u"Мария"_s};
    texts.wholeWord = true;
    texts.identifiers = {TIdentifier::Egn, TIdentifier::Iban};
    QTest::newRow("texts") << u"Ivan Petrov\n\nМария\n"_s << false << texts;

    TFindSettings expressions;
    expressions.regexes = QStringList{u"Petrova?"_s, u" \\d{4} "_s};
    expressions.ignoreSpacesInNumbers = true;
    expressions.identifiers = {TIdentifier::Email};
    QTest::newRow("expressions") << u"Petrova?\n \\d{4} "_s << true << expressions;
}

// What the panel asks for is saved as a target list through the save dialog, and loaded back
// into the controls through the open dialog; a cancelled dialog does nothing.
void TestFindPanel::targetListRoundTrip() {
    QFETCH(QString, text);
    QFETCH(bool, regex);
    QFETCH(TFindSettings, settings);
    MakeForm(u"words.pdf"_s);
    TFindPanel& panel = *FForm->pnFind;
    panel.edFindText->setPlainText(text);
    panel.cbRegex->setChecked(regex);
    panel.cbWholeWord->setChecked(settings.wholeWord);
    panel.cbIgnoreSpaces->setChecked(settings.ignoreSpacesInNumbers);
    for (TIdentifier identifier : settings.identifiers) {
        const auto at =
            std::find(inkveil::kAllIdentifiers.begin(), inkveil::kAllIdentifiers.end(), identifier);
        panel.cbIdentifiers[std::size_t(at - inkveil::kAllIdentifiers.begin())]->setChecked(true);
    }
    QCOMPARE(panel.Settings(), settings);

    panel.btnSave->click(); // cancelled
    const QString list = Path(u"list-%1.json"_s.arg(QTest::currentDataTag()));
    QVERIFY(!QFile::exists(list));
    FDesktop.fileDialogs->listSaveAnswers << list;
    panel.btnSave->click();
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(inkveil::LoadFindSettings(list), settings);

    panel.SetSettings(TFindSettings());
    QVERIFY(panel.edFindText->toPlainText().isEmpty());
    panel.btnLoad->click(); // cancelled
    QCOMPARE(panel.Settings(), TFindSettings());
    FDesktop.fileDialogs->listOpenAnswers << list;
    panel.btnLoad->click();
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QCOMPARE(panel.Settings(), settings);
    QCOMPARE(panel.cbRegex->isChecked(), regex);
    QCOMPARE(panel.cbWholeWord->isChecked(), settings.wholeWord);
    QCOMPARE(panel.cbIgnoreSpaces->isChecked(), settings.ignoreSpacesInNumbers);
}

// A list may hold what the panel has no control for: texts beside expressions come in as
// expressions that find them literally, and case and hyphenated words are kept for the search
// and the next save.
void TestFindPanel::targetListKeepsWhatThePanelDoesNotShow() {
    MakeForm(u"words.pdf"_s);
    TFindPanel& panel = *FForm->pnFind;
    TFindSettings mixed;
    mixed.texts = QStringList{u"Ivan (Petrov)"_s};
    mixed.regexes = QStringList{u"Mari[ae]"_s};
    mixed.caseSensitive = true;
    mixed.joinHyphenatedWords = true;
    inkveil::SaveFindSettings(Path(u"mixed.json"_s), mixed);
    FDesktop.fileDialogs->listOpenAnswers << Path(u"mixed.json"_s);
    panel.btnLoad->click();
    QVERIFY(FDesktop.errorBox->messages.isEmpty());
    QVERIFY(panel.cbRegex->isChecked());
    QCOMPARE(panel.edFindText->toPlainText(), u"Ivan\\ \\(Petrov\\)\nMari[ae]"_s);
    TFindSettings expected = mixed;
    expected.texts.clear();
    expected.regexes = QStringList{u"Ivan\\ \\(Petrov\\)"_s, u"Mari[ae]"_s};
    QCOMPARE(panel.Settings(), expected);

    // Case counts: "maria" is not "Maria".
    panel.edFindText->setPlainText(u"maria"_s);
    panel.btnSearch->click();
    QCOMPARE(panel.lvHits->topLevelItemCount(), 0);

    FDesktop.fileDialogs->listSaveAnswers << Path(u"again.json"_s);
    panel.btnSave->click();
    const TFindSettings saved = inkveil::LoadFindSettings(Path(u"again.json"_s));
    QVERIFY(saved.caseSensitive);
    QVERIFY(saved.joinHyphenatedWords);
}

// A file that is not a target list is refused with the program's error, the panel left as
// it was.
void TestFindPanel::badTargetList() {
    MakeForm(u"words.pdf"_s);
    TFindPanel& panel = *FForm->pnFind;
    panel.edFindText->setPlainText(u"Petrov"_s);
    panel.cbWholeWord->setChecked(true);
    const TFindSettings settings = panel.Settings();
    QFile file(Path(u"bad.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ \"texts\": \"not a list\" }");
    file.close();
    FDesktop.fileDialogs->listOpenAnswers << Path(u"bad.json"_s);
    panel.btnLoad->click();
    QCOMPARE(FDesktop.errorBox->messages.size(), 1);
    QVERIFY(FDesktop.errorBox->messages[0].contains(u"bad.json"_s));
    QCOMPARE(panel.Settings(), settings);
}

// The desktop's dialogs for target lists: their own filter, ".json" added to a name typed
// without it, and the folder of the last list kept for the next one.
void TestFindPanel::targetListDialogs() {
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    inkveil::TDesktop desktop = inkveil::TDesktop::Qt();
    QDir(FDir.path()).mkdir(u"lists"_s);
    const QString folder = Path(u"lists"_s);
    WhenShown<QFileDialog>([&](QFileDialog& d) {
        QCOMPARE(d.windowTitle(), u"Запазване на списък за търсене"_s);
        QCOMPARE(d.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(d.nameFilters(), QStringList{u"Списъци за търсене (*.json)"_s});
        QCOMPARE(d.defaultSuffix(), u"json"_s);
        d.setDirectory(folder);
        d.findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(u"names"_s);
        static_cast<QDialog&>(d).accept();
    });
    const QString saved = desktop.fileDialogs->ExecuteSaveList(nullptr);
    QCOMPARE(QFileInfo(saved).fileName(), u"names.json"_s);
    QCOMPARE(QFileInfo(saved).dir().canonicalPath(), QDir(folder).canonicalPath());

    WhenShown<QFileDialog>([&](QFileDialog& d) {
        QCOMPARE(d.windowTitle(), u"Зареждане на списък за търсене"_s);
        QCOMPARE(d.acceptMode(), QFileDialog::AcceptOpen);
        QCOMPARE(d.nameFilters(), QStringList{u"Списъци за търсене (*.json)"_s});
        QCOMPARE(QDir(d.directory()).canonicalPath(), QDir(folder).canonicalPath());
        d.reject();
    });
    QCOMPARE(desktop.fileDialogs->ExecuteOpenList(nullptr), QString());
}

QTEST_MAIN(TestFindPanel)
#include "tst_findpanel.moc"
