// The reading worker can write in the program's private folder and nowhere else: a file that
// takes over a library there still cannot touch the user's files.

#include "errors.h"
#include "fixtures.h"
#include "reader.h"
#include "sandbox.h"
#include "workfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit statuses of the confined child below.
constexpr int Unsupported = 77;

// In a child process: confined to inside, it creates a file there, and tries to create one
// in outside and to add to one that exists there. The child's exit status tells: 0 when inside
// was written and outside was not, Unsupported where the system cannot confine.
int ConfinedChild(const QByteArray& inside, const QByteArray& outside, const QByteArray& existing) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (!inkveil::ConfineWritesTo(QFile::decodeName(inside)))
            ::_exit(Unsupported);
        int status = 0;
        const int mine = ::open((inside + "/made").constData(), O_CREAT | O_WRONLY, 0600);
        if (mine < 0 || ::write(mine, "x", 1) != 1)
            status |= 1;
        if (::open((outside + "/made").constData(), O_CREAT | O_WRONLY, 0600) >= 0 ||
            errno != EACCES)
            status |= 2;
        if (::open(existing.constData(), O_WRONLY | O_APPEND) >= 0 || errno != EACCES)
            status |= 4;
        if (::unlink(existing.constData()) == 0 || errno != EACCES)
            status |= 8;
        ::_exit(status);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(Confinement, WritesOutsideTheFolderAreRefused) {
    QTemporaryDir inside, outside;
    const QString existing = outside.filePath(QStringLiteral("user.txt"));
    fixtures::WriteAll(existing, "the user's");
    const int result =
        ConfinedChild(QFile::encodeName(inside.path()), QFile::encodeName(outside.path()),
                      QFile::encodeName(existing));
    if (result == Unsupported)
        GTEST_SKIP() << "this kernel cannot confine a process's writes";
    EXPECT_EQ(result, 0) << "1: inside not written, 2: outside made, 4: outside written, "
                            "8: outside removed";
    EXPECT_TRUE(QFile::exists(inside.filePath(QStringLiteral("made"))));
    EXPECT_FALSE(QFile::exists(outside.filePath(QStringLiteral("made"))));
    EXPECT_EQ(fixtures::ReadAll(existing), "the user's");
}

// The worker writes the checked copy it is asked for in the private folder; asked to write it
// anywhere else, it cannot.
TEST(Confinement, TheWorkerWritesInThePrivateFolderOnly) {
    if (ConfinedChild(QFile::encodeName(QDir::tempPath()), "/", "/") == Unsupported)
        GTEST_SKIP() << "this kernel cannot confine a process's writes";
    const QString pdf = fixtures::DataFile(QStringLiteral("pages3.pdf"));
    const auto check = [&pdf](const QString& copy) {
        inkveil::TReaderRun run(pdf,
                                {QStringLiteral("pdf-check"), copy, QStringLiteral("pages3.pdf")},
                                QStringLiteral("the check of the PDF"), {}, 60);
        inkveil::TFrame frame;
        while (run.Next(frame)) {
        }
    };
    const QString inside = inkveil::WorkFolder() + QStringLiteral("/confined-copy.pdf");
    check(inside);
    EXPECT_TRUE(QFile::exists(inside));
    QFile::remove(inside);

    QTemporaryDir outside;
    const QString copy = outside.filePath(QStringLiteral("copy.pdf"));
    try {
        check(copy);
        ADD_FAILURE() << "the worker wrote outside the private folder";
    } catch (const inkveil::TError& e) {
        EXPECT_NE(e.Description().find("pages3.pdf"), std::string::npos) << e.Description();
    }
    EXPECT_FALSE(QFile::exists(copy));
}

} // namespace
