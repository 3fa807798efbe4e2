// PDFs protected by a password, and files whose names are not UTF-8: both are read as any
// other file, the password asked of its source and the name kept byte for byte.

#define POINTERHOLDER_TRANSITION 4

#include "errors.h"
#include "filenames.h"
#include "fixtures.h"
#include "magic.h"
#include "progress.h"
#include "workfolder.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

using inkveil::NameBytes;
using inkveil::NameFromBytes;
using inkveil::TMyMagic;
using inkveil::TPassword;

namespace {

// "договор" in CP1251, as an old Windows archive names a file.
const QByteArray ContractCp1251 = "\xE4\xEE\xE3\xEE\xE2\xEE\xF0";

enum class Encryption { R4Aes128, R6Aes256 };

// Writes the PDF anew, encrypted: with the user password (empty: anyone may open it) and the
// owner password, printing and copying not allowed.
void Encrypt(const QString& plain, const QString& out, Encryption encryption, const char* user,
             const char* owner) {
    QPDF pdf;
    pdf.processFile(QFile::encodeName(plain).constData());
    const QByteArray name = QFile::encodeName(out);
    QPDFWriter writer(pdf, name.constData());
    if (encryption == Encryption::R4Aes128)
        writer.setR4EncryptionParametersInsecure(user, owner, true, false, false, false, false,
                                                 false, qpdf_r3p_none, true, true);
    else
        writer.setR6EncryptionParameters(user, owner, true, false, false, false, false, false,
                                         qpdf_r3p_none, true);
    writer.write();
}

// The files of the private folder whose names begin so.
QStringList PrivateFiles(const QString& prefix) {
    return QDir(inkveil::WorkFolder()).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden);
}

// Every page of the document as the window draws it.
std::vector<QImage> Pages(TMyMagic& document) {
    std::vector<QImage> pages;
    for (int k = 0; k < document.GetPageCount(); ++k) {
        QImage page;
        document.DrawToBitmap(k, page);
        pages.push_back(page);
    }
    return pages;
}

// What a source was asked, and answers from a list (then none left).
struct TAskedSource {
    std::vector<TPassword> answers;
    std::vector<int> attempts;
    QStringList names;

    inkveil::TPasswordSource Source() {
        return [this](const QString& fileName, int attempt) {
            names << fileName;
            attempts.push_back(attempt);
            const std::size_t k = attempts.size() - 1;
            return k < answers.size() ? answers[k] : TPassword::NoneLeft();
        };
    }
};

class ProtectedPdf : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        fixtures::MakeNumberedPdf(Plain(), 2, 144, 72);
        Encrypt(Plain(), Path("r4.pdf"), Encryption::R4Aes128, "тайна", "owner-r4");
        Encrypt(Plain(), Path("r6.pdf"), Encryption::R6Aes256, "тайна", "owner-r6");
        Encrypt(Plain(), Path("owner-only.pdf"), Encryption::R6Aes256, "", "owner-only");
        TMyMagic plain;
        plain.AddFile(Plain());
        expected = new std::vector<QImage>(Pages(plain));
    }
    static void TearDownTestSuite() {
        delete expected;
        delete folder;
    }
    static QString Path(const QString& name) { return folder->filePath(name); }
    static QString Plain() { return Path(QStringLiteral("plain.pdf")); }

    static QTemporaryDir* folder;
    // The plain PDF's pages: every protected copy opened shows them.
    static std::vector<QImage>* expected;
};
QTemporaryDir* ProtectedPdf::folder = nullptr;
std::vector<QImage>* ProtectedPdf::expected = nullptr;

using Answers = std::vector<TPassword>;

struct PasswordCase {
    const char* name;
    const char* file;
    // Answers of the source in turn; none (nullopt): no source at all.
    std::optional<std::vector<TPassword>> answers;
    // The attempts the source is asked with.
    std::vector<int> attempts;
    // What the read ends with: "" the pages, "cancelled", or a part of the error.
    const char* outcome;
};
void PrintTo(const PasswordCase& c, std::ostream* os) {
    *os << c.name;
}

class ProtectedPdfCases : public ProtectedPdf,
                          public ::testing::WithParamInterface<PasswordCase> {};

// Whatever the answers, the document takes the pages whole or stays as it was, and neither
// the decrypted copy nor the password stays in the private folder.
TEST_P(ProtectedPdfCases, OpensWithTheRightPasswordOnly) {
    const PasswordCase& c = GetParam();
    TMyMagic document;
    document.AddFile(fixtures::DataFile(QStringLiteral("photo.jpg")));
    const QString fileName = Path(QString::fromLatin1(c.file));
    TAskedSource asked;
    if (c.answers)
        asked.answers = *c.answers;
    const inkveil::TPasswordSource source = c.answers ? asked.Source() : nullptr;
    std::string outcome;
    try {
        document.AddFile(fileName, nullptr, source);
    } catch (const inkveil::TCancelled&) {
        outcome = "cancelled";
    } catch (const inkveil::TError& e) {
        outcome = e.Description();
    }
    if (*c.outcome == '\0') {
        EXPECT_EQ(outcome, "");
        ASSERT_EQ(document.GetPageCount(), 3);
        const std::vector<QImage> pages = Pages(document);
        EXPECT_TRUE(pages[1] == (*expected)[0] && pages[2] == (*expected)[1])
            << "the pages are not those of the plain PDF";
    } else {
        EXPECT_NE(outcome.find(c.outcome), std::string::npos) << outcome;
        EXPECT_EQ(document.GetPageCount(), 1);
    }
    EXPECT_EQ(asked.attempts, c.attempts);
    for (const QString& name : asked.names)
        EXPECT_EQ(name, fileName);
    EXPECT_EQ(PrivateFiles(QStringLiteral("source-")), QStringList());
    EXPECT_EQ(PrivateFiles(QStringLiteral("password-")), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, ProtectedPdfCases,
    ::testing::Values(
        PasswordCase{"R4RightPassword", "r4.pdf", Answers{TPassword::Of("тайна")}, {1}, ""},
        PasswordCase{"R6RightPassword", "r6.pdf", Answers{TPassword::Of("тайна")}, {1}, ""},
        PasswordCase{"R6RightOnTheSecondTry",
                     "r6.pdf",
                     Answers{TPassword::Of("тайни"), TPassword::Of("тайна")},
                     {1, 2},
                     ""},
        PasswordCase{
            "R6OwnerPasswordOpensIt", "r6.pdf", Answers{TPassword::Of("owner-r6")}, {1}, ""},
        PasswordCase{"R4WrongPassword",
                     "r4.pdf",
                     Answers{TPassword::Of("owner-r6")},
                     {1, 2},
                     "r4.pdf: the password is wrong"},
        PasswordCase{"R6WrongPasswordThreeTimes",
                     "r6.pdf",
                     Answers{TPassword::Of("a"), TPassword::Of("b"), TPassword::Of("")},
                     {1, 2, 3, 4},
                     "r6.pdf: the password is wrong"},
        PasswordCase{"R6SourceHasNone",
                     "r6.pdf",
                     Answers{},
                     {1},
                     "r6.pdf: the document is protected by a password"},
        PasswordCase{"R6NoSource",
                     "r6.pdf",
                     std::nullopt,
                     {},
                     "r6.pdf: the document is protected by a password"},
        PasswordCase{"R6Cancelled", "r6.pdf", Answers{TPassword::Cancel()}, {1}, "cancelled"},
        PasswordCase{"R4CancelledAfterAWrongOne",
                     "r4.pdf",
                     Answers{TPassword::Of("x"), TPassword::Cancel()},
                     {1, 2},
                     "cancelled"},
        PasswordCase{"OwnerPasswordOnlyIsNeverAsked", "owner-only.pdf", Answers{}, {}, ""},
        PasswordCase{"OwnerPasswordOnlyWithoutSource", "owner-only.pdf", std::nullopt, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- names that are not UTF-8 ----

struct NameCase {
    const char* name;
    QByteArray bytes;
    bool foreign; // holds bytes that are not UTF-8
};

// Every byte string comes back as it was; valid UTF-8 is decoded as Qt decodes it, anything
// else kept.
TEST(ForeignNames, BytesComeBackAsTheyWere) {
    const std::vector<NameCase> cases = {
        {"ascii", "/tmp/contract.pdf", false},
        {"utf8", QStringLiteral("/tmp/договор.pdf").toUtf8(), false},
        {"fourByteUtf8", "/tmp/\xF0\x9F\x93\x84.pdf", false},
        {"cp1251", "/tmp/" + ContractCp1251 + ".pdf", true},
        {"cp1251InUtf8Folder", QStringLiteral("/tmp/папка/").toUtf8() + ContractCp1251, true},
        {"cutSequence", "/tmp/\xD0", true},
        {"overlongSlash", "/tmp/\xC0\xAF", true},
        {"encodedSurrogate", "/tmp/\xED\xB2\x80", true},
        {"pastUnicode", "/tmp/\xF4\x90\x80\x80", true},
        {"everyHighByte",
         [] {
             QByteArray all;
             for (int b = 0x80; b <= 0xFF; ++b)
                 all += char(b);
             return all;
         }(),
         true},
    };
    for (const NameCase& c : cases) {
        const QString name = NameFromBytes(c.bytes);
        EXPECT_EQ(NameBytes(name), c.bytes) << c.name;
        EXPECT_EQ(inkveil::HasForeignBytes(name), c.foreign) << c.name;
        if (!c.foreign) {
            EXPECT_EQ(name, QString::fromUtf8(c.bytes)) << c.name;
        }
        // Messages show such a name readable: UTF-8 throughout.
        const std::string shown = inkveil::Utf8(name);
        EXPECT_TRUE(QString::fromStdString(shown).toUtf8() == QByteArray::fromStdString(shown))
            << c.name;
    }
    // A character past U+FFFF whose second half lies in the range bytes are kept in is a
    // character, not a byte.
    const QString pair = QString::fromUcs4(U"\U0001F4C4");
    EXPECT_FALSE(inkveil::HasForeignBytes(pair));
    EXPECT_EQ(NameBytes(pair), pair.toUtf8());
}

class ForeignNamedFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Removed by their bytes: the folder's own removal would not find such names.
    void TearDown() override {
        for (const QByteArray& name : Entries())
            ::unlink((QFile::encodeName(dir.path()) + '/' + name).constData());
    }
    // The name of a file of the test's folder whose own name is the bytes.
    QString Named(const QByteArray& bytes) const {
        return NameFromBytes(QFile::encodeName(dir.path()) + '/' + bytes);
    }
    // Copies the file to the name given by its bytes.
    void CopyTo(const QString& from, const QString& to) const {
        const QByteArray content = fixtures::ReadAll(from);
        const int fd = ::open(NameBytes(to).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.constData(), std::size_t(content.size())),
                  ssize_t(content.size()));
        ::close(fd);
    }
    // The folder's entries as the system names them, in bytes.
    std::set<QByteArray> Entries() const {
        std::set<QByteArray> names;
        DIR* folder = ::opendir(QFile::encodeName(dir.path()).constData());
        while (dirent* entry = folder ? ::readdir(folder) : nullptr) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.insert(name);
        }
        if (folder)
            ::closedir(folder);
        return names;
    }
    QTemporaryDir dir;
};

// A PDF and a PNG of CP1251 names are read by their bytes, and the document is saved beside
// them under such a name: the file written bears exactly those bytes, and nothing else is
// left in the folder.
TEST_F(ForeignNamedFiles, AreReadAndSavedBesideByTheirBytes) {
    const QString pdf = Named(ContractCp1251 + ".pdf");
    const QString png = Named(ContractCp1251 + ".png");
    fixtures::MakeNumberedPdf(dir.filePath(QStringLiteral("plain.pdf")), 2, 144, 72);
    CopyTo(dir.filePath(QStringLiteral("plain.pdf")), pdf);
    CopyTo(fixtures::DataFile(QStringLiteral("alpha.png")), png);
    QFile::remove(dir.filePath(QStringLiteral("plain.pdf")));

    TMyMagic document;
    document.AddFile(pdf);
    document.AddFile(png);
    ASSERT_EQ(document.GetPageCount(), 3);
    EXPECT_EQ(document.PageSources()[0].fileName, pdf);
    EXPECT_EQ(document.PageSources()[2].fileName, png);
    EXPECT_GT(document.PageSources()[0].fileSize, 0);

    for (const QByteArray& saved : {ContractCp1251 + "-\xE7\xE0\xEB\xE8\xF7\xE5\xED.pdf",
                                    ContractCp1251 + "-\xE7\xE0\xEB\xE8\xF7\xE5\xED.tif"}) {
        const QString target = Named(saved);
        EXPECT_EQ(document.SaveToFile(target), target);
        struct stat status {};
        ASSERT_EQ(::stat(NameBytes(target).constData(), &status), 0) << saved.toHex().toStdString();
        TMyMagic again;
        again.AddFile(target);
        EXPECT_EQ(again.GetPageCount(), 3);
        const std::set<QByteArray> left = Entries();
        EXPECT_TRUE(left.count(saved)) << saved.toHex().toStdString();
        for (const QByteArray& name : left)
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
    }
}

// A missing file of such a name is said to be missing, its name readable.
TEST_F(ForeignNamedFiles, AMissingOneIsSaidToBeMissing) {
    TMyMagic document;
    try {
        document.AddFile(Named(ContractCp1251 + ".pdf"));
        ADD_FAILURE() << "read a file that is not there";
    } catch (const inkveil::TError& e) {
        EXPECT_NE(e.Description().find("\xEF\xBF\xBD.pdf: No such file or directory"),
                  std::string::npos)
            << e.Description();
    }
}

} // namespace
