#pragma once

#include "findmark.h"
#include "magic.h"
#include "marklabel.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace inkveil::cli {

// Arguments that do not follow the usage. The message is the reason, shown above the
// usage text.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A filled rectangle in page pixels: top-left corner, width and height.
struct Box {
    double x;
    double y;
    double width;
    double height;
};

// One run of inkveil-cli, as its arguments ask for it.
struct CommandLine {
    enum class Command { Help, Info, Redact, Find, Check, Verify };

    Command command = Command::Help;
    QStringList files; // read in this order into one document
    QString output;    // redact: the file that receives every page
    // redact: the burn colour, red in bits 0-7, green 8-15, blue 16-23 (black by default).
    std::uint32_t colour = 0;
    int width = 20;     // redact: stroke width in page pixels, 1 to 100
    int page = 1;       // redact: 1-based; checked against the document once it is loaded
    bool toEnd = false; // redact: also every page after `page`
    std::vector<std::vector<PointInfo>> strokes; // each with at least two points
    std::vector<Box> boxes;                      // each with a positive width and height
    int pageTimeout = -1; // seconds a PDF page may take to render; -1: the program's default
    // find, check, and redact's --find-... options: what to look for.
    TFindSettings find;
    QString targets; // a target list whose settings join those given
    // --burn-whole-words or --no-burn-whole-words, when given: wins over the target list's.
    std::optional<bool> burnWholeWords;
    bool check = false; // redact: read what was written by OCR and list what is still found
    TMarkLabel label;   // redact: what the boxes burned over hits say
    QString report;     // redact: the JSON file that receives what was burned where, and kinds
    // The file whose first line is the password of protected PDFs among the files; empty: none.
    QString passwordFile;

};

// Reads the arguments that follow the program name. Throws UsageError when they do not
// follow the usage.
CommandLine ParseCommandLine(const QStringList& arguments);

// The usage text, ending with a newline.
QString UsageText();

} // namespace inkveil::cli
