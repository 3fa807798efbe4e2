// inkveil-cli: the page document without a window, for batch work and for checking the
// core end to end. Exit status: 0 done, 1 a file could not be read or written, 2 bad
// arguments.

#include "commandline.h"
#include "errors.h"
#include "filenames.h"
#include "findmark.h"
#include "ghostscript.h"
#include "magic.h"
#include "marklabel.h"
#include "verify.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSize>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace inkveil;
using namespace inkveil::cli;
using namespace Qt::Literals::StringLiterals;

namespace {

void Write(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
}

// Progress is for a person watching a terminal; pipes and logs stay quiet.
void ReportProgress(const QString& line) {
#ifdef _WIN32
    static const bool onTerminal = _isatty(_fileno(stderr)) != 0;
#else
    static const bool onTerminal = isatty(STDERR_FILENO) != 0;
#endif
    if (onTerminal) {
        Write(stderr, line + u'\n');
    }
}

int ShowUsageError(const UsageError& error) {
    Write(stderr,
          QStringLiteral("inkveil-cli: %1\n\n").arg(QString::fromUtf8(error.what())) + UsageText());
    return 2;
}

// The password of protected PDFs: the first line of the file, offered once; a protected PDF
// without it fails.
TPasswordSource PasswordsFrom(const QString& passwordFile) {
    if (passwordFile.isEmpty())
        return {};
    // Opened by its name's bytes, as the files it is for.
    const int fd = OpenForReading(passwordFile);
    if (fd < 0)
        RaiseError(Utf8(passwordFile) + ": " + Utf8(qt_error_string(errno)));
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const std::string password = line.toStdString();
    return [password](const QString&, int attempt) {
        return attempt == 1 ? TPassword::Of(password) : TPassword::NoneLeft();
    };
}

void LoadFiles(TMyMagic& document, const QStringList& files,
               const TPasswordSource& passwords = {}) {
    for (const QString& file : files) {
        const int before = document.GetPageCount();
        document.AddFile(file, nullptr, passwords);
        // Damage read past is always told: the pages may not show all of the file.
        for (const QString& warning : document.Warnings())
            Write(stderr, QStringLiteral("inkveil-cli: warning: %1\n").arg(warning));
        ReportProgress(
            QStringLiteral("loaded %1: %2 pages").arg(file).arg(document.GetPageCount() - before));
    }
}

void PrintInfo(TMyMagic& document) {
    const int count = document.GetPageCount();
    Write(stdout, QStringLiteral("pages: %1\n").arg(count));
    for (int index = 0; index < count; ++index) {
        const QSize size = document.GetPageSize(index);
        Write(stdout, QStringLiteral("page %1: %2 x %3\n")
                          .arg(index + 1)
                          .arg(size.width())
                          .arg(size.height()));
    }
    if (std::fflush(stdout) != 0) {
        RaiseError(std::string("cannot write the page list: ") + std::strerror(errno));
    }
}

// What the command line asks to find, with the target list's settings joined in.
TFindSettings FindSettingsOf(const CommandLine& commandLine) {
    TFindSettings settings = commandLine.find;
    if (!commandLine.targets.isEmpty()) {
        const TFindSettings list = LoadFindSettings(commandLine.targets);
        settings.texts += list.texts;
        settings.regexes += list.regexes;
        settings.keep += list.keep;
        for (TIdentifier identifier : list.identifiers)
            if (std::find(settings.identifiers.begin(), settings.identifiers.end(), identifier) ==
                settings.identifiers.end())
                settings.identifiers.push_back(identifier);
        settings.wholeWord = settings.wholeWord || list.wholeWord;
        settings.caseSensitive = settings.caseSensitive || list.caseSensitive;
        settings.ignoreSpacesInNumbers =
            settings.ignoreSpacesInNumbers || list.ignoreSpacesInNumbers;
        settings.joinHyphenatedWords = settings.joinHyphenatedWords || list.joinHyphenatedWords;
        settings.burnWholeWords = commandLine.burnWholeWords.value_or(list.burnWholeWords);
    }
    return settings;
}

// The hits in the document's text as a search reads it, or in what OCR reads of its pixels.
std::vector<TFindHit> FindInDocument(TMyMagic& document, const TFindSettings& settings,
                                     TReadMode mode = TReadMode::Search) {
    ReportProgress((mode == TReadMode::Search ? QStringLiteral("reading the text of %1 pages")
                                              : QStringLiteral("reading %1 pages by OCR"))
                       .arg(document.GetPageCount()));
    TDocumentText text;
    return SearchDocument(document, text, settings, nullptr, mode);
}

// Every hit, a line per box: "page P: X,Y,W,H: TEXT", then the count.
void PrintHits(const std::vector<TFindHit>& hits) {
    for (const TFindHit& hit : hits) {
        for (const QRect& box : hit.boxes) {
            Write(stdout, QStringLiteral("page %1: %2,%3,%4,%5: %6\n")
                              .arg(hit.page + 1)
                              .arg(box.x())
                              .arg(box.y())
                              .arg(box.width())
                              .arg(box.height())
                              .arg(hit.text));
        }
    }
    Write(stdout, QStringLiteral("hits: %1\n").arg(hits.size()));
    if (std::fflush(stdout) != 0) {
        RaiseError(std::string("cannot write the hits: ") + std::strerror(errno));
    }
}

// Burns a box in the colour over every hit, on all pages, with its label.
void BurnHits(TMyMagic& document, const std::vector<TFindHit>& hits, std::uint32_t colour,
              const TMarkLabel& label) {
    for (const TMark& mark : MarksOf(hits, document.GetPageSizes(), label))
        BurnMark(document, mark, colour);
    Write(stderr, QStringLiteral("inkveil-cli: hits burned: %1%2\n")
                      .arg(hits.size())
                      .arg(hits.empty() ? QString() : QStringLiteral(" (%1)").arg(CountsByKind(hits))));
}

// What was burned where, as JSON: each hit's page (1-based), kind and boxes as burned, and the
// count of each kind. Never the text found: the report may travel where the document may not.
void WriteReport(const QString& fileName, const QString& output, const TMyMagic& document,
                 const std::vector<TFindHit>& hits) {
    QJsonArray marked;
    QJsonObject counts;
    for (const TFindHit& hit : hits) {
        const QString kind = hit.identifier ? IdentifierName(*hit.identifier)
                                            : QStringLiteral("text");
        QJsonArray boxes;
        for (const TMark& mark : MarksOf({hit}, document.GetPageSizes(), {}))
            boxes.append(QJsonArray{mark.rect.x(), mark.rect.y(), mark.rect.width(),
                                    mark.rect.height()});
        marked.append(QJsonObject{{u"page"_s, hit.page + 1}, {u"kind"_s, kind}, {u"boxes"_s, boxes}});
        counts.insert(kind, counts.value(kind).toInt() + 1);
    }
    const QJsonObject report{{u"file"_s, output},
                             {u"pages"_s, document.GetPageCount()},
                             {u"marked"_s, marked},
                             {u"counts"_s, counts}};
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(report).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
        RaiseError(fileName, file.errorString().toStdString());
}

// What of the targets can still be read in the files, by OCR of their pixels alone: the hits
// printed as find prints them. Exit status 1 when anything is found, 0 when nothing is.
int Check(TMyMagic& document, const TFindSettings& settings) {
    const std::vector<TFindHit> hits = FindInDocument(document, settings, TReadMode::PixelsOnly);
    PrintHits(hits);
    return hits.empty() ? 0 : 1;
}

// Burns every stroke and box into the chosen pages, then writes all pages to the output; with
// --check, then checks what was written. Exit status as Check's, 0 without it.
int Redact(TMyMagic& document, const CommandLine& commandLine) {
    const int count = document.GetPageCount();
    if (commandLine.page > count) {
        throw UsageError(QStringLiteral("--page: %1 is past the last page (%2)")
                             .arg(commandLine.page)
                             .arg(count)
                             .toStdString());
    }
    // The text is read before anything is burned, so that OCR reads every page whole.
    const TFindSettings settings = FindSettingsOf(commandLine);
    const std::vector<TFindHit> hits =
        settings.IsEmpty() ? std::vector<TFindHit>() : FindInDocument(document, settings);
    if (!commandLine.strokes.empty() || !commandLine.boxes.empty()) {
        const int last = commandLine.toEnd ? count : commandLine.page;
        for (int number = commandLine.page; number <= last; ++number) {
            ReportProgress(QStringLiteral("burning page %1/%2").arg(number).arg(count));
            for (const std::vector<PointInfo>& stroke : commandLine.strokes) {
                document.DrawStroke(number - 1, commandLine.colour, commandLine.width,
                                    static_cast<int>(stroke.size()), stroke.data());
            }
            for (const Box& box : commandLine.boxes) {
                document.DrawBox(number - 1, commandLine.colour, box.x, box.y, box.width,
                                 box.height);
            }
        }
    }
    if (!settings.IsEmpty())
        BurnHits(document, hits, commandLine.colour, commandLine.label);
    ReportProgress(QStringLiteral("writing %1").arg(commandLine.output));
    document.SaveToFile(commandLine.output);
    // Every file written was checked before it was kept.
    ReportProgress(VerifiedText(document.GetVerifiedPages()));
    if (!commandLine.report.isEmpty())
        WriteReport(commandLine.report, commandLine.output, document, hits);
    if (!commandLine.check)
        return 0;
    TMyMagic written;
    LoadFiles(written, document.GetSavedFiles());
    return Check(written, settings);
}

// Every failure in the program's one form, on stderr.
void ShowError(const std::exception& error) {
    Write(stderr, QString::fromStdString(ErrorMessage(DescriptionOf(error))) + u'\n');
}

// "FILE: pixel-only, N pages", or "FILE: NOT pixel-only" and what else the file holds (20
// lines at the most, then how many more). A file that cannot be read is the program's error
// on stderr, and the rest are checked still. Exit status 0 when every file is pixel-only.
int Verify(const QStringList& files) {
    constexpr int MostFindings = 20;
    bool all = true;
    for (const QString& file : files) {
        TVerification result;
        try {
            result = VerifyFile(file);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& error) {
            all = false;
            std::fflush(stdout);
            ShowError(error);
            continue;
        }
        if (result.PixelOnly()) {
            Write(stdout, QStringLiteral("%1: pixel-only, %2 pages\n").arg(file).arg(result.pages));
            continue;
        }
        all = false;
        Write(stdout, QStringLiteral("%1: NOT pixel-only\n").arg(file));
        for (qsizetype k = 0; k < result.findings.size() && k < MostFindings; ++k)
            Write(stdout, QStringLiteral("  %1\n").arg(result.findings[k]));
        if (result.findings.size() > MostFindings)
            Write(stdout, QStringLiteral("  ... and %1 more\n").arg(result.findings.size() - MostFindings));
    }
    if (std::fflush(stdout) != 0)
        RaiseError(std::string("cannot write the findings: ") + std::strerror(errno));
    return all ? 0 : 1;
}

int Run(const CommandLine& commandLine) {
    try {
        if (commandLine.command == CommandLine::Command::Verify)
            return Verify(commandLine.files);
        // Declared before the page document, so the document is freed first.
        TMagickSession session;
        if (commandLine.pageTimeout >= 0)
            SetPageTimeout(commandLine.pageTimeout);
        TMyMagic document;
        LoadFiles(document, commandLine.files, PasswordsFrom(commandLine.passwordFile));
        if (commandLine.command == CommandLine::Command::Info) {
            PrintInfo(document);
        } else if (commandLine.command == CommandLine::Command::Find) {
            PrintHits(FindInDocument(document, FindSettingsOf(commandLine)));
        } else if (commandLine.command == CommandLine::Command::Check) {
            return Check(document, FindSettingsOf(commandLine));
        } else {
            return Redact(document, commandLine);
        }
        return 0;
    } catch (const UsageError& error) {
        return ShowUsageError(error);
    } catch (const std::bad_alloc&) {
        Write(stderr, QString::fromStdString(ErrorMessage("not enough memory")) + u'\n');
        return 1;
    } catch (const std::exception& error) {
        ShowError(error);
        return 1;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
#ifdef _WIN32
    // The application object hands over the arguments as the system encodes them.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
#else
    // Taken from their bytes, not from the application object, which decodes a name that is
    // not UTF-8 (from an old archive) beyond recovery: such a name is kept byte for byte.
    QStringList arguments;
    for (int k = 1; k < argc; ++k)
        arguments << NameFromBytes(QByteArray(argv[k]));
#endif

    CommandLine commandLine;
    try {
        commandLine = ParseCommandLine(arguments);
    } catch (const UsageError& error) {
        return ShowUsageError(error);
    }
    if (commandLine.command == CommandLine::Command::Help) {
        Write(stdout, UsageText());
        return 0;
    }
    return Run(commandLine);
}
