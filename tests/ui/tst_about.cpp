/*
 * Tests the About dialog: its fixed size and centring, each label's place, text, font and colour,
 * the memo, logo and bevel, the two links opening their addresses through a fake shell that
 * records them, focus order, and closing by button, window close and Escape. Each test builds its
 * own dialog on its own shell, and the table-driven tests take one row per label or link.
 */
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "dlgabout.h"
#include "identity.h"

namespace {

class TFakeShell : public inkveil::TShell {
public:
    bool Open(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void window();
    void controls_data();
    void controls();
    void memo();
    void logo();
    void bevelLineAtLowerEdge();
    void identity();
    void links_data();
    void links();
    void linkNeedsPressAndReleaseOnIt();
    void tabOrder();
    void closeAndShowAgain();
    void escapeCloses();
};

void TestAbout::window() {
    TFakeShell shell;
    TfrmAbout about(shell);
    QCOMPARE(about.windowTitle(), QStringLiteral("За програмата"));
    // Equal minimum and maximum sizes hold the box at 320 x 249.
    QCOMPARE(about.minimumSize(), QSize(320, 249));
    QCOMPARE(about.maximumSize(), QSize(320, 249));
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);

    // Centred on the desktop even when a window far off-centre owns it.
    QWidget owner;
    // The owner sits at the screen's top-left corner, so a dialog centred on its owner would fail;
    // two pixels of rounding are allowed.
    owner.setGeometry(0, 0, 200, 150);
    TfrmAbout owned(shell, &owner);
    owned.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owned));
    const QPoint centre = owned.screen()->geometry().center();
    QVERIFY2((owned.frameGeometry().center() - centre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("centre %1,%2")
                            .arg(owned.frameGeometry().center().x())
                            .arg(owned.frameGeometry().center().y())));
}

void TestAbout::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("blue");

    // Each row's name is both the test row's name and the label's object name.
    auto row = [](const char* name, QRect bounds, QString text, int pixels, bool bold, bool blue) {
        QTest::newRow(name) << QString::fromLatin1(name) << bounds << text << pixels << bold
                            << blue;
    };
    row("lbProgName", {136, 8, 137, 24}, "Inkveil", 19, true, false);
    row("lbVer", {136, 32, 48, 17}, "вер. 1.0", 13, false, false);
    row("Label1", {136, 112, 55, 17}, "Лиценз:", 13, true, false);
    row("Label8", {200, 112, 56, 17}, "свободен", 13, false, false);
    row("Label4", {8, 144, 51, 17}, "Автор: ", 13, true, false);
    row("Label5", {64, 144, 108, 17}, inkveil::AuthorName(), 13, false, false);
    // The first letter is U+0415, the Cyrillic capital Е, followed by a Latin "-mail: ".
    row("Label2", {8, 164, 48, 17}, QString(QChar(0x0415)) + "-mail: ", 13, true, false);
    // Rows marked blue are the links: pure blue ink and a pointing-hand cursor, while every other
    // label keeps the arrow.
    row("StaticText1", {64, 164, 125, 17}, inkveil::AuthorEmail(), 13, false, true);
    row("Label3", {8, 184, 35, 17}, "Web:", 13, true, false);
    row("StaticText2", {64, 184, 168, 17}, inkveil::WebSite(), 13, false, true);
}

void TestAbout::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    QFETCH(QString, text);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(bool, blue);

    TFakeShell shell;
    TfrmAbout about(shell);
    auto* label = about.findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->geometry(), bounds);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->font().pixelSize(), pixels);
    QCOMPARE(label->font().bold(), bold);
    const QColor ink = label->palette().color(QPalette::WindowText);
    // An exact match with (0, 0, 255), so a near-blue counts as not blue.
    QCOMPARE(ink == QColor(0, 0, 255), blue);
    QCOMPARE(label->cursor().shape(), blue ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TestAbout::memo() {
    TFakeShell shell;
    TfrmAbout about(shell);
    auto* memo = about.findChild<QTextEdit*>("Memo1");
    QVERIFY(memo);
    QCOMPARE(memo->geometry(), QRect(136, 56, 168, 48));
    QCOMPARE(memo->font().pixelSize(), 12);
    QVERIFY(memo->isReadOnly());
    QVERIFY(!memo->isEnabled());
    QCOMPARE(memo->frameShape(), QFrame::NoFrame);
    // The memo's disabled base must equal the dialog's disabled window colour, so the disabled
    // memo shows no box of its own.
    QCOMPARE(memo->palette().color(QPalette::Disabled, QPalette::Base),
             about.palette().color(QPalette::Disabled, QPalette::Window));

    // Five blocks: three lines of text, then two empty ones.
    const QStringList expected = {"Програма за премахване на ", "чувствителна информация ",
                                  "от документи в PDF формат", "", ""};
    QStringList lines;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    QCOMPARE(lines, expected);
}

void TestAbout::logo() {
    TFakeShell shell;
    TfrmAbout about(shell);
    auto* image = about.findChild<QLabel*>("Image1");
    QVERIFY(image);
    QCOMPARE(image->geometry(), QRect(0, 8, 128, 130));
    const QPixmap pixmap = image->pixmap();
    QVERIFY(!pixmap.isNull());
    // The pixmap may hold more pixels on a high-density screen; its device-independent size is
    // what must be 128 x 128.
    QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(128, 128));

    const QImage picture = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(picture.hasAlphaChannel());
    const int last = picture.width() - 1;
    // All four corners must be fully transparent.
    for (QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        QCOMPARE(qAlpha(picture.pixel(corner)), 0);
    int red = 0;
    int white = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = QColor::fromRgba(picture.pixel(x, y));
            if (c.alpha() == 255 && c.red() > 180 && c.green() < 90 && c.blue() < 90)
                ++red;
            if (c.alpha() == 255 && c.red() > 245 && c.green() > 245 && c.blue() > 245)
                ++white;
        }
    // Thresholds are fractions of the pixel total: at 128 x 128 (16384 pixels), more than 819 must
    // be strongly red and more than 4096 near white.
    QVERIFY2(red > picture.width() * picture.height() / 20, "red document and eraser");
    QVERIFY2(white > picture.width() * picture.height() / 4, "white tile");
}

void TestAbout::bevelLineAtLowerEdge() {
    TFakeShell shell;
    TfrmAbout about(shell);
    auto* bevel = about.findChild<QFrame*>("Bevel1");
    QVERIFY(bevel);
    // The bevel covers rows 200 to 207; the samples below are taken at rows 201, 203 and 206 of
    // column 150.
    QCOMPARE(bevel->geometry(), QRect(8, 200, 302, 8));

    const QImage shot = about.grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    auto grey = [&](int x, int y) {
        // Logical coordinates are scaled by the device pixel ratio, since the grab may be larger
        // than the widget.
        return qGray(shot.pixel(qRound(x * ratio), qRound(y * ratio)));
    };
    const int background = grey(150, 201);
    QCOMPARE(grey(150, 203), background);
    // The upper part of the band matches the background, and only a row near its bottom is at
    // least 21 grey levels darker.
    QVERIFY2(grey(150, 206) < background - 20, "the dark line sits on the band's lower edge");
}

void TestAbout::identity() {
    QCOMPARE(inkveil::ManualAddress(), inkveil::WebSite() + "/home/usermanual");
    QCOMPARE(inkveil::MailAddress(), "mailto:" + inkveil::AuthorEmail());
    QVERIFY(QUrl(inkveil::WebSite()).isValid());
    // No trailing slash, so appending the manual's path leaves exactly one slash between site and
    // path.
    QVERIFY(!inkveil::WebSite().endsWith('/'));
    QCOMPARE(QUrl(inkveil::MailAddress()).scheme(), QStringLiteral("mailto"));
    QCOMPARE(QUrl(inkveil::ManualAddress()).path(), QStringLiteral("/home/usermanual"));
}

void TestAbout::links_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QUrl>("target");
    QTest::newRow("e-mail") << "StaticText1" << QUrl(inkveil::MailAddress());
    QTest::newRow("web") << "StaticText2" << QUrl(inkveil::WebSite());
}

void TestAbout::links() {
    QFETCH(QString, name);
    QFETCH(QUrl, target);

    TFakeShell shell;
    TfrmAbout about(shell);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto* link = about.findChild<QLabel*>(name);
    QVERIFY(link);
    // The point (5, 8) lies inside the label's 17-pixel height.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 8));
    QCOMPARE(shell.opened, QList<QUrl>{target});
    // Opening a link leaves the dialog shown.
    QVERIFY(about.isVisible());

    // Only the left button opens a link: the count stays at one.
    QTest::mouseClick(link, Qt::RightButton, {}, QPoint(5, 8));
    QCOMPARE(shell.opened.size(), 1);
}

void TestAbout::linkNeedsPressAndReleaseOnIt() {
    TFakeShell shell;
    TfrmAbout about(shell);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto* mail = about.findChild<QLabel*>("StaticText1");
    QTest::mousePress(mail, Qt::LeftButton, {}, QPoint(5, 8));
    // Released at y 40, below the 17-pixel label, so the click never completes on the link.
    QTest::mouseRelease(mail, Qt::LeftButton, {}, QPoint(5, 40));
    QVERIFY(shell.opened.isEmpty());
}

void TestAbout::tabOrder() {
    TFakeShell shell;
    TfrmAbout about(shell);
    auto* close = about.findChild<QPushButton*>("btnClose");
    QVERIFY(close);
    QCOMPARE(close->geometry(), QRect(120, 216, 75, 25));
    QCOMPARE(close->text(), QStringLiteral("Затвори"));

    const QList<QWidget*> ordered = {close, about.findChild<QWidget*>("Memo1"),
                                     about.findChild<QWidget*>("StaticText1"),
                                     about.findChild<QWidget*>("StaticText2")};
    QList<QWidget*> chain;
    // Walks the whole focus chain once round from the button, keeping only the four widgets of
    // interest, so their relative order is checked whatever else the chain holds.
    QWidget* w = close;
    do {
        if (ordered.contains(w))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != close);
    QCOMPARE(chain, ordered);

    // The memo is disabled and the links take no focus: Tab stays on the button.
    about.show();
    // The dialog must be the active window before focus is set and Tab is pressed.
    QVERIFY(QTest::qWaitForWindowActive(&about));
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), close);
}

void TestAbout::closeAndShowAgain() {
    TFakeShell shell;
    TfrmAbout about(shell);
    auto* close = about.findChild<QPushButton*>("btnClose");
    QVERIFY(!close->isDefault());

    QImage first;
    // The zero-delay timer fires inside exec's event loop once the dialog is up; the grab is taken
    // before the click closes it.
    QTimer::singleShot(0, close, [&] {
        first = about.grab().toImage();
        QTest::mouseClick(close, Qt::LeftButton);
    });
    QCOMPARE(about.exec(), int(QDialog::Rejected));
    QVERIFY(!about.isVisible());

    // Shown again: the same box, the same contents; the window's own close also hides it.
    QImage second;
    QTimer::singleShot(0, &about, [&] {
        second = about.grab().toImage();
        about.close();
    });
    QCOMPARE(about.exec(), int(QDialog::Rejected));
    QVERIFY(!about.isVisible());
    // Compared pixel for pixel: showing the dialog again must draw the same box.
    QCOMPARE(second, first);
    QVERIFY(shell.opened.isEmpty());
}

void TestAbout::escapeCloses() {
    TFakeShell shell;
    TfrmAbout about(shell);
    // Runs inside exec's event loop and waits for the dialog to be active before sending Escape.
    QTimer::singleShot(0, &about, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QTest::keyClick(&about, Qt::Key_Escape);
    });
    QCOMPARE(about.exec(), int(QDialog::Rejected));
    QVERIFY(!about.isVisible());
    QVERIFY(shell.opened.isEmpty());
}

// With QtWidgets included, QTEST_MAIN makes a QApplication, which these widgets need, and runs
// every private slot as a test.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
