/*
 * Turns the tool's argument list into a CommandLine: the first argument picks the command, and
 * each later argument is either a file or an option looked up in a table for that command, then
 * checked and applied. Every rejected input goes through Refuse, which throws UsageError, so
 * parsing stops at the first bad argument and no partly filled result is returned. Once every
 * argument is read, ParseCommandLine checks what the command as a whole needs: input files, an
 * output for redact, and something to find for the searching commands. UsageText holds the help
 * text that describes the same commands and options.
 */
#include "commandline.h"

#include <QColor>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace inkveil::cli {

namespace {

// What an option means, apart from how it is spelt: -o and --output are both Output, and --text
// and --find-text are both FindText, so a repeat is caught whichever spelling is used.
enum class Option {
    Help, Output, Colour, Width, Page, ToEnd, Stroke, Box, PageTimeout,
    FindText, FindRegex, FindPattern, WholeWord, IgnoreSpaces, Targets, BurnWholeWords,
    NoBurnWholeWords, Check, Keep, Label, Report, PasswordFile
};

// The commands an option belongs to.
enum : unsigned {
    // One bit per command, so a row's commands field can name several commands at once;
    // AllCommands is 1|2|4|8|16 = 31.
    InfoCommand = 1,
    RedactCommand = 2,
    FindCommand = 4,
    VerifyCommand = 8,
    CheckCommand = 16,
    AllCommands = 31,
    // find and check accept the same option names, so they share one mask (4|16 = 20).
    SearchCommands = FindCommand | CheckCommand
};

// One row of the option table: the spelling to match exactly, its meaning, whether it takes a
// value, and the mask of commands that accept it.
struct OptionName {
    const char* name;
    Option option;
    bool takesValue;
    unsigned commands;
};

// The spelling decides which commands a row serves: --text is for find and check, while
// --find-text is for redact, and both mean FindText. verify matches only -h and --help, and
// --page-timeout is accepted by every command but verify.
constexpr OptionName kOptions[] = {
    {"-h", Option::Help, false, AllCommands},
    {"--help", Option::Help, false, AllCommands},
    {"-o", Option::Output, true, RedactCommand},
    {"--output", Option::Output, true, RedactCommand},
    {"--color", Option::Colour, true, RedactCommand},
    {"--width", Option::Width, true, RedactCommand},
    {"--page", Option::Page, true, RedactCommand},
    {"--to-end", Option::ToEnd, false, RedactCommand},
    {"--stroke", Option::Stroke, true, RedactCommand},
    {"--box", Option::Box, true, RedactCommand},
    {"--page-timeout", Option::PageTimeout, true,
     InfoCommand | RedactCommand | SearchCommands},
    {"--text", Option::FindText, true, SearchCommands},
    {"--regex", Option::FindRegex, true, SearchCommands},
    {"--pattern", Option::FindPattern, true, SearchCommands},
    {"--find-text", Option::FindText, true, RedactCommand},
    {"--find-regex", Option::FindRegex, true, RedactCommand},
    {"--find-pattern", Option::FindPattern, true, RedactCommand},
    {"--targets", Option::Targets, true, SearchCommands | RedactCommand},
    {"--whole-word", Option::WholeWord, false, SearchCommands | RedactCommand},
    {"--ignore-spaces-in-numbers", Option::IgnoreSpaces, false, SearchCommands | RedactCommand},
    {"--burn-whole-words", Option::BurnWholeWords, false, SearchCommands | RedactCommand},
    {"--no-burn-whole-words", Option::NoBurnWholeWords, false, SearchCommands | RedactCommand},
    {"--check", Option::Check, false, RedactCommand},
    {"--keep", Option::Keep, true, SearchCommands | RedactCommand},
    {"--label", Option::Label, true, RedactCommand},
    {"--report", Option::Report, true, RedactCommand},
    {"--password-file", Option::PasswordFile, true,
     InfoCommand | RedactCommand | SearchCommands},
};

// Gives the mask bit for a command; Help has none, and with 0 the mask test in FindOption fails
// for every row.
unsigned CommandBit(CommandLine::Command command) {
    switch (command) {
    case CommandLine::Command::Info:
        return InfoCommand;
    case CommandLine::Command::Redact:
        return RedactCommand;
    case CommandLine::Command::Find:
        return FindCommand;
    case CommandLine::Command::Check:
        return CheckCommand;
    case CommandLine::Command::Verify:
        return VerifyCommand;
    case CommandLine::Command::Help:
        break;
    }
    return 0;
}

// A linear scan of kOptions. A name that exists but not for this command also returns null, so the
// caller reports it as unknown; for example, --box under find.
const OptionName* FindOption(CommandLine::Command command, const QString& name) {
    for (const OptionName& candidate : kOptions) {
        if (name == QLatin1String(candidate.name) && (candidate.commands & CommandBit(command)))
            return &candidate;
    }
    return nullptr;
}

// Never returns, so a caller needs no value after calling it; the message is carried as a
// std::string in the exception.
[[noreturn]] void Refuse(const QString& reason) {
    throw UsageError(reason.toStdString());
}

// QString::toInt reports failure through ok, both for text that is not an integer ("1.5", "") and
// for a number outside int's range; either way the option and the text are named in the refusal.
int ParseInteger(const QString& option, const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        Refuse(QStringLiteral("%1: \"%2\" is not a whole number").arg(option, text));
    }
    return value;
}

// Pages are at most 16K pixels a side. Far larger numbers mean nothing on a page, and the
// image library silently draws nothing for some of them: such a run would report a burn
// that never happened.
constexpr double kCoordinateLimit = 1e6;

// A number in page pixels, within the limit, in the C locale's form whatever the user's.
double ParseNumber(const QString& option, const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        Refuse(QStringLiteral("%1: \"%2\" is not a number").arg(option, text));
    }
    // The limit itself is allowed: "-1e6" passes and "2e6" is refused, with the range printed
    // without decimals as "-1000000 to 1000000".
    if (std::abs(value) > kCoordinateLimit) {
        Refuse(QStringLiteral("%1: %2 is outside -%3 to %3")
                   .arg(option, text)
                   .arg(kCoordinateLimit, 0, 'f', 0));
    }
    return value;
}

// Packs the colour with red in the lowest byte, green in the next and blue in the third, leaving
// the top byte zero; for example, #FF8000 gives 0x0080FF.
std::uint32_t ParseColour(const QString& text) {
    const QColor colour = QColor::fromString(text);
    // The burn is always opaque: a colour with transparency would silently become another
    // colour, so it is refused like an unknown name.
    if (!colour.isValid() || colour.alpha() != 255) {
        Refuse(QStringLiteral("--color: \"%1\" is not #RRGGBB or a colour name").arg(text));
    }
    return static_cast<std::uint32_t>(colour.red()) |
           static_cast<std::uint32_t>(colour.green()) << 8 |
           static_cast<std::uint32_t>(colour.blue()) << 16;
}

// "X,Y X,Y ...": points separated by white space, coordinates by a comma.
std::vector<PointInfo> ParseStroke(const QString& text) {
    std::vector<PointInfo> points;
    // simplified() trims the text and collapses every run of white space (tabs and new lines too)
    // into one space, so "10,20  30,40" splits into two points. Empty or blank text gives no
    // points and is refused below.
    for (const QString& point : text.simplified().split(u' ', Qt::SkipEmptyParts)) {
        // A point needs exactly one comma: "1,2,3" is refused here, and "1," yields an empty
        // second part, which ParseNumber refuses as not a number.
        const QStringList xy = point.split(u',');
        if (xy.size() != 2) {
            Refuse(QStringLiteral("--stroke: \"%1\" is not a point X,Y").arg(point));
        }
        points.push_back({ParseNumber(QStringLiteral("--stroke"), xy[0]),
                          ParseNumber(QStringLiteral("--stroke"), xy[1])});
    }
    // A single point cannot make a line, so one point is refused just like none.
    if (points.size() < 2) {
        Refuse(QStringLiteral("--stroke: \"%1\" has fewer than two points").arg(text));
    }
    return points;
}

// "X,Y,W,H" with a positive width and height.
Box ParseBox(const QString& text) {
    // Split on commas only; each of the four parts must then pass ParseNumber, so the position and
    // size obey the same coordinate limit as strokes.
    const QStringList parts = text.split(u',');
    if (parts.size() != 4) {
        Refuse(QStringLiteral("--box: \"%1\" is not X,Y,W,H").arg(text));
    }
    const QString option = QStringLiteral("--box");
    const Box box{ParseNumber(option, parts[0]), ParseNumber(option, parts[1]),
                  ParseNumber(option, parts[2]), ParseNumber(option, parts[3])};
    // x and y may be negative within the limit, but a zero or negative width or height is refused.
    if (box.width <= 0 || box.height <= 0) {
        Refuse(QStringLiteral("--box: \"%1\" has no area").arg(text));
    }
    return box;
}

// name is the spelling as given, so each message repeats what the user typed; value is empty for
// an option that takes none.
void Apply(CommandLine& commandLine, Option option, const QString& name, const QString& value) {
    switch (option) {
    case Option::Help:
        commandLine.command = CommandLine::Command::Help;
        break;
    case Option::Output:
        if (value.isEmpty()) {
            Refuse(QStringLiteral("%1 needs a file name").arg(name));
        }
        commandLine.output = value;
        break;
    case Option::Colour:
        commandLine.colour = ParseColour(value);
        break;
    case Option::Width:
        // Both bounds count: 0 and 101 are refused after being parsed.
        commandLine.width = ParseInteger(name, value);
        if (commandLine.width < 1 || commandLine.width > 100) {
            Refuse(QStringLiteral("--width: %1 is not from 1 to 100").arg(value));
        }
        break;
    case Option::Page:
        // Only a lower bound applies here, so a page past the end of the document is not caught
        // while parsing.
        commandLine.page = ParseInteger(name, value);
        if (commandLine.page < 1) {
            Refuse(QStringLiteral("--page: %1 is not a page number").arg(value));
        }
        break;
    case Option::ToEnd:
        commandLine.toEnd = true;
        break;
    case Option::Stroke:
        commandLine.strokes.push_back(ParseStroke(value));
        break;
    case Option::Box:
        commandLine.boxes.push_back(ParseBox(value));
        break;
    case Option::FindText:
        // A text of only white space is refused, but a valid text is stored as given, surrounding
        // spaces included.
        if (value.trimmed().isEmpty()) {
            Refuse(QStringLiteral("%1 needs a text to find").arg(name));
        }
        commandLine.find.texts << value;
        break;
    case Option::FindRegex: {
        // The expression is compiled only to check it; the string is what gets stored. An empty
        // pattern is a valid expression to Qt, so it is refused on its own and the message says it
        // is empty instead of giving Qt's error text.
        const QRegularExpression expression(value);
        if (value.isEmpty() || !expression.isValid()) {
            Refuse(QStringLiteral("%1: \"%2\" is not a regular expression: %3")
                       .arg(name, value, value.isEmpty() ? QStringLiteral("it is empty")
                                                         : expression.errorString()));
        }
        commandLine.find.regexes << value;
        break;
    }
    case Option::FindPattern: {
        std::vector<TIdentifier> wanted;
        // The preset name, in any case, expands to every known identifier; otherwise the value
        // must name a single identifier, and when it does not, the message lists every accepted
        // name with the preset last.
        if (value.compare(QStringView(kPersonalPreset), Qt::CaseInsensitive) == 0) {
            wanted.assign(kAllIdentifiers.begin(), kAllIdentifiers.end());
        } else if (const std::optional<TIdentifier> identifier = IdentifierByName(value)) {
            wanted.push_back(*identifier);
        } else {
            QStringList names;
            for (TIdentifier known : kAllIdentifiers)
                names << IdentifierName(known);
            names << QString::fromUtf16(kPersonalPreset);
            Refuse(QStringLiteral("%1: \"%2\" is not one of %3").arg(name, value, names.join(u", ")));
        }
        // Adds only the identifiers not yet listed, so repeated or overlapping --pattern options
        // keep the order of first mention and list no identifier twice; a single identifier
        // followed by the preset leaves that identifier first, then the rest once each.
        for (TIdentifier identifier : wanted) {
            if (std::find(commandLine.find.identifiers.begin(), commandLine.find.identifiers.end(),
                          identifier) == commandLine.find.identifiers.end())
                commandLine.find.identifiers.push_back(identifier);
        }
        break;
    }
    case Option::Targets:
        commandLine.targets = value;
        break;
    case Option::Keep:
        // Like --text, a value of only white space is refused and any other value is stored as
        // given.
        if (value.trimmed().isEmpty())
            Refuse(QStringLiteral("--keep needs a text never to mark"));
        commandLine.find.keep << value;
        break;
    case Option::Label: {
        // MarkLabelOf gives an empty optional for a value it does not accept, and that is refused.
        const std::optional<TMarkLabel> label = MarkLabelOf(value);
        if (!label)
            Refuse(QStringLiteral("--label needs none, kind, initials or a text"));
        commandLine.label = *label;
        break;
    }
    case Option::Report:
        if (value.isEmpty())
            Refuse(QStringLiteral("--report needs a file name"));
        commandLine.report = value;
        break;
    case Option::PasswordFile:
        if (value.isEmpty())
            Refuse(QStringLiteral("--password-file needs a file name"));
        commandLine.passwordFile = value;
        break;
    case Option::WholeWord:
        commandLine.find.wholeWord = true;
        break;
    case Option::IgnoreSpaces:
        commandLine.find.ignoreSpacesInNumbers = true;
        break;
    case Option::BurnWholeWords:
    // The two spellings are separate Option values, so the given set alone would let both through.
    // burnWholeWords is set by whichever comes first, so a second one of either kind is refused,
    // and the choice is copied into the search settings.
    case Option::NoBurnWholeWords:
        if (commandLine.burnWholeWords) {
            Refuse(QStringLiteral("give one of --burn-whole-words and --no-burn-whole-words"));
        }
        commandLine.burnWholeWords = option == Option::BurnWholeWords;
        commandLine.find.burnWholeWords = *commandLine.burnWholeWords;
        break;
    case Option::Check:
        commandLine.check = true;
        break;
    case Option::PageTimeout:
        commandLine.pageTimeout = ParseInteger(name, value);
        // The range is 0 to 86400, one day (24 × 60 × 60) in seconds.
        if (commandLine.pageTimeout < 0 || commandLine.pageTimeout > 86400) {
            Refuse(QStringLiteral("--page-timeout: %1 is not from 0 to 86400 seconds").arg(value));
        }
        break;
    }
}

} // namespace

// Reads arguments[0] as the command and the rest as options and files, and throws UsageError on
// the first problem.
CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine commandLine;
    // With no arguments at all there is not even a command to choose.
    if (arguments.isEmpty()) {
        Refuse(QStringLiteral("no command given"));
    }
    const QString& command = arguments.front();
    if (command == u"info") {
        commandLine.command = CommandLine::Command::Info;
    } else if (command == u"redact") {
        commandLine.command = CommandLine::Command::Redact;
    } else if (command == u"find") {
        commandLine.command = CommandLine::Command::Find;
    } else if (command == u"check") {
        commandLine.command = CommandLine::Command::Check;
    } else if (command == u"verify") {
        commandLine.command = CommandLine::Command::Verify;
    } else if (command == u"-h" || command == u"--help" || command == u"help") {
        return commandLine;
    } else {
        Refuse(QStringLiteral("unknown command \"%1\"").arg(command));
    }
    // Kept apart because Apply sets commandLine.command to Help for -h, but the option lookups and
    // the final checks must go on using the command that was named.
    const CommandLine::Command chosen = commandLine.command;

    // Options and files may be mixed; after "--" everything is a file. An option that
    // takes a value takes the next argument whatever it looks like ("--stroke '-5,0 9,0'").
    std::set<Option> given;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Once "--" has been seen, every argument is a file, even a later "--" or anything
        // starting with '-'. A lone "-" is always a file, never an option.
        if (optionsEnded || argument == u"-" || !argument.startsWith(u'-')) {
            commandLine.files << argument;
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        QString name = argument;
        QString value;
        bool hasValue = false;
        const qsizetype equals = argument.indexOf(u'=');
        // Only long options can carry "=value", and equals > 2 needs at least one character of
        // name after the dashes: "--=x" and "-o=x" are looked up whole and refused as unknown.
        // "--output=" gives an empty value, which Apply refuses.
        if (argument.startsWith(u"--") && equals > 2) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
            hasValue = true;
        }
        const OptionName* option = FindOption(chosen, name);
        if (option == nullptr) {
            Refuse(QStringLiteral("unknown option %1").arg(name));
        }
        if (!option->takesValue && hasValue) {
            Refuse(QStringLiteral("%1 takes no value").arg(name));
        }
        // The next argument is taken as the value even if it starts with '-' or is "--", and it is
        // not read again as a file or an option.
        if (option->takesValue && !hasValue) {
            if (i + 1 == arguments.size()) {
                Refuse(QStringLiteral("%1 needs a value").arg(name));
            }
            value = arguments[++i];
        }
        // Only these options may be given more than once; every other one, counted by meaning
        // rather than spelling, is allowed once.
        const bool repeatable = option->option == Option::Stroke || option->option == Option::Box ||
                                option->option == Option::Help ||
                                option->option == Option::FindText ||
                                option->option == Option::FindRegex ||
                                option->option == Option::FindPattern ||
                                option->option == Option::Keep;
        // Repeatable options are still recorded in given, which lets the help check below find
        // Help. "-o a --output b" is refused here because both spellings mean Output.
        if (!given.insert(option->option).second && !repeatable) {
            Refuse(QStringLiteral("%1 is given more than once").arg(name));
        }
        Apply(commandLine, option->option, name, value);
    }
    // Help given as an option wins over everything else, but only after every other option has
    // been parsed, so a bad option still refuses. What was parsed is thrown away and a default
    // CommandLine is returned.
    if (given.count(Option::Help) != 0) {
        return CommandLine{};
    }

    // Every command past this point needs at least one file.
    if (commandLine.files.isEmpty()) {
        Refuse(QStringLiteral("no input file given"));
    }
    // Only redact writes a file, so only redact needs -o.
    if (chosen == CommandLine::Command::Redact && commandLine.output.isEmpty()) {
        Refuse(QStringLiteral("no output file given (-o OUT)"));
    }
    const bool searches =
        chosen == CommandLine::Command::Find || chosen == CommandLine::Command::Check;
    // find and check, and redact with --check, need something to look for: a text, an expression,
    // an identifier or a targets file. Redact without --check is not checked here.
    if ((searches || commandLine.check) && commandLine.find.IsEmpty() &&
        commandLine.targets.isEmpty()) {
        Refuse(searches
                   ? QStringLiteral("nothing to find (--text, --regex, --pattern or --targets)")
                   : QStringLiteral("--check: nothing to find (--find-text, --find-regex, "
                                    "--find-pattern or --targets)"));
    }
    return commandLine;
}

// A single fixed text that lists each command, its options, their defaults and the exit codes.
QString UsageText() {
    return QStringLiteral(
        "Usage:\n"
        "  inkveil-cli info [--page-timeout SECONDS] [--password-file FILE] FILE...\n"
        "  inkveil-cli redact -o OUT [OPTION]... FILE...\n"
        "  inkveil-cli find [--text T]... [--regex R]... [--pattern NAME]... [OPTION]... FILE...\n"
        "  inkveil-cli check [--text T]... [--regex R]... [--pattern NAME]... [OPTION]... FILE...\n"
        "  inkveil-cli verify FILE...\n"
        "\n"
        "Reads the files in the order given into one document: PDF pages are rasterised\n"
        "at 150 dpi, raster images (PNG, JPEG, TIFF, GIF, BMP) keep their pixel size.\n"
        "\n"
        "  info     print the page count and each page's size in pixels\n"
        "  redact   burn strokes and boxes into the pages and write every page to OUT\n"
        "           (PDF, PNG or JPEG by its extension), as page pixels and nothing else,\n"
        "           each file checked before it is kept\n"
        "  find     print every hit of the text, expressions and identifiers looked for:\n"
        "           \"page P: X,Y,W,H: TEXT\", a line per line of a hit, then \"hits: N\"\n"
        "  check    read every page's pixels by OCR, whatever text the file holds, and\n"
        "           print what of the same targets can still be read, as find does;\n"
        "           exit 1 when anything is found, 0 when nothing is\n"
        "  verify   check that each PDF, PNG, JPEG, TIFF or BMP, ours or any other, holds\n"
        "           page pixels and nothing else: \"FILE: pixel-only, N pages\" or\n"
        "           \"FILE: NOT pixel-only\" and what else it holds; exit 0 when every\n"
        "           file is pixel-only, 1 otherwise\n"
        "\n"
        "Options of redact (positions and sizes in page pixels, origin top left):\n"
        "  -o, --output OUT        the file to write (required)\n"
        "  --color C               #RRGGBB or a colour name such as red (default black)\n"
        "  --width N               stroke width, 1 to 100 (default 20)\n"
        "  --page N                the page to burn into, 1-based (default 1)\n"
        "  --to-end                burn into page N and every later page\n"
        "  --stroke \"X,Y X,Y ...\"  a line through two or more points; repeatable\n"
        "  --box X,Y,W,H           a filled rectangle; repeatable\n"
        "  --find-text T, --find-regex R, --find-pattern NAME\n"
        "                          burn a box over every hit, as find finds them; repeatable\n"
        "  --check                 then read what was written as check does, print what\n"
        "                          can still be read, and exit 1 when anything is\n"
        "  --label none|kind|initials|TEXT\n"
        "                          what a box burned over a hit says: nothing (default), the\n"
        "                          kind (\"[ЕГН]\"), a name's initials (\"И.П.Г.\") and the\n"
        "                          kind of the rest, or the text given (\"заличено\")\n"
        "  --report FILE           write what was burned as JSON: each hit's page, kind and\n"
        "                          boxes, and the count of each kind (never the text found)\n"
        "\n"
        "Options of find and check (and of redact's --find-...):\n"
        "  --text T                text, any case; repeatable\n"
        "  --regex R               a regular expression (\\w and \\b know every script); repeatable\n"
        "  --pattern NAME          an identifier, checked: egn, lnch, eik, vat, iban, email,\n"
        "                          phone, card, idcard; personal data found by its shape and\n"
        "                          the words around it: person, address, birthdate, document,\n"
        "                          plate, vin; or personal, all of these; repeatable\n"
        "  --whole-word            text and expressions match whole words only\n"
        "  --ignore-spaces-in-numbers  \"7501 02-0018\" matches 7501020018\n"
        "  --targets FILE          what to find, as a target list saved by the window\n"
        "  --keep TEXT             never mark this text or identifier (a name: its words and\n"
        "                          initials too); repeatable\n"
        "  --burn-whole-words      a text found inside a longer word stands for the whole\n"
        "                          word (\"Петров\" in \"Петрова\"); the default\n"
        "  --no-burn-whole-words   only the text itself\n"
        "Text comes from the PDF's own text layer where it lies where the page shows\n"
        "text; pages without one (images, scans), pages whose layer does not match what\n"
        "they show and pages changed by a burn are read by OCR (Bulgarian and English).\n"
        "An identifier is found only whole: never as a part of a longer number or word.\n"
        "Every box is grown over the ink of the characters it reaches.\n"
        "\n"
        "Options of both:\n"
        "  --page-timeout SECONDS  give up on a PDF page that takes longer to render\n"
        "                          (default 120; 0 waits for ever)\n"
        "  --password-file FILE    the password of protected PDFs among the files: the\n"
        "                          first line of FILE (never on the command line, where\n"
        "                          other users can see it)\n"
        "  -h, --help              show this text\n"
        "\n"
        "Exit status: 0 done, 1 a file could not be read or written (or, for check and\n"
        "redact --check, something can still be read), 2 bad arguments.\n");
}

} // namespace inkveil::cli
