// inkveil-cli end to end: the real program on real files, its output checked with
// poppler's tools and pixel by pixel.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "fixtures.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace Qt::Literals::StringLiterals;

struct Outcome {
    int exitCode = -1; // -1 when the program did not start or did not exit normally
    std::string out;
    std::string err;
};

// Runs a program with an argument vector (no shell) and collects what it writes. With
// stderrOnTerminal its standard error is a pseudo-terminal instead of a pipe.
Outcome RunProgram(const std::vector<std::string>& argv, bool stderrOnTerminal = false) {
    Outcome outcome;
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        return outcome;
    }
    const bool errReady = stderrOnTerminal
                              ? openpty(&errPipe[0], &errPipe[1], nullptr, nullptr, nullptr) == 0
                              : pipe2(errPipe, O_CLOEXEC) == 0;
    if (!errReady) {
        close(outPipe[0]);
        close(outPipe[1]);
        return outcome;
    }
    fcntl(errPipe[0], F_SETFD, FD_CLOEXEC);
    fcntl(errPipe[1], F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);

    // Both streams are drained together so that neither can fill up and stall the child.
    // A pseudo-terminal reports EIO once the child has closed it: that is its end.
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    for (int open = 2; open > 0;) {
        if (poll(streams, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (streams[k].fd < 0 || streams[k].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(streams[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(streams[k].fd);
                streams[k].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& stream : streams) {
        if (stream.fd >= 0) {
            close(stream.fd);
        }
    }
    if (spawned != 0) {
        outcome.err = "cannot start " + argv[0];
        return outcome;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

Outcome RunCli(std::vector<std::string> args, bool stderrOnTerminal = false) {
    args.insert(args.begin(), INKVEIL_CLI);
    return RunProgram(args, stderrOnTerminal);
}

// Input files made once for the whole run, removed at exit.
struct Fixtures {
    Fixtures();

    QTemporaryDir dir;
    std::string threePages; // PDF, pages of 600 x 300, 300 x 600, 450 x 450 pixels at 150 dpi
    std::string whitePng;   // 64 x 48, white
    std::string textAsPdf;  // plain text named .pdf
    std::string error;      // why the fixtures could not be made
};

Fixtures::Fixtures()
    : threePages(dir.filePath(QStringLiteral("three.pdf")).toStdString()),
      whitePng(dir.filePath(QStringLiteral("white.png")).toStdString()),
      textAsPdf(dir.filePath(QStringLiteral("notes.pdf")).toStdString()) {
    // Sizes in points are multiples of 72/150, so the pages are whole pixels at 150 dpi.
    const QString ps = dir.filePath(QStringLiteral("three.ps"));
    QFile program(ps);
    if (!program.open(QIODevice::WriteOnly)) {
        error = "cannot write the PostScript program";
        return;
    }
    program.write("%!PS\n"
                  "<< /PageSize [288 144] >> setpagedevice\n"
                  "/Helvetica findfont 24 scalefont setfont\n"
                  "36 60 moveto (FIRST SECRET) show showpage\n"
                  "<< /PageSize [144 288] >> setpagedevice\n"
                  "/Helvetica findfont 24 scalefont setfont\n"
                  "20 140 moveto (SECOND) show showpage\n"
                  "<< /PageSize [216 216] >> setpagedevice\n"
                  "/Helvetica findfont 24 scalefont setfont\n"
                  "36 100 moveto (THIRD PAGE) show showpage\n");
    program.close();
    const Outcome gs =
        RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + threePages, ps.toStdString()});
    if (gs.exitCode != 0) {
        error = "gs failed: " + gs.err;
    }

    QImage white(64, 48, QImage::Format_RGB32);
    white.fill(Qt::white);
    if (!white.save(QString::fromStdString(whitePng))) {
        error = "cannot write the PNG fixture";
    }

    QFile text(QString::fromStdString(textAsPdf));
    if (!text.open(QIODevice::WriteOnly) || text.write("not a PDF at all\n") < 0) {
        error = "cannot write the text fixture";
    }
}

const Fixtures& SharedFixtures() {
    static const Fixtures fixtures;
    return fixtures;
}

// The pages of a written PDF, exactly as stored (one image per page).
std::vector<QImage> PdfPages(const std::string& pdf, const QTemporaryDir& dir) {
    const QString prefix = dir.filePath(QStringLiteral("page"));
    std::vector<QImage> pages;
    if (RunProgram({"pdfimages", "-png", pdf, prefix.toStdString()}).exitCode != 0) {
        return pages;
    }
    for (int i = 0;; ++i) {
        const QString name =
            QStringLiteral("%1-%2.png").arg(prefix).arg(i, 3, 10, QLatin1Char('0'));
        if (!QFile::exists(name)) {
            break;
        }
        pages.push_back(QImage(name).convertToFormat(QImage::Format_RGB32));
        QFile::remove(name);
    }
    return pages;
}

std::string ColourAt(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y)).name().toStdString();
}

// The first pixel where the page is not the original with the rectangle filled in the
// colour ("" when there is none). A null rectangle expects the original unchanged.
std::string FirstDifference(const QImage& original, const QImage& page, const QRect& filled,
                            QRgb colour) {
    if (page.size() != original.size()) {
        return "the page size changed";
    }
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb expected = filled.contains(x, y) ? colour : original.pixel(x, y);
            if (page.pixel(x, y) != expected) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       ColourAt(page, x, y) + ", expected " + QColor(expected).name().toStdString();
            }
        }
    }
    return {};
}

// Nothing but page pixels: no text to extract and no fonts.
void ExpectPixelsOnly(const std::string& pdf) {
    const Outcome text = RunProgram({"pdftotext", pdf, "-"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(QString::fromStdString(text.out).trimmed().toStdString(), "");
    const Outcome fonts = RunProgram({"pdffonts", pdf});
    EXPECT_EQ(fonts.exitCode, 0);
    // Only the two heading lines of the table.
    EXPECT_EQ(QString::fromStdString(fonts.out).trimmed().count(u'\n'), 1) << fonts.out;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SharedFixtures().error, "");
        ASSERT_TRUE(dir.isValid());
    }
    std::string Path(const char* name) const {
        return dir.filePath(QLatin1String(name)).toStdString();
    }
    // The folder holds nothing the test did not put there.
    QStringList Leftovers() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    const Fixtures& fixtures = SharedFixtures();
    QTemporaryDir dir;
};

TEST_F(CliTest, InfoListsEveryPageOfEveryFileInOrder) {
    const Outcome run = RunCli({"info", fixtures.threePages, fixtures.whitePng});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "pages: 4\n"
                       "page 1: 600 x 300\n"
                       "page 2: 300 x 600\n"
                       "page 3: 450 x 450\n"
                       "page 4: 64 x 48\n");
    EXPECT_EQ(run.err, "") << "progress goes to a terminal only";
}

TEST_F(CliTest, CopyWithoutMarksHoldsThePagesAsPixelsOnly) {
    const Outcome source = RunProgram({"pdftotext", fixtures.threePages, "-"});
    ASSERT_NE(source.out.find("SECRET"), std::string::npos) << "the fixture must carry text";

    const std::string out = Path("copy.pdf");
    const Outcome run = RunCli({"redact", "-o", out, fixtures.threePages});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<QImage> pages = PdfPages(out, dir);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size(), QSize(600, 300));
    EXPECT_EQ(pages[1].size(), QSize(300, 600));
    EXPECT_EQ(pages[2].size(), QSize(450, 450));
    // The text is still there, as dark pixels: "FIRST SECRET" sits on the baseline y = 175.
    int dark = 0;
    for (int y = 130; y < 180; ++y) {
        for (int x = 75; x < 450; ++x) {
            dark += qGray(pages[0].pixel(x, y)) < 64 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 500);
    ExpectPixelsOnly(out);
}

TEST_F(CliTest, RedactBurnsEveryStrokeIntoTheChosenPage) {
    const std::string out = Path("out.pdf");
    // The second stroke starts off the page; its value begins with '-'.
    const Outcome run =
        RunCli({"redact", "-o", out, "--color", "#ff0000", "--width", "20", "--stroke",
                "50,250 300.5,250 550,250", "--stroke", "-20,100 20,100", fixtures.threePages});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<QImage> pages = PdfPages(out, dir);
    ASSERT_EQ(pages.size(), 3u);
    const QImage& page = pages[0];
    for (int y : {242, 250, 258}) {
        EXPECT_EQ(ColourAt(page, 300, y), "#ff0000") << "y " << y;
    }
    for (int y : {235, 265}) {
        EXPECT_EQ(ColourAt(page, 300, y), "#ffffff") << "y " << y << " is outside the band";
    }
    EXPECT_EQ(ColourAt(page, 30, 250), "#ffffff") << "before the round cap";
    EXPECT_EQ(ColourAt(page, 45, 250), "#ff0000") << "inside the round cap";
    EXPECT_EQ(ColourAt(page, 5, 100), "#ff0000") << "the second stroke";
    ExpectPixelsOnly(out);
}

// Colour names and #RRGGBB reach the page as the colour meant (red is the low byte of the
// burn colour, so a swap of red and blue shows here). PNG in, PNG out.
struct ColourCase {
    const char* name;
    const char* given; // nullptr: the option is left out
    const char* burned;
};
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.name;
}

class CliColour : public CliTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(CliColour, BurnsTheColourAsNamed) {
    const std::string out = Path("out.png");
    std::vector<std::string> args = {"redact", "-o",       out,         "--width",
                                     "10",     "--stroke", "8,24 56,24"};
    if (GetParam().given != nullptr) {
        args.insert(args.end(), {"--color", GetParam().given});
    }
    args.push_back(fixtures.whitePng);
    const Outcome run = RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage page(QString::fromStdString(out));
    ASSERT_EQ(page.size(), QSize(64, 48));
    EXPECT_EQ(ColourAt(page, 32, 24), GetParam().burned);
    EXPECT_EQ(ColourAt(page, 32, 10), "#ffffff");
}

INSTANTIATE_TEST_SUITE_P(Cli, CliColour,
                         ::testing::Values(ColourCase{"BlackByDefault", nullptr, "#000000"},
                                           ColourCase{"Red", "red", "#ff0000"},
                                           ColourCase{"Navy", "Navy", "#000080"},
                                           ColourCase{"Hex", "#123456", "#123456"},
                                           ColourCase{"Silver", "#C0C0C0", "#c0c0c0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A box fills exactly its rectangle, on the chosen page or from it to the end, and no
// other pixel of any page changes.
struct PageCase {
    const char* name;
    std::vector<std::string> pageArgs;
    std::array<bool, 3> changed;
};
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class CliPages : public CliTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(CliPages, BoxFillsExactlyItsRectangleOnTheChosenPages) {
    const std::string copy = Path("copy.pdf");
    ASSERT_EQ(RunCli({"redact", "-o", copy, fixtures.threePages}).exitCode, 0);
    const std::vector<QImage> originals = PdfPages(copy, dir);
    ASSERT_EQ(originals.size(), 3u);

    const std::string out = Path("out.pdf");
    std::vector<std::string> args = {"redact",  "-o",    out,           "--color",
                                     "#00ff00", "--box", "20,30,100,50"};
    args.insert(args.end(), GetParam().pageArgs.begin(), GetParam().pageArgs.end());
    args.push_back(fixtures.threePages);
    const Outcome run = RunCli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<QImage> pages = PdfPages(out, dir);
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const QRect box = GetParam().changed[i] ? QRect(20, 30, 100, 50) : QRect();
        EXPECT_EQ(FirstDifference(originals[i], pages[i], box, qRgb(0, 255, 0)), "")
            << "page " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliPages,
    ::testing::Values(PageCase{"FirstByDefault", {}, {true, false, false}},
                      PageCase{"OnePage", {"--page", "2"}, {false, true, false}},
                      PageCase{
                          "ToEndFromTheMiddle", {"--page", "2", "--to-end"}, {false, true, true}},
                      PageCase{"ToEndFromTheFirst", {"--to-end"}, {true, true, true}},
                      PageCase{"ToEndFromTheLast", {"--to-end", "--page=3"}, {false, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Arguments that do not follow the usage: exit 2, the usage on stderr, nothing written.
// "{OUT}" stands for the output file in the test's folder, "{PNG}" for a one-page input.
struct BadArguments {
    const char* name;
    std::vector<std::string> args;
};
void PrintTo(const BadArguments& c, std::ostream* os) {
    *os << c.name;
}

class CliBadArguments : public CliTest, public ::testing::WithParamInterface<BadArguments> {};

TEST_P(CliBadArguments, ShowsUsageAndWritesNothing) {
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) {
        args.push_back(arg == "{OUT}" ? Path("out.pdf") : arg == "{PNG}" ? fixtures.whitePng : arg);
    }
    const Outcome run = RunCli(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("Usage:"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Leftovers(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliBadArguments,
    ::testing::Values(
        BadArguments{"NoCommand", {}}, BadArguments{"UnknownCommand", {"burn", "{PNG}"}},
        BadArguments{"UnknownOption", {"redact", "-o", "{OUT}", "--frobnicate", "{PNG}"}},
        BadArguments{"InfoTakesNoBrush", {"info", "--width", "5", "{PNG}"}},
        BadArguments{"InfoWithoutFiles", {"info"}},
        BadArguments{"RedactWithoutFiles", {"redact", "-o", "{OUT}"}},
        BadArguments{"MissingOutput", {"redact", "{PNG}"}},
        BadArguments{"OutputWithoutValue", {"redact", "{PNG}", "-o"}},
        BadArguments{"WidthZero", {"redact", "-o", "{OUT}", "--width", "0", "{PNG}"}},
        BadArguments{"WidthPastHundred", {"redact", "-o", "{OUT}", "--width", "101", "{PNG}"}},
        BadArguments{"WidthNotANumber", {"redact", "-o", "{OUT}", "--width", "2O", "{PNG}"}},
        BadArguments{"WidthTwice",
                     {"redact", "-o", "{OUT}", "--width", "5", "--width", "6", "{PNG}"}},
        BadArguments{"UnknownColour", {"redact", "-o", "{OUT}", "--color", "reddish", "{PNG}"}},
        BadArguments{"ShortHexColour", {"redact", "-o", "{OUT}", "--color", "#12345", "{PNG}"}},
        BadArguments{"TransparentColour",
                     {"redact", "-o", "{OUT}", "--color", "transparent", "{PNG}"}},
        BadArguments{"StrokeOfOnePoint", {"redact", "-o", "{OUT}", "--stroke", "10,10", "{PNG}"}},
        BadArguments{"StrokeBadNumber",
                     {"redact", "-o", "{OUT}", "--stroke", "10,10 x,20", "{PNG}"}},
        BadArguments{"StrokeHalfPoint", {"redact", "-o", "{OUT}", "--stroke", "10,10 20", "{PNG}"}},
        BadArguments{"StrokeNotFinite",
                     {"redact", "-o", "{OUT}", "--stroke", "10,10 inf,20", "{PNG}"}},
        BadArguments{"StrokeFarOffThePage",
                     {"redact", "-o", "{OUT}", "--stroke", "-1e300,5 1e300,5", "{PNG}"}},
        BadArguments{"BoxFarOffThePage",
                     {"redact", "-o", "{OUT}", "--box", "0,0,1e300,1e300", "{PNG}"}},
        BadArguments{"BoxOfThreeNumbers", {"redact", "-o", "{OUT}", "--box", "1,2,3", "{PNG}"}},
        BadArguments{"BoxWithoutArea", {"redact", "-o", "{OUT}", "--box", "1,2,0,5", "{PNG}"}},
        BadArguments{"PageZero", {"redact", "-o", "{OUT}", "--page", "0", "{PNG}"}},
        BadArguments{"PagePastTheDocument", {"redact", "-o", "{OUT}", "--page", "2", "{PNG}"}},
        BadArguments{"FlagWithValue", {"redact", "-o", "{OUT}", "--to-end=yes", "{PNG}"}},
        BadArguments{"NegativePageTimeout", {"info", "--page-timeout", "-1", "{PNG}"}},
        BadArguments{"PageTimeoutNotANumber", {"info", "--page-timeout=soon", "{PNG}"}},
        BadArguments{"FindWithoutTargets", {"find", "--whole-word", "{PNG}"}},
        BadArguments{"FindUnknownPattern", {"find", "--pattern", "ssn", "{PNG}"}},
        BadArguments{"FindBadRegex", {"find", "--regex", "(open", "{PNG}"}},
        BadArguments{"FindEmptyText", {"find", "--text", " ", "{PNG}"}},
        BadArguments{"InfoTakesNoText", {"info", "--text", "a", "{PNG}"}},
        BadArguments{"RedactTakesFindTextOnly", {"redact", "-o", "{OUT}", "--text", "a", "{PNG}"}},
        BadArguments{"FindTakesNoOutput", {"find", "-o", "{OUT}", "--text", "a", "{PNG}"}},
        BadArguments{"CheckWithoutTargets", {"check", "{PNG}"}},
        BadArguments{"RedactCheckWithoutTargets", {"redact", "-o", "{OUT}", "--check", "{PNG}"}},
        BadArguments{"BothWholeWordChoices",
                     {"find", "--text", "a", "--burn-whole-words", "--no-burn-whole-words", "{PNG}"}},
        BadArguments{"CheckTakesNoCheck", {"check", "--check", "--text", "a", "{PNG}"}},
        BadArguments{"KeepBlank", {"find", "--text", "a", "--keep", " ", "{PNG}"}},
        BadArguments{"LabelEmpty", {"redact", "-o", "{OUT}", "--label=", "{PNG}"}},
        BadArguments{"FindTakesNoLabel", {"find", "--text", "a", "--label", "kind", "{PNG}"}},
        BadArguments{"FindTakesNoReport", {"find", "--text", "a", "--report", "r.json", "{PNG}"}},
        BadArguments{"VerifyWithoutFiles", {"verify"}},
        BadArguments{"VerifyTakesNoOptions", {"verify", "--page-timeout", "5", "{PNG}"}},
        BadArguments{"PasswordFileWithoutValue", {"info", "{PNG}", "--password-file"}},
        BadArguments{"PasswordFileEmpty", {"info", "--password-file=", "{PNG}"}},
        BadArguments{"PasswordFileTwice",
                     {"info", "--password-file", "a", "--password-file", "b", "{PNG}"}},
        BadArguments{"VerifyTakesNoPasswordFile", {"verify", "--password-file", "a", "{PNG}"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Files that cannot be read or written: exit 1, the program's message, nothing written.
// "page P: X,Y,W,H: TEXT" lines, then "hits: N"; the same runs on a document of PDF and image
// pages, the image read by OCR.
TEST_F(CliTest, FindPrintsEveryHitWithItsBox) {
    const Outcome run = RunCli({"find", "--text", "secret", "--text", "third page", "--pattern",
                                "egn", fixtures.threePages, fixtures.whitePng});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const QStringList lines = QString::fromStdString(run.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out;
    EXPECT_EQ(lines[2], QStringLiteral("hits: 2"));
    const QRegularExpression form(QStringLiteral("^page (\\d+): (\\d+),(\\d+),(\\d+),(\\d+): (.*)$"));
    const QRegularExpressionMatch first = form.match(lines[0]);
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(first.captured(1), QStringLiteral("1"));
    EXPECT_EQ(first.captured(6), QStringLiteral("SECRET"));
    // "FIRST SECRET" sits on the baseline y = 175 of page 1, from x = 75; its capitals are
    // 36 pixels high.
    const QRect box(first.captured(2).toInt(), first.captured(3).toInt(),
                    first.captured(4).toInt(), first.captured(5).toInt());
    EXPECT_TRUE(box.contains(box.center().x(), 145) && box.contains(box.center().x(), 172))
        << lines[0].toStdString();
    EXPECT_GT(box.left(), 150);
    EXPECT_LT(box.right(), 560);
    const QRegularExpressionMatch third = form.match(lines[1]);
    ASSERT_TRUE(third.hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(third.captured(1), QStringLiteral("3"));
    EXPECT_EQ(third.captured(6), QStringLiteral("THIRD PAGE"));

    const Outcome none = RunCli({"find", "--pattern", "iban", fixtures.whitePng});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "hits: 0\n");
}

TEST_F(CliTest, RedactBurnsEveryHitFound) {
    const std::string out = Path("out.pdf");
    const Outcome run = RunCli({"redact", "-o", out, "--color", "#ff0000", "--find-text", "secret",
                                "--find-regex", "TH.RD", fixtures.threePages});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "inkveil-cli: hits burned: 2 (текст 2)\n");
    const std::vector<QImage> pages = PdfPages(out, dir);
    ASSERT_EQ(pages.size(), 3u);
    // Inside "SECRET" on page 1 and "THIRD" on page 3; "FIRST" and "PAGE" keep their ink.
    EXPECT_EQ(ColourAt(pages[0], 300, 160), "#ff0000");
    int firstInk = 0;
    for (int y = 140; y < 176; ++y)
        for (int x = 75; x < 150; ++x)
            firstInk += qGray(pages[0].pixel(x, y)) < 64 ? 1 : 0;
    EXPECT_GT(firstInk, 200);
    EXPECT_EQ(ColourAt(pages[2], 110, 230), "#ff0000");
    ExpectPixelsOnly(out);
}

// --keep leaves an exception unmarked; --label draws into the box; --report lists each hit's
// page, kind and boxes as burned, and never the text found.
TEST_F(CliTest, RedactLabelsTheBoxesAndReportsKindsWithoutTheirText) {
    const std::string out = Path("out.pdf");
    const std::string report = Path("report.json");
    const Outcome run = RunCli({"redact", "-o", out, "--find-text", "secret", "--find-regex", "TH.RD",
                                "--keep", "Third", "--keep", "nothing of the kind", "--label",
                                "заличено", "--report", report,
                                fixtures.threePages});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "inkveil-cli: hits burned: 1 (текст 1)\n");
    const QByteArray json = fixtures::ReadAll(QString::fromStdString(report));
    EXPECT_FALSE(json.contains("SECRET") || json.contains("secret")) << json.constData();
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(object.value(u"pages"_s).toInt(), 3);
    EXPECT_EQ(object.value(u"counts"_s).toObject(), (QJsonObject{{u"text"_s, 1}}));
    const QJsonArray marked = object.value(u"marked"_s).toArray();
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(marked[0].toObject().value(u"page"_s).toInt(), 1);
    EXPECT_EQ(marked[0].toObject().value(u"kind"_s).toString(), u"text"_s);
    const QJsonArray box = marked[0].toObject().value(u"boxes"_s).toArray()[0].toArray();
    ASSERT_EQ(box.size(), 4);
    const QRect rect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());

    const std::vector<QImage> pages = PdfPages(out, dir);
    ASSERT_EQ(pages.size(), 3u);
    // The box is black but for its label's white ink, all inside it; nothing of "SECRET" is
    // left around it, and "THIRD" on page 3 is untouched.
    int label = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            label += qGray(pages[0].pixel(x, y)) > 128 ? 1 : 0;
    EXPECT_GT(label, 20);
    for (int x = rect.left(); x <= rect.right(); ++x) {
        EXPECT_LT(qGray(pages[0].pixel(x, rect.top())), 128);
        EXPECT_LT(qGray(pages[0].pixel(x, rect.bottom())), 128);
    }
    EXPECT_NE(ColourAt(pages[2], 110, 230), "#000000");
    ExpectPixelsOnly(out);
}

// check reads the pixels alone: what it finds in the source it no longer finds in a copy whose
// hits were burned (exit 1, then 0); redact --check says the same of what it wrote; a burn in
// the window's colour of choice on a page read by its text layer leaves nothing to find.
TEST_F(CliTest, CheckFindsWhatIsStillReadableAndNothingAfterTheBurn) {
    const Outcome source = RunCli({"check", "--text", "secret", fixtures.threePages});
    EXPECT_EQ(source.exitCode, 1) << source.err;
    EXPECT_NE(source.out.find(": SECRET\n"), std::string::npos) << source.out;
    EXPECT_NE(source.out.find("hits: 1\n"), std::string::npos) << source.out;

    const std::string out = Path("checked.pdf");
    const Outcome redact = RunCli({"redact", "-o", out, "--find-text", "secret", "--find-text",
                                   "third", "--check", fixtures.threePages});
    EXPECT_EQ(redact.exitCode, 0) << redact.err;
    EXPECT_EQ(redact.out, "hits: 0\n");
    const Outcome copy = RunCli({"check", "--text", "secret", "--text", "third", out});
    EXPECT_EQ(copy.exitCode, 0) << copy.err;
    EXPECT_EQ(copy.out, "hits: 0\n");
    // What was not burned is still there to be read.
    const Outcome rest = RunCli({"check", "--text", "second", out});
    EXPECT_EQ(rest.exitCode, 1) << rest.out;

    // A word found inside a longer one is burned whole by default.
    const Outcome whole = RunCli({"find", "--text", "SECR", fixtures.threePages});
    EXPECT_NE(whole.out.find(": SECRET\n"), std::string::npos) << whole.out;
    const Outcome part =
        RunCli({"find", "--text", "SECR", "--no-burn-whole-words", fixtures.threePages});
    EXPECT_NE(part.out.find(": SECR\n"), std::string::npos) << part.out;
}

// "FILE: pixel-only, N pages" for our output; for a PDF with text, "FILE: NOT pixel-only" and
// at most 20 findings, then how many more; exit 1 when any file is not pixel-only.
TEST_F(CliTest, VerifySaysWhetherEachFileIsPixelOnly) {
    const std::string out = Path("out.pdf");
    ASSERT_EQ(RunCli({"redact", "-o", out, fixtures.threePages}).exitCode, 0);
    const Outcome clean = RunCli({"verify", out});
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_EQ(clean.out, out + ": pixel-only, 3 pages\n");

    const Outcome mixed = RunCli({"verify", out, fixtures.threePages});
    EXPECT_EQ(mixed.exitCode, 1) << mixed.err;
    const QStringList lines = QString::fromStdString(mixed.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << mixed.out;
    EXPECT_EQ(lines[1], QString::fromStdString(fixtures.threePages + ": NOT pixel-only"));
    EXPECT_TRUE(lines[2].startsWith(u"  ")) << mixed.out;
    EXPECT_LE(lines.size(), 2 + 20 + 1) << mixed.out;
    if (lines.size() == 23) {
        EXPECT_TRUE(lines.last().startsWith(u"  ... and ")) << mixed.out;
    }

    // A file that cannot be read is told, and the files after it are checked still.
    const Outcome missing = RunCli({"verify", Path("missing.pdf"), out});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.rfind("An error ocurred. Description: " + Path("missing.pdf"), 0), 0u)
        << missing.err;
    EXPECT_EQ(missing.out, out + ": pixel-only, 3 pages\n");
}

TEST_F(CliTest, UnreadableOrUnwritableFilesFailWithTheMessage) {
    const std::string missing = Path("missing.pdf");
    const std::string out = Path("out.pdf");
    const QTemporaryDir inputs;
    const std::string badJpeg = inputs.filePath("bad.jpg").toStdString();
    ::fixtures::WriteAll(QString::fromStdString(badJpeg), ::fixtures::BadHuffmanJpeg());
    const std::vector<std::vector<std::string>> cases = {
        {"info", missing},
        {"info", fixtures.whitePng, badJpeg, fixtures.whitePng},
        {"info", fixtures.whitePng, fixtures.textAsPdf},
        {"redact", "-o", out, missing},
        {"redact", "-o", out, fixtures.whitePng, fixtures.textAsPdf},
        {"redact", "-o", Path("no-such-folder/out.pdf"), fixtures.whitePng},
    };
    for (const std::vector<std::string>& args : cases) {
        const Outcome run = RunCli(args);
        EXPECT_EQ(run.exitCode, 1) << args.back() << ": " << run.err;
        EXPECT_EQ(run.err.rfind("An error ocurred. Description: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Leftovers(), QStringList()) << args.back();
    }
}

TEST_F(CliTest, FailedRunLeavesAnExistingOutputAlone) {
    const std::string out = Path("out.pdf");
    QFile existing(QString::fromStdString(out));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier work");
    existing.close();

    EXPECT_EQ(RunCli({"redact", "-o", out, Path("missing.pdf")}).exitCode, 1);
    EXPECT_EQ(RunCli({"redact", "-o", out, "--width", "0", fixtures.whitePng}).exitCode, 2);
    EXPECT_EQ(RunCli({"redact", "-o", out, "--page", "2", fixtures.whitePng}).exitCode, 2);

    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("earlier work"));
    EXPECT_EQ(Leftovers(), QStringList({QStringLiteral("out.pdf")}));
}

TEST_F(CliTest, ReportsProgressPerPageOnATerminal) {
    const Outcome run = RunCli(
        {"redact", "-o", Path("out.pdf"), "--to-end", "--box", "0,0,5,5", fixtures.threePages},
        true);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* line : {"three.pdf: 3 pages", "burning page 1/3", "burning page 2/3",
                             "burning page 3/3", "Проверено: 3 страници, само изображения"}) {
        EXPECT_NE(run.err.find(line), std::string::npos) << line << " missing from:\n" << run.err;
    }
}

} // namespace

namespace {

// A protected PDF is read with the first line of --password-file; the password is never
// written anywhere the run writes.
TEST_F(CliTest, PasswordFileOpensAProtectedPdf) {
    const std::string locked = Path("locked.pdf");
    const Outcome encrypted = RunProgram(
        {"qpdf", "--encrypt", "тайна", "owner", "256", "--", fixtures.threePages, locked});
    ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err;
    // Written by the name's bytes: one of them is named in CP1251.
    const auto passwordFile = [&](const std::string& name, const QByteArray& content) {
        const std::string path = QFile::encodeName(dir.path()).toStdString() + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_TRUE(file && std::fwrite(content.constData(), 1, std::size_t(content.size()),
                                        file) == std::size_t(content.size()));
        if (file)
            std::fclose(file);
        return path;
    };
    // "парола" in CP1251; removed by its bytes, which the folder's own removal would not find.
    const std::string foreignPasswordFile = passwordFile("\xEF\xE0\xF0\xEE\xEB\xE0", "тайна");
    const auto removeByBytes = qScopeGuard([&] { ::unlink(foreignPasswordFile.c_str()); });
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int exitCode;
        std::string said; // on stderr; the page list on stdout when empty
    };
    const std::vector<Case> cases = {
        {"right", {"--password-file", passwordFile("right", "тайна\n")}, 0, ""},
        {"firstLineOnly", {"--password-file=" + passwordFile("crlf", "тайна\r\nтайни\n")}, 0, ""},
        {"nameNotUtf8", {"--password-file", foreignPasswordFile}, 0, ""},
        {"wrong",
         {"--password-file", passwordFile("wrong", "тайни")},
         1,
         locked + ": the password is wrong"},
        {"none", {}, 1, locked + ": the document is protected by a password"},
        {"missingFile",
         {"--password-file", Path("absent")},
         1,
         Path("absent") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"info"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(locked);
        const Outcome run = RunCli(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        if (c.said.empty()) {
            EXPECT_EQ(run.out,
                      "pages: 3\npage 1: 600 x 300\npage 2: 300 x 600\npage 3: 450 x 450\n")
                << c.name;
        } else {
            EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << ": " << run.err;
        }
        EXPECT_EQ(run.err.find("тайн"), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.out.find("тайн"), std::string::npos) << c.name;
    }
    // Every command that reads files takes it.
    const std::string right = Path("right");
    EXPECT_EQ(RunCli({"redact", "-o", Path("out.pdf"), "--password-file", right, locked}).exitCode,
              0);
    EXPECT_EQ(RunCli({"find", "--text", "secret", "--password-file", right, locked}).exitCode, 0);
    const Outcome help = RunCli({"--help"});
    EXPECT_NE(help.out.find("--password-file FILE"), std::string::npos) << help.out;
}

// Files named in CP1251, as an old Windows archive names them, are read by their names'
// bytes, their text found, and the copy written beside them under such a name.
TEST_F(CliTest, NamesThatAreNotUtf8AreReadAndWrittenByTheirBytes) {
    const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/";
    const std::string contract = "\xE4\xEE\xE3\xEE\xE2\xEE\xF0"; // "договор" in CP1251
    const std::string pdf = folder + contract + ".pdf";
    const std::string png = folder + contract + ".png";
    const std::string out = folder + contract + "-\xE7\xE0\xEB\xE8\xF7\xE5\xED.pdf";
    for (const auto& [from, to] : {std::pair{fixtures.threePages, pdf}, {fixtures.whitePng, png}})
        ASSERT_EQ(RunProgram({"cp", from, to}).exitCode, 0);

    const Outcome info = RunCli({"info", pdf, png});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out, "pages: 4\npage 1: 600 x 300\npage 2: 300 x 600\npage 3: 450 x 450\n"
                        "page 4: 64 x 48\n");
    const Outcome find = RunCli({"find", "--text", "secret", pdf});
    EXPECT_EQ(find.exitCode, 0) << find.err;
    EXPECT_NE(find.out.find("hits: 1"), std::string::npos) << find.out;

    const Outcome redact = RunCli({"redact", "-o", out, "--box", "0,0,10,10", pdf, png});
    EXPECT_EQ(redact.exitCode, 0) << redact.err;
    struct stat status {};
    EXPECT_EQ(::stat(out.c_str(), &status), 0);
    const Outcome verify = RunCli({"verify", out});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_NE(verify.out.find(": pixel-only, 4 pages"), std::string::npos) << verify.out;

    const Outcome missing = RunCli({"info", folder + contract + ".jpg"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("\xEF\xBF\xBD.jpg: No such file or directory"), std::string::npos)
        << missing.err;

    // The folder holds the three files and nothing else; removed by their bytes, which the
    // folder's own removal would not find.
    std::vector<std::string> left;
    if (DIR* entries = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(entries))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                left.push_back(folder + entry->d_name);
        ::closedir(entries);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{out, pdf, png}));
    for (const std::string& name : left)
        ::unlink(name.c_str());
}

} // namespace
