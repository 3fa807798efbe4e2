// Files the window once could not open. A protected PDF asks for its password: a wrong one is
// asked again, and Отказ (or three wrong ones) leaves the open document as it was, its unsaved
// burns with it. A file whose name is not UTF-8 (CP1251, from an old archive) is opened from
// the command line and from a drop, and saved beside itself under the name proposed.

#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include "colorbutton.h"
#include "filenames.h"
#include "history.h"
#include "mainform.h"
#include "mainform_fakes.h"
#include "pageview.h"
#include "shell.h"
#include "windowtest.h"

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using inkveil::TMainForm;
using inkveil::TSaveAnswer;
using namespace Qt::Literals::StringLiterals;

class TestIntake : public TWindowTest {
    Q_OBJECT
private slots:
    void initTestCase();

    void rightOnTheSecondTry();
    void refusedReadKeepsTheDocument_data();
    void refusedReadKeepsTheDocument();
    void namesThatAreNotUtf8();
};

namespace {

// "договор" in CP1251.
const QByteArray ContractCp1251 = "\xE4\xEE\xE3\xEE\xE2\xEE\xF0";

bool ExistsByBytes(const QByteArray& name) {
    struct stat status {};
    return ::stat(name.constData(), &status) == 0;
}

} // namespace

void TestIntake::initTestCase() {
    TWindowTest::initTestCase();
    fakes::WritePdf(Path(u"plain.pdf"_s), {fakes::PageColour(0), fakes::PageColour(1)},
                    QSizeF(2, 1));
    fakes::WritePng(Path(u"white.png"_s), 400, 300, Qt::white);
    QProcess qpdf;
    qpdf.start(u"qpdf"_s, {u"--encrypt"_s, u"тайна"_s, u"owner"_s, u"256"_s, u"--"_s,
                           Path(u"plain.pdf"_s), Path(u"locked.pdf"_s)});
    QVERIFY(qpdf.waitForFinished(60000));
    QCOMPARE(qpdf.exitCode(), 0);
}

// A wrong password is asked again, saying so; the right one opens the document.
void TestIntake::rightOnTheSecondTry() {
    MakeForm();
    TMainForm& f = *FForm;
    FDesktop.passwords->answers << u"тайни"_s << u"тайна"_s;
    Open(Path(u"locked.pdf"_s));
    QCOMPARE(FDesktop.passwords->fileNames,
             QStringList({Path(u"locked.pdf"_s), Path(u"locked.pdf"_s)}));
    QCOMPARE(FDesktop.passwords->saidWrong, QList<bool>({false, true}));
    QCOMPARE(f.GetMagick()->GetPageCount(), 2);
    const QList<QImage> pages = fakes::Pages(f);
    Open(Path(u"plain.pdf"_s));
    QCOMPARE(fakes::Pages(f), pages);
}

void TestIntake::refusedReadKeepsTheDocument_data() {
    QTest::addColumn<bool>("add");
    QTest::addColumn<QList<std::optional<QString>>>("answers");
    QTest::addColumn<QString>("error");

    const QList<std::optional<QString>> wrongThrice{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("open, Отказ") << false << QList<std::optional<QString>>{} << QString();
    QTest::newRow("add, Отказ after a wrong one")
        << true << QList<std::optional<QString>>{u"a"_s} << QString();
    QTest::newRow("add, three wrong ones")
        << true << wrongThrice << u"locked.pdf: the password is wrong"_s;
}

// The document, its burn not yet saved and its history stay; the only message is the wrong
// password's, after the third.
void TestIntake::refusedReadKeepsTheDocument() {
    QFETCH(bool, add);
    QFETCH(QList<std::optional<QString>>, answers);
    QFETCH(QString, error);
    MakeForm();
    TMainForm& f = *FForm;
    Open(Path(u"white.png"_s));
    f.UpdateActions();
    f.btnSetColor->SetButtonColor(QColor(255, 0, 0));
    Trigger(f.acDrawPolyline);
    f.spPenSize->setValue(10);
    QTest::mousePress(f.imgView, Qt::LeftButton, {}, QPoint(10, 50));
    QTest::mouseMove(f.imgView, QPoint(150, 50));
    QTest::mouseRelease(f.imgView, Qt::LeftButton, {}, QPoint(280, 50));
    QCOMPARE(f.History().Count(), 1);
    const QList<QImage> burned = fakes::Pages(f);
    const QString title = f.windowTitle();

    FDesktop.passwords->answers = answers;
    FDesktop.prompts->answers << TSaveAnswer::Discard;
    FDesktop.fileDialogs->openAnswers << Path(u"locked.pdf"_s);
    Trigger(add ? f.acAdd : f.acOpen);

    QCOMPARE(FDesktop.passwords->fileNames.size(), answers.size() + (error.isEmpty() ? 1 : 0));
    if (error.isEmpty()) {
        QVERIFY2(FDesktop.errorBox->messages.isEmpty(),
                 qPrintable(FDesktop.errorBox->messages.join('\n')));
    } else {
        QCOMPARE(FDesktop.errorBox->messages.size(), 1);
        QVERIFY2(FDesktop.errorBox->messages[0].contains(error),
                 qPrintable(FDesktop.errorBox->messages[0]));
    }
    QCOMPARE(fakes::Pages(f), burned);
    QCOMPARE(f.History().Count(), 1);
    QVERIFY(f.History().IsModified());
    QCOMPARE(f.windowTitle(), title);
    QCOMPARE(f.imgView->Bitmap(), burned[0]);
}

// The name reaches the file by its bytes from the command line and from a drop, and the save
// proposed beside it keeps them.
void TestIntake::namesThatAreNotUtf8() {
    const QByteArray folder = QFile::encodeName(FDir.path()) + '/';
    const QByteArray pdf = folder + ContractCp1251 + ".pdf";
    const QByteArray png = folder + ContractCp1251 + ".png";
    for (const auto& [from, to] :
         {std::pair{Path(u"plain.pdf"_s), pdf}, {Path(u"white.png"_s), png}}) {
        QFile source(from);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray content = source.readAll();
        const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, content.constData(), std::size_t(content.size())),
                 ssize_t(content.size()));
        ::close(fd);
    }
    const auto removeByBytes = qScopeGuard([&] {
        for (const QByteArray& name : {pdf, png, folder + ContractCp1251 + "_cor.pdf"})
            ::unlink(name.constData());
    });

    MakeForm({inkveil::NameFromBytes(pdf)});
    TMainForm& f = *FForm;
    QTRY_COMPARE(f.GetMagick()->GetPageCount(), 2);
    QVERIFY2(FDesktop.errorBox->messages.isEmpty(),
             qPrintable(FDesktop.errorBox->messages.join('\n')));

    QMimeData mime;
    mime.setUrls({QUrl::fromEncoded("file://" + png.toPercentEncoding("/"))});
    const QStringList dropped = inkveil::LocalFiles(&mime);
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(inkveil::NameBytes(dropped[0]), png);
    // Drops take PDFs: the PNG is taken by the add command instead.
    FDesktop.fileDialogs->openAnswers << dropped[0];
    Trigger(f.acAdd);
    QVERIFY2(FDesktop.errorBox->messages.isEmpty(),
             qPrintable(FDesktop.errorBox->messages.join('\n')));
    QCOMPARE(f.GetMagick()->GetPageCount(), 3);
    mime.setUrls({QUrl::fromEncoded("file://" + pdf.toPercentEncoding("/"))});
    Drop(inkveil::LocalFiles(&mime));
    QCOMPARE(f.GetMagick()->GetPageCount(), 5);

    FDesktop.fileDialogs->saveAnswers << QString();
    Trigger(f.acSaveAs);
    QCOMPARE(FDesktop.fileDialogs->saveProposals.size(), 1);
    const QString proposed = FDesktop.fileDialogs->saveProposals[0];
    QCOMPARE(inkveil::NameBytes(proposed), folder + ContractCp1251 + "_cor.pdf");
    FDesktop.fileDialogs->saveAnswers = {proposed};
    Trigger(f.acSaveAs);
    QVERIFY2(FDesktop.errorBox->messages.isEmpty(),
             qPrintable(FDesktop.errorBox->messages.join('\n')));
    QVERIFY(ExistsByBytes(folder + ContractCp1251 + "_cor.pdf"));
}

QTEST_MAIN(TestIntake)
#include "tst_mainform_intake.moc"
