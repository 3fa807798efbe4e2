#include "commandline.h"

#include <QColor>
#include <cmath>
#include <set>

namespace inkveil::cli {

namespace {

enum class Option { Help, Output, Colour, Width, Page, ToEnd, Stroke, Box, PageTimeout };

struct OptionName {
    const char* name;
    Option option;
    bool takesValue;
    bool redactOnly;
};

constexpr OptionName kOptions[] = {
    {"-h", Option::Help, false, false},
    {"--help", Option::Help, false, false},
    {"-o", Option::Output, true, true},
    {"--output", Option::Output, true, true},
    {"--color", Option::Colour, true, true},
    {"--width", Option::Width, true, true},
    {"--page", Option::Page, true, true},
    {"--to-end", Option::ToEnd, false, true},
    {"--stroke", Option::Stroke, true, true},
    {"--box", Option::Box, true, true},
    {"--page-timeout", Option::PageTimeout, true, false},
};

const OptionName* FindOption(CommandLine::Command command, const QString& name) {
    for (const OptionName& candidate : kOptions) {
        if (name == QLatin1String(candidate.name) &&
            (!candidate.redactOnly || command == CommandLine::Command::Redact)) {
            return &candidate;
        }
    }
    return nullptr;
}

[[noreturn]] void Refuse(const QString& reason) {
    throw UsageError(reason.toStdString());
}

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
    if (std::abs(value) > kCoordinateLimit) {
        Refuse(QStringLiteral("%1: %2 is outside -%3 to %3")
                   .arg(option, text)
                   .arg(kCoordinateLimit, 0, 'f', 0));
    }
    return value;
}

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
    for (const QString& point : text.simplified().split(u' ', Qt::SkipEmptyParts)) {
        const QStringList xy = point.split(u',');
        if (xy.size() != 2) {
            Refuse(QStringLiteral("--stroke: \"%1\" is not a point X,Y").arg(point));
        }
        points.push_back({ParseNumber(QStringLiteral("--stroke"), xy[0]),
                          ParseNumber(QStringLiteral("--stroke"), xy[1])});
    }
    if (points.size() < 2) {
        Refuse(QStringLiteral("--stroke: \"%1\" has fewer than two points").arg(text));
    }
    return points;
}

// "X,Y,W,H" with a positive width and height.
Box ParseBox(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4) {
        Refuse(QStringLiteral("--box: \"%1\" is not X,Y,W,H").arg(text));
    }
    const QString option = QStringLiteral("--box");
    const Box box{ParseNumber(option, parts[0]), ParseNumber(option, parts[1]),
                  ParseNumber(option, parts[2]), ParseNumber(option, parts[3])};
    if (box.width <= 0 || box.height <= 0) {
        Refuse(QStringLiteral("--box: \"%1\" has no area").arg(text));
    }
    return box;
}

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
        commandLine.width = ParseInteger(name, value);
        if (commandLine.width < 1 || commandLine.width > 100) {
            Refuse(QStringLiteral("--width: %1 is not from 1 to 100").arg(value));
        }
        break;
    case Option::Page:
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
    case Option::PageTimeout:
        commandLine.pageTimeout = ParseInteger(name, value);
        if (commandLine.pageTimeout < 0 || commandLine.pageTimeout > 86400) {
            Refuse(QStringLiteral("--page-timeout: %1 is not from 0 to 86400 seconds").arg(value));
        }
        break;
    }
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine commandLine;
    if (arguments.isEmpty()) {
        Refuse(QStringLiteral("no command given"));
    }
    const QString& command = arguments.front();
    if (command == u"info") {
        commandLine.command = CommandLine::Command::Info;
    } else if (command == u"redact") {
        commandLine.command = CommandLine::Command::Redact;
    } else if (command == u"-h" || command == u"--help" || command == u"help") {
        return commandLine;
    } else {
        Refuse(QStringLiteral("unknown command \"%1\"").arg(command));
    }
    const CommandLine::Command chosen = commandLine.command;

    // Options and files may be mixed; after "--" everything is a file. An option that
    // takes a value takes the next argument whatever it looks like ("--stroke '-5,0 9,0'").
    std::set<Option> given;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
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
        if (option->takesValue && !hasValue) {
            if (i + 1 == arguments.size()) {
                Refuse(QStringLiteral("%1 needs a value").arg(name));
            }
            value = arguments[++i];
        }
        const bool repeatable = option->option == Option::Stroke || option->option == Option::Box ||
                                option->option == Option::Help;
        if (!given.insert(option->option).second && !repeatable) {
            Refuse(QStringLiteral("%1 is given more than once").arg(name));
        }
        Apply(commandLine, option->option, name, value);
    }
    if (given.count(Option::Help) != 0) {
        return CommandLine{};
    }

    if (commandLine.files.isEmpty()) {
        Refuse(QStringLiteral("no input file given"));
    }
    if (chosen == CommandLine::Command::Redact && commandLine.output.isEmpty()) {
        Refuse(QStringLiteral("no output file given (-o OUT)"));
    }
    return commandLine;
}

QString UsageText() {
    return QStringLiteral(
        "Usage:\n"
        "  inkveil-cli info [--page-timeout SECONDS] FILE...\n"
        "  inkveil-cli redact -o OUT [OPTION]... FILE...\n"
        "\n"
        "Reads the files in the order given into one document: PDF pages are rasterised\n"
        "at 150 dpi, raster images (PNG, JPEG, TIFF, GIF, BMP) keep their pixel size.\n"
        "\n"
        "  info     print the page count and each page's size in pixels\n"
        "  redact   burn strokes and boxes into the pages and write every page to OUT\n"
        "           (PDF, PNG or JPEG by its extension), as page pixels and nothing else\n"
        "\n"
        "Options of redact (positions and sizes in page pixels, origin top left):\n"
        "  -o, --output OUT        the file to write (required)\n"
        "  --color C               #RRGGBB or a colour name such as red (default black)\n"
        "  --width N               stroke width, 1 to 100 (default 20)\n"
        "  --page N                the page to burn into, 1-based (default 1)\n"
        "  --to-end                burn into page N and every later page\n"
        "  --stroke \"X,Y X,Y ...\"  a line through two or more points; repeatable\n"
        "  --box X,Y,W,H           a filled rectangle; repeatable\n"
        "\n"
        "Options of both:\n"
        "  --page-timeout SECONDS  give up on a PDF page that takes longer to render\n"
        "                          (default 120; 0 waits for ever)\n"
        "  -h, --help              show this text\n"
        "\n"
        "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments.\n");
}

} // namespace inkveil::cli
