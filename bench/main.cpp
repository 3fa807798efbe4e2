// inkveil_bench: the page document's performance figures, each beside a reference measured
// in the same run (Ghostscript, img2pdf, the image library's own stroke burn, memcpy, zlib).
// bench/run makes the inputs, finds the PDFs to open and calls it; see the usage text below.
// Exit status: 0 every figure was measured (whether or not its goal was met), 1 one of
// ours failed, 2 bad arguments.

#include "harness.h"
#include "magic.h"
#include "pdfreader.h"
#include "reference.h"
#include "strokes.h"
#include "verify.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRgba64>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace bench;
using inkveil::TMyMagic;
using inkveil::TVerification;
using inkveil::VerifyBytes;
using inkveil::VerifyFile;

namespace {

// The colour given to every burn, ours and the reference alike; StrokeOnPage later checks for
// near-black pixels at the stroke's points.
constexpr std::uint32_t Black = 0x000000;
// One brush width for both our burns and the reference canvas, so each ratio compares the same
// stroke drawn the same way.
constexpr int BrushWidth = 20;
// MemoryFigure's goal: the child's peak resident memory may exceed what the page store reports
// holding by at most this many bytes.
constexpr double MemoryAllowance = 300e6; // bytes above the bare page pixels
// WorstStrokeFigure's goal: each long stroke must burn within this many seconds (the row's "<= 1 s
// each").
constexpr double SlowestStroke = 1.0;     // seconds

// Printed on standard error after a UsageError's message, before main returns 2. The --child-load,
// --child-stroke, --page, --result and --reference flags are left out because only the run itself
// passes them to its children.
const char* const UsageText =
    R"(Usage: inkveil_bench --work DIR --open PDF... --text PDF --scan IMAGE --many PDF
                     --huge PDF [--huge-pages N] [--reps N] [--stroke-timeout SECONDS]
                     [--note TEXT]... [--smoke]

  --work DIR        folder for the files the run writes (saved documents, PNG pages)
  --open PDF        a document whose opening is timed against Ghostscript; repeatable
  --text PDF        the document saved as PDF for the size figure (text pages)
  --scan IMAGE      one A4 page, shown and drawn on (scan-like)
  --many PDF        the document burned page by page and saved (100 A4 pages)
  --huge PDF        the document whose peak memory is measured (300 A4 pages)
  --huge-pages N    how many pages --huge holds (checked after loading)
  --reps N          repetitions of each timing; the median is shown (default 3)
  --stroke-timeout  seconds after which a long stroke is given up (default 30)
  --note TEXT       a line for the notes under the table; repeatable
  --smoke           short strokes, for checking that everything runs

The table shows, per figure, our value, the reference measured in the same run, their
ratio (below 1 beats the reference), the goal, and the one-minute load average while it
was measured. Timings never fail the run.
)";

// Filled only by ParseOptions. The fields up to smoke drive the main run; the rest are set when
// the program starts itself as a child (ChildBurn, MemoryFigure).
struct Options {
    std::string work;
    std::vector<std::string> open;
    std::vector<std::string> notes;
    std::string text;
    std::string scan;
    std::string many;
    std::string huge;
    // 0 means no expected count was given, and MemoryFigure takes the page count the child
    // reports.
    int hugePages = 0;
    int reps = 3;
    double strokeTimeout = 30.0;
    bool smoke = false;
    // The run's own child processes.
    std::string childLoad;
    // -1 means this is not a stroke child; 0 or more is the index of the ZigZagShapes shape to
    // burn.
    int childStroke = -1;
    std::string page;
    std::string result;
    bool reference = false; // the child burns with the image library instead
};

// Kept apart from other errors so that main can print the usage text and return 2. ChildStroke
// also throws it, but there it reaches main's second handler and gives 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads argv left to right. A repeatable option appends; any other given twice keeps its last
// value. Unknown flags and missing values throw UsageError.
Options ParseOptions(int argc, char* argv[]) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument by advancing i, so the loop does not read it again as a flag.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        // The whole text must parse and be non-negative; !(n >= 0) also rejects NaN. So "3x" and
        // "-1" are refused and "2.5" is accepted. The callers truncate with int(), so --reps 2.5
        // gives 2, and --reps 0 becomes 1 through std::max.
        auto number = [&]() -> double {
            const std::string text = value();
            char* end = nullptr;
            const double n = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !(n >= 0))
                throw UsageError(arg + ": not a number: " + text);
            return n;
        };
        if (arg == "--work")
            o.work = value();
        else if (arg == "--open")
            o.open.push_back(value());
        else if (arg == "--note")
            o.notes.push_back(value());
        else if (arg == "--text")
            o.text = value();
        else if (arg == "--scan")
            o.scan = value();
        else if (arg == "--many")
            o.many = value();
        else if (arg == "--huge")
            o.huge = value();
        else if (arg == "--huge-pages")
            o.hugePages = int(number());
        else if (arg == "--reps")
            o.reps = std::max(1, int(number()));
        else if (arg == "--stroke-timeout")
            o.strokeTimeout = number();
        else if (arg == "--smoke")
            o.smoke = true;
        else if (arg == "--child-load")
            o.childLoad = value();
        else if (arg == "--child-stroke")
            o.childStroke = int(number());
        else if (arg == "--page")
            o.page = value();
        else if (arg == "--result")
            o.result = value();
        else if (arg == "--reference")
            o.reference = true;
        else
            throw UsageError("unknown argument: " + arg);
    }
    // A child run is told apart by either child flag. It needs only --result and its input, so the
    // main run's checks below are skipped for it.
    const bool child = !o.childLoad.empty() || o.childStroke >= 0;
    if (child && o.result.empty())
        throw UsageError("a child run needs --result");
    // The main run needs all six inputs; only --note, --huge-pages, --reps, --stroke-timeout and
    // --smoke may be left out.
    if (!child && (o.work.empty() || o.open.empty() || o.text.empty() || o.scan.empty() ||
                   o.many.empty() || o.huge.empty()))
        throw UsageError("--work, --open, --text, --scan, --many and --huge are all needed");
    return o;
}

// The image library from start to shut-down; declared before any page document.
using MagickSession = inkveil::TMagickSession;

// Turns a std::string path into a QString with Qt's file-name decoding. SelfPath goes the other
// way with encodeName.
QString Q(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

std::string BaseName(const std::string& path) {
    return QFileInfo(Q(path)).fileName().toStdString();
}

// Resolves the /proc/self/exe link to the running executable, so the children started by ChildBurn
// and MemoryFigure run this same binary. canonicalFilePath gives an empty string when the path
// cannot be resolved.
std::string SelfPath() {
    return QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .toStdString();
}

// Progress lines go to standard error and are flushed at once, so they show while a long step is
// still running. Standard output is kept for the table.
void Say(const std::string& line) {
    std::fprintf(stderr, "bench: %s\n", line.c_str());
    std::fflush(stderr);
}

// The load at the run's start and end, over one and five minutes.
std::string LoadAverage() {
    // Reads the first two fields of /proc/loadavg. When the file cannot be read, both stay 0 and
    // the text shows 0.00.
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0;
    in >> one >> five;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (1 min), %.2f (5 min)", one, five);
    return text;
}

// What the run found: the table's rows, notes under it, and whether any of ours failed.
struct Report {
    // Printed by PrintTable in the order added. RunAll runs the groups in a fixed order, so that
    // order is the table's order.
    std::vector<Row> rows;
    // Starts as the --note lines (RunAll copies them in); each figure adds its explanations after
    // them.
    std::vector<std::string> notes;
    // Set by Fail and by the checks that find our output wrong; RunAll turns it into exit status
    // 1. A missed goal does not set it.
    bool failed = false;

    // A row whose load was not sampled while it was measured gets the load of now, at the
    // end of its measurement.
    void Add(Row row) {
        // Figures that sampled a LoadRange during their repetitions set load themselves. Others
        // get a single sample taken here, at the end of the measurement.
        if (row.load.empty()) {
            LoadRange now;
            now.Sample();
            row.load = now.Text();
        }
        rows.push_back(std::move(row));
    }

    void Fail(const std::string& figure, const std::string& why) {
        // The row shows FAILED with an empty goal, which per PrintTable's rule gives no verdict.
        // The reason goes to the notes, and failed makes the run exit with 1.
        Add({figure, "FAILED", "", "", {}, "", false});
        notes.push_back(figure + ": " + why);
        failed = true;
    }
};

// The goal "ratio <= limit", for a reference that may be missing.
Row RatioRow(std::string figure, double ours, std::string reference,
             const std::vector<double>& referenceTimes, double limit, std::string goal) {
    // Reference value "n/a" and an empty ratio and verdict stay that way when referenceTimes is
    // empty. Otherwise ratio = ours / median(referenceTimes). Example: ours 0.40 s against {0.50,
    // 0.60, 0.55} has median 0.55 and ratio 0.727, which meets a limit of 0.8.
    Row row{std::move(figure),
            FormatSeconds(ours),
            std::move(reference),
            "n/a",
            {},
            std::move(goal),
            {}};
    if (!referenceTimes.empty()) {
        const double ref = Median(referenceTimes);
        row.referenceValue = FormatSeconds(ref);
        row.ratio = ours / ref;
        row.met = *row.ratio <= limit;
    }
    return row;
}

// One Ghostscript process rendering the PDF as the program has it rendered (150 dpi,
// anti-aliased), every page or pages first to last.
std::vector<std::string> GhostscriptArgs(const std::string& pdf, int first = 0, int last = 0) {
    // -dSAFER, -dBATCH and -dNOPAUSE make it run unattended and exit when done. The raw PNM device
    // at 150 dpi with 4-bit text and graphics anti-aliasing renders every page, and the output
    // goes to /dev/null, so only the rendering is timed.
    std::vector<std::string> args = {"gs",
                                     "-q",
                                     "-dSAFER",
                                     "-dBATCH",
                                     "-dNOPAUSE",
                                     "-sDEVICE=pnmraw",
                                     "-r150",
                                     "-dTextAlphaBits=4",
                                     "-dGraphicsAlphaBits=4"};
    // A page range is added only when first is positive; last is then taken as given, so callers
    // pass both.
    if (first > 0) {
        args.push_back("-dFirstPage=" + std::to_string(first));
        args.push_back("-dLastPage=" + std::to_string(last));
    }
    args.push_back("-sOutputFile=/dev/null");
    args.push_back(pdf);
    return args;
}

// The current page as 8-bit RGB rows, the bytes a PDF writer starts from.
std::vector<std::uint8_t> PageRgb(const TMyMagic& document, QImage& bitmap) {
    // Draws the current page into the caller's bitmap and reads each scan line as 32-bit QRgb
    // values, dropping alpha. It relies on DrawToBitmap leaving a 32-bit-per-pixel format. A 1240
    // x 1754 page gives 1240 * 1754 * 3 = 6,524,880 bytes.
    document.DrawToBitmap(bitmap);
    const int width = bitmap.width();
    const int height = bitmap.height();
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            *out++ = std::uint8_t(qRed(line[x]));
            *out++ = std::uint8_t(qGreen(line[x]));
            *out++ = std::uint8_t(qBlue(line[x]));
        }
    }
    return rgb;
}

// True when every pixel has equal red, green and blue, and so also for an empty bitmap. It reads
// 32-bit QRgb scan lines like PageRgb.
bool IsGreyBitmap(const QImage& bitmap) {
    for (int y = 0; y < bitmap.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            if (qRed(line[x]) != qGreen(line[x]) || qGreen(line[x]) != qBlue(line[x]))
                return false;
        }
    }
    return true;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

// A folder emptied for this run's files.
std::string FreshFolder(const std::string& work, const std::string& name) {
    // Deletes the folder with everything in it, then remakes it with any missing parents. Files
    // left by an earlier run, such as extracted images, cannot then be counted as this run's.
    // Throws when the folder cannot be made.
    const QString path = Q(Join(work, name));
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot make the folder " + path.toStdString());
    return path.toStdString();
}

// ---- open a PDF ----------------------------------------------------------------------

// Our opening of the PDF against one Ghostscript process with our options, and against the
// same split into two page halves run side by side. The three are interleaved, so that a
// change in the machine's load falls on them alike.
void OpenFigures(const Options& o, const std::string& pdf, Report& report) {
    const std::string name = BaseName(pdf);
    // The page count as qpdf reads it, so that the halves do not hang on our opening.
    const std::string checked = Join(o.work, "checked.pdf");
    // The returned count is the only thing used. The checked copy is removed straight away, and
    // that count splits the pages for the two Ghostscript halves and is compared with ours.
    const int pages = inkveil::WriteCheckedPdf(Q(pdf), Q(checked));
    QFile::remove(Q(checked));
    // The first half rounds up: 7 pages give half 4, so one process renders 1-4 and the other 5-7.
    // A one-page file has no split and only the single Ghostscript run.
    const int half = (pages + 1) / 2;
    const bool split = pages >= 2;
    Say("opening " + name + " (" + std::to_string(pages) + " pages): ours, one gs" +
        (split ? " and two gs side by side, " : ", ") +
        (o.reps == 1 ? std::string("once") : std::to_string(o.reps) + " times each"));

    // A failed Ghostscript repetition adds no time and keeps only the latest error text, so the
    // medians are over the successful runs.
    std::vector<double> ours, one, two;
    std::string oneFailure, twoFailure;
    int ourPages = 0;
    LoadRange load;
    // Each repetition runs ours, then one gs, then the two halves, with the load sampled after
    // each. A drift in load thus touches all three.
    for (int i = 0; i < o.reps; ++i) {
        {
            // The document lives only for this repetition, so each one opens into a fresh
            // document, and its destruction falls outside the timed call.
            TMyMagic document;
            ours.push_back(TimeOnce([&] { document.AddFile(Q(pdf)); }));
            // Only the last repetition's count survives to be compared with the qpdf count below.
            ourPages = document.GetPageCount();
        }
        load.Sample();
        const ProcessResult g = RunProcess(GhostscriptArgs(pdf));
        if (g.exitCode == 0)
            one.push_back(g.seconds);
        else
            oneFailure = g.errorText;
        load.Sample();
        if (split) {
            const TogetherResult halves =
                RunTogether({GhostscriptArgs(pdf, 1, half), GhostscriptArgs(pdf, half + 1, pages)});
            if (halves.Succeeded())
                two.push_back(halves.seconds);
            else
                twoFailure = halves.ErrorText();
            load.Sample();
        }
    }
    const double median = Median(ours);
    Row mine = RatioRow("open " + name + ", " + std::to_string(pages) + " pages (AddFile)", median,
                        "one gs, our options", one, 0.8, "<= 0.8 (stretch 0.7)");
    mine.load = load.Text();
    // Opening a different number of pages than qpdf counts makes the timing meaningless. The row
    // is marked not met and the run counts as failed.
    if (ourPages != pages) {
        mine.met = false;
        report.notes.push_back(name + ": we opened " + std::to_string(ourPages) +
                               " pages, qpdf counts " + std::to_string(pages));
        report.failed = true;
    }
    report.Add(mine);
    if (split) {
        // An informational row: its verdict is reset, so the limit passed has no effect. Only the
        // ratio of our median to the side-by-side halves is shown.
        Row halves = RatioRow("  the same", median,
                              "two at once: pages 1-" + std::to_string(half) + ", " +
                                  std::to_string(half + 1) + "-" + std::to_string(pages),
                              two, 0.0, "");
        halves.met.reset();
        halves.load = load.Text();
        report.Add(halves);
    }
    if (!oneFailure.empty())
        report.notes.push_back("gs failed on " + name + ": " + oneFailure);
    if (!twoFailure.empty())
        report.notes.push_back("gs on half of " + name + " failed: " + twoFailure);
}

// ---- size of the saved PDF -------------------------------------------------------------

// The pages of the PDF's images as pdfimages lists them: page number and colour space.
std::vector<std::pair<int, std::string>> ImageColours(const std::string& listing) {
    // Parses a saved `pdfimages -list` listing. It skips the first two lines and reads page, image
    // number, type, width, height and colour space from each data line. Lines that do not parse
    // are dropped, and the result keeps the listing's order.
    std::vector<std::pair<int, std::string>> images;
    std::ifstream in(listing);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        if (++lineNumber <= 2) // heading and rule
            continue;
        std::istringstream fields(line);
        int page = 0, num = 0, width = 0, height = 0;
        std::string type, colour;
        if (fields >> page >> num >> type >> width >> height >> colour)
            images.emplace_back(page, colour);
    }
    return images;
}

// Opens the text PDF, saves it as our PDF and writes each page as a PNG for img2pdf. It then
// checks our file's images against the pages with pdfimages; the row's verdict needs both the size
// ratio and losslessness.
void SizeFigure(const Options& o, Report& report) {
    const std::string name = BaseName(o.text);
    const std::string figure = "size of " + name + " saved as PDF";
    Say("opening " + name + ", saving it as PDF, and as PNG pages for img2pdf");
    TMyMagic document;
    document.AddFile(Q(o.text));
    const std::string folder = FreshFolder(o.work, "size");
    const std::string ours = Join(folder, "ours.pdf");
    document.SaveToFile(Q(ours));
    const double ourBytes = double(QFileInfo(Q(ours)).size());

    Row row{figure,      FormatBytes(ourBytes), "img2pdf of the pages as RGB PNG", "n/a", {},
            "<= 0.5, lossless", {}};
    // The same pages as lossless RGB PNG files: the pixels as an RGB page store would hold them.
    const std::string pngFolder = FreshFolder(o.work, "size/png");
    const int count = document.GetPageCount();
    std::vector<std::string> pngs;
    for (int i = 0; i < count; ++i) {
        char file[32];
        // Zero-padded names (page-000.png, page-001.png, ...) keep the files in page order on
        // img2pdf's command line.
        std::snprintf(file, sizeof file, "page-%03d.png", i);
        pngs.push_back(Join(pngFolder, file));
        const QImage rgb = document.GetPixels(i, QRect(QPoint(0, 0), document.GetPageSize(i)));
        if (!rgb.save(Q(pngs.back()), "PNG"))
            throw std::runtime_error("cannot write " + pngs.back());
    }
    // Without img2pdf, or when it fails, the row keeps "n/a" and no verdict, and a note says why.
    if (OnPath("img2pdf")) {
        const std::string theirs = Join(folder, "img2pdf.pdf");
        std::vector<std::string> args = {"img2pdf", "-o", theirs};
        args.insert(args.end(), pngs.begin(), pngs.end());
        const ProcessResult r = RunProcess(args);
        if (r.exitCode == 0) {
            const double theirBytes = double(QFileInfo(Q(theirs)).size());
            row.referenceValue = FormatBytes(theirBytes);
            // Example: ours 2 MB against img2pdf's 5 MB gives 0.4, which meets the 0.5 goal before
            // the lossless check.
            row.ratio = ourBytes / theirBytes;
            row.met = *row.ratio <= 0.5;
        } else {
            report.notes.push_back("img2pdf failed: " + r.errorText);
        }
    } else {
        report.notes.push_back("img2pdf is not installed (Debian package img2pdf)");
    }

    // Lossless: every image taken out of our PDF equals its page, and grey pages are
    // stored as grey.
    if (!OnPath("pdfimages")) {
        report.notes.push_back(figure + ": not checked for losslessness (pdfimages, Debian "
                                        "package poppler-utils, is missing)");
        report.Add(row);
        return;
    }
    const std::string listing = Join(folder, "ours-images.txt");
    const std::string imageFolder = FreshFolder(o.work, "size/images");
    // The listing goes to a file for ImageColours. The extraction names its PNGs from the prefix
    // img as img-000.png, img-001.png, ..., which the loop below opens by page index.
    const ProcessResult list = RunProcess({"pdfimages", "-list", ours}, listing);
    const ProcessResult extract = RunProcess({"pdfimages", "-png", ours, Join(imageFolder, "img")});
    const auto images = ImageColours(listing);
    int equal = 0, grey = 0, greyAsGrey = 0;
    // Compares only when both pdfimages runs succeeded and there is exactly one image per page;
    // the i-th image is taken to be page i. Otherwise equal stays 0, and a non-empty document then
    // counts as not lossless.
    if (list.exitCode == 0 && extract.exitCode == 0 && int(images.size()) == count) {
        QImage page, stored;
        TMyMagic check;
        for (int i = 0; i < count; ++i) {
            document.SetPageIndex(i);
            document.DrawToBitmap(page);
            char file[32];
            std::snprintf(file, sizeof file, "img-%03d.png", i);
            // The extracted PNG is loaded into a second document and drawn through the same
            // DrawToBitmap, so both bitmaps come out in the same format. QImage equality then
            // compares their pixels.
            check.Clear();
            check.AddFile(Q(Join(imageFolder, file)));
            check.DrawToBitmap(stored);
            equal += page == stored;
            if (IsGreyBitmap(page)) {
                ++grey;
                // A page whose pixels are all grey must be stored with pdfimages' colour space
                // "gray", not as RGB.
                greyAsGrey += images[std::size_t(i)].second == "gray";
            }
        }
    }
    // With no pages, both counts are 0 and this is true.
    const bool lossless = equal == count && greyAsGrey == grey;
    // Losslessness can only take a met goal away. When img2pdf gave no ratio, the verdict stays
    // empty.
    if (row.met)
        row.met = *row.met && lossless;
    report.Add(row);
    report.notes.push_back(figure + ": " + std::to_string(equal) + " of " + std::to_string(count) +
                           " stored images equal their page; " + std::to_string(greyAsGrey) +
                           " of " + std::to_string(grey) + " grey pages stored as grey (" +
                           std::to_string(images.size()) + " images in the file)");
}

// Whether the stroke is burned into the current page: black at three of its points. A burn
// that leaves no mark would make its timing meaningless.
bool StrokeOnPage(const TMyMagic& document, const Polyline& stroke) {
    // Samples the points at 10%, 50% and 90% of the stroke, e.g. indices 100, 500 and 900 of 1000
    // points. The stroke must not be empty.
    for (const std::size_t k : {stroke.size() / 10, stroke.size() / 2, stroke.size() * 9 / 10}) {
        const QRgba64 pixel =
            document.GetPixel(int(std::lround(stroke[k].x)), int(std::lround(stroke[k].y)));
        // The channels are 16-bit: 4096 of 65535 is about 6%, so an anti-aliased edge or a lighter
        // pixel counts as no mark.
        if (pixel.red() > 4096 || pixel.green() > 4096 || pixel.blue() > 4096)
            return false;
    }
    return true;
}

// ---- the current page on screen, and strokes on one page --------------------------------

double StrokeFigures(const Options& o, Report& report) {
    Say("showing and burning strokes into " + BaseName(o.scan));
    TMyMagic document;
    document.AddFile(Q(o.scan));
    const QSize size = document.GetPageSize();
    const std::string pageSize =
        std::to_string(size.width()) + " x " + std::to_string(size.height());

    // Shown: the page into the display image, the bitmap kept from call to call.
    const int showReps = 10 * o.reps;
    QImage bitmap;
    // This untimed first call leaves the bitmap sized and allocated, so the timed calls measure
    // drawing into a bitmap kept from call to call.
    document.DrawToBitmap(bitmap);
    std::vector<double> shows;
    for (int i = 0; i < showReps; ++i)
        shows.push_back(TimeOnce([&] { document.DrawToBitmap(bitmap); }));
    // The reference copies w x h x 8 bytes, the page as 16-bit RGBA. A 1240 x 1754 page gives
    // 17,399,680 bytes, copied showReps times.
    const double copy =
        MemcpySeconds(std::size_t(size.width()) * std::size_t(size.height()) * 8, showReps);
    report.Add(RatioRow("show a " + pageSize + " page (DrawToBitmap)", Median(shows),
                        "memcpy of its 8-byte pixels", {copy}, 3.0, "<= 3"));

    // One stroke across the page; each repetition a little lower, so that no two burns are
    // of the same stroke.
    ReferenceCanvas canvas(size.width(), size.height());
    // The loop runs i = 0 to strokeReps inclusive, which is reps + 3 burns. The first is dropped
    // as a warm-up, so reps + 2 timings remain; --reps 3 gives six burns and five timings.
    const int strokeReps = o.reps + 2;
    std::vector<double> ours, theirs;
    int burned = 0;
    for (int i = 0; i <= strokeReps; ++i) {
        // Each stroke is 25 pixels lower than the last, starting at 15% of the height: 263.1,
        // 288.1, ... on a 1754-pixel page.
        const Polyline stroke = PageWideStroke(size.width(), size.height() * 0.15 + 25.0 * i);
        const double mine = TimeOnce(
            [&] { document.DrawStroke(Black, BrushWidth, int(stroke.size()), stroke.data()); });
        const double reference = canvas.Burn(Black, BrushWidth, stroke);
        // Every burn is checked, the warm-up included, so all strokeReps + 1 must be found on the
        // page.
        burned += StrokeOnPage(document, stroke);
        if (i > 0) { // the first burn of each is a warm-up
            ours.push_back(mine);
            theirs.push_back(reference);
        }
    }
    const std::string figure = "burn a 1000-point page-wide stroke, one page";
    report.Add(RatioRow(figure, Median(ours), "one MagickDrawImage", theirs, 0.25, "<= 0.25"));
    // rows.back() is the row just added by report.Add above.
    if (burned != strokeReps + 1) {
        report.rows.back().met = false;
        report.notes.push_back(figure + ": only " + std::to_string(burned) + " of " +
                               std::to_string(strokeReps + 1) + " strokes are on the page");
        report.failed = true;
    }
    // ManyPageFigures scales this one-page reference burn by its page count. When this group
    // throws, RunAll's referenceBurn stays 0.
    return Median(theirs);
}

// A stroke burned in a child process of its own, which is ended when it runs too long:
// the seconds, or nullopt after a failure (reported).
std::optional<double> ChildBurn(const Options& o, std::size_t shape, bool reference, Report& report,
                                const std::string& what) {
    // The result file is removed first, so a value left by an earlier child cannot be read as this
    // one's.
    const std::string result = Join(o.work, "stroke.txt");
    QFile::remove(Q(result));
    std::vector<std::string> args = {
        SelfPath(), "--child-stroke", std::to_string(shape), "--page", o.scan, "--result", result};
    if (o.smoke)
        args.push_back("--smoke");
    if (reference)
        args.push_back("--reference");
    // A timed-out child returns the timeout itself rather than nullopt. Callers treat a value at
    // or above strokeTimeout as given up, as ShownTime does.
    const ProcessResult r = RunProcess(args, "/dev/null", o.strokeTimeout);
    double seconds = 0;
    if (r.timedOut)
        return o.strokeTimeout;
    // The child writes one number; a normal exit with an unreadable file counts as a failure, like
    // a non-zero exit.
    if (r.exitCode == 0 && (std::ifstream(result) >> seconds))
        return seconds;
    report.notes.push_back(what + ": " + r.errorText);
    return std::nullopt;
}

// Seconds at or over the timeout are shown as "over <timeout> (given up)".
std::string ShownTime(const Options& o, double seconds) {
    return seconds >= o.strokeTimeout ? "over " + FormatSeconds(o.strokeTimeout) + " (given up)"
                                      : FormatSeconds(seconds);
}

// The long strokes, ours each; the reference burns the one that was slowest for us.
void WorstStrokeFigure(const Options& o, Report& report) {
    // For their names and number; each child makes the shapes for its page's size.
    const std::vector<Shape> shapes = ZigZagShapes(1240, 1754, o.smoke);
    Say("burning " + std::to_string(shapes.size()) + " long strokes (each given up after " +
        FormatSeconds(o.strokeTimeout) + ")");
    const std::string figure =
        "worst of " + std::to_string(shapes.size()) + " long strokes (<= 3000 points), one page";
    // Starts below any real time, so the first stroke's result always becomes the worst.
    double worst = -1;
    std::size_t worstShape = 0;
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        const std::optional<double> seconds =
            ChildBurn(o, k, false, report, "stroke " + shapes[k].name);
        // One failed stroke ends the figure with a FAILED row, before any reference burn.
        if (!seconds) {
            report.Fail(figure, "the burn of " + shapes[k].name + " failed");
            return;
        }
        report.notes.push_back("stroke " + shapes[k].name + ": " + ShownTime(o, *seconds));
        if (*seconds > worst) {
            worst = *seconds;
            worstShape = k;
        }
    }
    Say("burning the slowest of them with MagickDrawImage");
    const std::optional<double> reference =
        ChildBurn(o, worstShape, true, report, "MagickDrawImage of " + shapes[worstShape].name);
    // A given-up stroke is shown with ">". The verdict needs even the worst stroke within
    // SlowestStroke, so any timed-out stroke misses it.
    Row row{figure,
            (worst >= o.strokeTimeout ? ">" : "") + FormatSeconds(worst),
            "MagickDrawImage of that stroke",
            "n/a",
            {},
            "<= 1 s each",
            worst <= SlowestStroke};
    if (reference) {
        row.referenceValue = (*reference >= o.strokeTimeout ? ">" : "") + FormatSeconds(*reference);
        // A ratio is shown only when the reference finished. If ours was given up, it is a lower
        // bound: ours given up at 30 s against a 2 s reference shows at least 15.
        if (*reference < o.strokeTimeout) {
            row.ratio = worst / *reference;
            row.ratioAtLeast = worst >= o.strokeTimeout;
        }
    }
    report.Add(row);
}

// ---- many pages: the multi-page burn and saving -------------------------------------------

void ManyPageFigures(const Options& o, double referenceBurn, Report& report) {
    const std::string name = BaseName(o.many);
    Say("opening " + name);
    TMyMagic document;
    // Timed once and only noted; this file's figures are the burn and the save.
    const double open = TimeOnce([&] { document.AddFile(Q(o.many)); });
    const int count = document.GetPageCount();
    const QSize size = document.GetPageSize();
    report.notes.push_back("opened " + name + " (" + std::to_string(count) + " pages of " +
                           std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                           ") in " + FormatSeconds(open));

    Say("burning one stroke into each of " + std::to_string(count) + " pages");
    const Polyline stroke = PageWideStroke(size.width(), size.height() * 0.9);
    // One timing covers switching to each page and burning it, for the whole document.
    const double burn = TimeOnce([&] {
        for (int i = 0; i < count; ++i) {
            document.SetPageIndex(i);
            document.DrawStroke(Black, BrushWidth, int(stroke.size()), stroke.data());
        }
    });
    const std::string pages = std::to_string(count);
    const std::string figure = "burn the same stroke into " + pages + " pages";
    // The goal compares ours with count times the one-page reference. For 100 pages at 0.2 s that
    // is 20 s, and the 0.05 limit allows 1 s in all.
    report.Add(RatioRow(figure, burn, pages + " x the one-page MagickDrawImage",
                        {count * referenceBurn}, 0.05, "<= 0.05"));
    // The check runs after the timing, so reading pixels back does not count toward the burn.
    int burned = 0;
    for (int i = 0; i < count; ++i) {
        document.SetPageIndex(i);
        burned += StrokeOnPage(document, stroke);
    }
    if (burned != count) {
        report.rows.back().met = false;
        report.notes.push_back(figure + ": the stroke is on only " + std::to_string(burned) +
                               " of " + pages + " pages");
        report.failed = true;
    }

    Say("saving " + pages + " pages as PDF");
    const std::string folder = FreshFolder(o.work, "many");
    // Two saves when --reps is 3 or more, otherwise one. Both write the same file, so the size
    // read below is from the last save.
    const int saveReps = o.reps >= 3 ? 2 : 1;
    std::vector<double> saves;
    for (int i = 0; i < saveReps; ++i)
        saves.push_back(TimeOnce([&] { document.SaveToFile(Q(Join(folder, "ours.pdf"))); }));
    const double savedBytes = double(QFileInfo(Q(Join(folder, "ours.pdf"))).size());

    // What the check of the written file adds to the save: the save once more, timing the
    // check inside it (the difference of two saves is lost in their noise).
    Say("saving " + pages + " pages as PDF, timing the check of the file written");
    double checking = 0;
    // The save calls this hook with the bytes it wrote. The hook times VerifyBytes, adds the time
    // to checking and returns the verification unchanged, so the save gets the same result
    // VerifyBytes gives.
    document.SetOutputCheck([&](const QByteArray& bytes, const QString& name) {
        TVerification result;
        checking += TimeOnce([&] { result = VerifyBytes(bytes, name); });
        return result;
    });
    const double checkedSave = TimeOnce([&] { document.SaveToFile(Q(Join(folder, "ours.pdf"))); });
    // Clears the hook, so the timing lambda, which refers to local variables, is not called by any
    // later save.
    document.SetOutputCheck({});
    const double alone = TimeOnce([&] { VerifyFile(Q(Join(folder, "ours.pdf"))); });
    report.notes.push_back("the check of the file written took " + FormatSeconds(checking) + " of a " +
                           FormatSeconds(checkedSave) + " save of " + pages + " pages as PDF (" +
                           std::to_string(int(100 * checking / checkedSave + 0.5)) +
                           "%); the same check of the saved file read from disk: " + FormatSeconds(alone));

    Say("compressing the same pixels with zlib");
    double deflate = 0;
    double rawBytes = 0;
    double deflatedBytes = 0;
    QImage bitmap;
    // Each page's RGB is compressed on its own, and the times and sizes are summed; the reference
    // is that sum on one core.
    for (int i = 0; i < count; ++i) {
        document.SetPageIndex(i);
        const std::vector<std::uint8_t> rgb = PageRgb(document, bitmap);
        std::size_t compressed = 0;
        deflate += DeflateSeconds(rgb.data(), rgb.size(), compressed);
        rawBytes += double(rgb.size());
        deflatedBytes += double(compressed);
    }
    report.Add(RatioRow("save " + pages + " pages as PDF (SaveToFile)", Median(saves),
                        "zlib level 6 of their RGB, one core", {deflate}, 0.7, "<= 0.7"));
    report.notes.push_back("saved " + name + ": " + FormatBytes(savedBytes) + "; zlib made " +
                           FormatBytes(rawBytes) + " of RGB pixels into " +
                           FormatBytes(deflatedBytes));
}

// ---- memory a page holds ----------------------------------------------------------------

// What the page store holds for one opened page: the first page of the text PDF (grey) and the
// scan (colour), both A4 at 150 dpi, against the 8 bytes a pixel of a 16-bit RGBA image.
void PageMemoryFigures(const Options& o, Report& report) {
    struct Case {
        std::string file;
        std::string kind;
        double goal;
    };
    // The goals are in bytes: 2.2 MB for the grey text page and 7 MB for the colour scan.
    for (const Case& c : {Case{o.text, "grey", 2.2e6}, Case{o.scan, "colour", 7e6}}) {
        Say("holding a page of " + BaseName(c.file));
        TMyMagic document;
        // The page store's use before and after opening. Their difference, raw plus packed plus
        // filed bytes, is taken as what this document's pages hold.
        const inkveil::TPageStoreUse before = inkveil::PageStoreUse();
        document.AddFile(Q(c.file));
        const inkveil::TPageStoreUse after = inkveil::PageStoreUse();
        const double held = double(after.rawBytes + after.packedBytes + after.filedBytes) -
                            double(before.rawBytes + before.packedBytes + before.filedBytes);
        // std::max guards against a document with no pages, dividing by 1 instead of 0.
        const double perPage = held / std::max(document.GetPageCount(), 1);
        const QSize size = document.GetPageSize(0);
        // For a 1240 x 1754 page this is 17,399,680 bytes, the denominator of the row's ratio.
        const double wide = double(size.width()) * size.height() * 8.0;
        char goal[32];
        std::snprintf(goal, sizeof goal, "<= %.1f MB", c.goal / 1e6);
        // A grey page must be held with one channel and a colour one with three; a wrong count
        // fails the row even within the byte goal.
        const bool kindRight = document.GetPageChannels(0) == (c.kind == "grey" ? 1 : 3);
        report.Add({"a " + c.kind + " A4 page held (" + BaseName(c.file) + ")", FormatBytes(perPage),
                    "w x h x 8 bytes (16-bit RGBA)", FormatBytes(wide), perPage / wide, goal,
                    perPage <= c.goal && kindRight});
        if (!kindRight)
            report.notes.push_back(BaseName(c.file) + ": its first page is not held " + c.kind);
    }
}

// ---- peak memory -------------------------------------------------------------------------

void MemoryFigure(const Options& o, Report& report) {
    const std::string name = BaseName(o.huge);
    Say("loading " + name + " in a process of its own for its peak memory");
    const std::string result = Join(o.work, "memory.txt");
    QFile::remove(Q(result));
    // The load runs in a child of its own, so the peak resident memory that RunProcess reports
    // covers only this document, not the figures measured before it.
    const ProcessResult r = RunProcess({SelfPath(), "--child-load", o.huge, "--result", result});
    int pages = 0, width = 0, height = 0;
    double seconds = 0, held = 0;
    // The child writes pages, width, height, seconds and held bytes, in that order; a non-zero
    // exit or a short file fails the figure.
    if (r.exitCode != 0 ||
        !(std::ifstream(result) >> pages >> width >> height >> seconds >> held)) {
        report.Fail("peak memory, " + name, r.errorText);
        return;
    }
    // RunProcess reports the peak in KiB; this converts it to bytes.
    const double peak = double(r.maxRssKiB) * 1024.0;
    const int expected = o.hugePages > 0 ? o.hugePages : pages;
    // The pages as the page store holds them, and as 16-bit RGBA images would be.
    const double wide = double(expected) * width * height * 8.0;
    Row row{"peak memory, " + name + " (" + std::to_string(pages) + " pages)",
            FormatBytes(peak),
            std::to_string(expected) + " x w x h x 8 bytes",
            FormatBytes(wide),
            peak / wide,
            "<= held + 300 MB, all " + std::to_string(expected) + " pages",
            peak <= held + MemoryAllowance && pages == expected};
    report.Add(row);
    report.notes.push_back(
        "loaded " + name + " in " + FormatSeconds(seconds) + ": " + std::to_string(pages) +
        " pages of " + std::to_string(width) + " x " + std::to_string(height) + ", held in " +
        FormatBytes(held) + " by the page store (" + FormatBytes(wide) +
        " as 16-bit RGBA images), peak resident memory " + FormatBytes(peak) +
        (pages == expected ? "" : "; " + std::to_string(expected) + " expected"));
}

// ---- child processes -------------------------------------------------------------------------

void WriteResult(const std::string& file, const std::string& text) {
    // A failed write or flush throws, so the child exits with 1 and the parent reports it instead
    // of reading a partial number.
    std::ofstream out(file);
    out << text << '\n';
    if (!out.flush())
        throw std::runtime_error("cannot write " + file);
}

int ChildLoad(const Options& o) {
    // A child process has its own image-library session, started before its document and ended
    // after it.
    MagickSession session;
    TMyMagic document;
    const double seconds = TimeOnce([&] { document.AddFile(Q(o.childLoad)); });
    const QSize size = document.GetPageSize();
    std::ostringstream text;
    const inkveil::TPageStoreUse use = inkveil::PageStoreUse();
    text << document.GetPageCount() << ' ' << size.width() << ' ' << size.height() << ' '
         << seconds << ' ' << double(use.rawBytes + use.packedBytes + use.filedBytes);
    WriteResult(o.result, text.str());
    return 0;
}

int ChildStroke(const Options& o) {
    MagickSession session;
    TMyMagic document;
    document.AddFile(Q(o.page));
    const QSize size = document.GetPageSize();
    // The shapes are built for this page's size, so the parent's index picks the same shape laid
    // over the real page.
    const std::vector<Shape> shapes = ZigZagShapes(size.width(), size.height(), o.smoke);
    // An index past the list is thrown as a UsageError, but here main's second handler catches it
    // and returns 1.
    if (o.childStroke >= int(shapes.size()))
        throw UsageError("no stroke shape " + std::to_string(o.childStroke));
    const Polyline& points = shapes[std::size_t(o.childStroke)].points;
    double seconds = 0;
    // --reference burns on the image library's canvas; otherwise our DrawStroke is timed. Either
    // way the seconds are written for ChildBurn to read.
    if (o.reference) {
        ReferenceCanvas canvas(size.width(), size.height());
        seconds = canvas.Burn(Black, BrushWidth, points);
    } else {
        seconds = TimeOnce(
            [&] { document.DrawStroke(Black, BrushWidth, int(points.size()), points.data()); });
    }
    WriteResult(o.result, std::to_string(seconds));
    return 0;
}

// Runs one group of figures; a failure of ours is reported and the run goes on.
template <class Work> void Measure(Report& report, const std::string& what, Work&& work) {
    try {
        work();
    } catch (const std::exception& error) {
        report.Fail(what, error.what());
    }
}

int RunAll(const Options& o) {
    if (!QDir().mkpath(Q(o.work)))
        throw std::runtime_error("cannot make the folder " + o.work);
    std::printf("Inkveil benchmark%s: %u cores, load %s\n", o.smoke ? " (smoke run)" : "",
                std::max(1u, unsigned(sysconf(_SC_NPROCESSORS_ONLN))), LoadAverage().c_str());
    std::string opened;
    for (const std::string& pdf : o.open)
        opened += (opened.empty() ? "" : ", ") + BaseName(pdf);
    std::printf("opened: %s\n", opened.c_str());
    std::printf("made: %s, %s, %s, %s; median of %d repetition%s where repeated\n\n",
                BaseName(o.text).c_str(), BaseName(o.scan).c_str(), BaseName(o.many).c_str(),
                BaseName(o.huge).c_str(), o.reps, o.reps == 1 ? "" : "s");
    std::fflush(stdout);

    Report report;
    report.notes = o.notes;
    {
        // One session covers every in-process figure and ends before MemoryFigure, whose child
        // opens its own. StrokeFigures must run before ManyPageFigures, which uses its reference
        // burn.
        MagickSession session;
        for (const std::string& pdf : o.open)
            Measure(report, "open " + BaseName(pdf), [&] { OpenFigures(o, pdf, report); });
        Measure(report, "size of " + BaseName(o.text) + " saved as PDF",
                [&] { SizeFigure(o, report); });
        Measure(report, "memory a page holds", [&] { PageMemoryFigures(o, report); });
        // Stays 0 when StrokeFigures throws before returning.
        double referenceBurn = 0;
        Measure(report, "strokes on " + BaseName(o.scan),
                [&] { referenceBurn = StrokeFigures(o, report); });
        Measure(report, "worst-case strokes", [&] { WorstStrokeFigure(o, report); });
        Measure(report, BaseName(o.many), [&] { ManyPageFigures(o, referenceBurn, report); });
    }
    Measure(report, "peak memory, " + BaseName(o.huge), [&] { MemoryFigure(o, report); });

    // The table comes first, then the notes in the order added, then the load at the end. Exit is
    // 1 only when one of ours failed, not for a missed goal.
    PrintTable(report.rows);
    std::puts("");
    for (const std::string& note : report.notes)
        std::printf("- %s\n", note.c_str());
    std::printf("\nload at the end: %s\n", LoadAverage().c_str());
    return report.failed ? 1 : 0;
}

} // namespace

// Parse errors print the usage text and return 2. A child run is handed to its own function before
// RunAll, and any other exception returns 1.
int main(int argc, char* argv[]) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "inkveil_bench: %s\n\n%s", error.what(), UsageText);
        return 2;
    }
    try {
        if (!options.childLoad.empty())
            return ChildLoad(options);
        if (options.childStroke >= 0)
            return ChildStroke(options);
        return RunAll(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "inkveil_bench: %s\n", error.what());
        return 1;
    }
}
