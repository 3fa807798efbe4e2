// inkveil_flate_bench: how small and how fast the page images of a pixel-only PDF come out
// with zlib at levels 1..9 and libdeflate at levels 1..12, against today's output (libdeflate
// at the writer's level 7, PNG-predicted rows) and against the save goal's reference (zlib
// level 6 of the page's raw RGB pixels). Pages are rendered as the program renders them;
// every timing is one thread, the median of several repetitions taken page by page.

#include "magic.h"
#include "pdfwriter.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// The level of libdeflate the PDF writer packs pages with.
constexpr int WriterLevel = 7;

// The row filtering is the PDF writer's own (FilterRows); every page is checked against the
// writer's DeflateRows, so what is measured is what the program writes.

// ---------------------------------------------------------------------------------------

// Wall-clock seconds (steady_clock) and the calling thread's CPU seconds of one piece of
// work: on a machine busy with other work the CPU time shows what the wall clock hides.
struct Lap {
    double wall = 0;
    double cpu = 0;
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <class Work> Lap Time(Work&& work) {
    const double cpu = ThreadCpuSeconds();
    const Clock::time_point start = Clock::now();
    work();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {wall, ThreadCpuSeconds() - cpu};
}

// Medians of wall and CPU seconds, each taken on its own.
struct Laps {
    std::vector<double> wall, cpu;
    void Add(Lap lap) {
        wall.push_back(lap.wall);
        cpu.push_back(lap.cpu);
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

struct LibdeflateFree {
    void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

// One way of compressing: zlib's compress2 or libdeflate's zlib format, at one level.
struct Encoder {
    Encoder(std::string name, int level, bool raw = false)
        : name(std::move(name)), level(level), raw(raw) {}

    std::string name;
    int level = 0;
    bool raw = false; // the goal's reference: raw RGB pixels rather than the filtered rows
    std::unique_ptr<libdeflate_compressor, LibdeflateFree> deflate; // null for zlib

    // Compresses into out (sized to the bound first) and returns the compressed size.
    std::size_t Compress(const Bytes& in, Bytes& out) const {
        if (deflate) {
            out.resize(libdeflate_zlib_compress_bound(deflate.get(), in.size()));
            const std::size_t size = libdeflate_zlib_compress(deflate.get(), in.data(), in.size(),
                                                              out.data(), out.size());
            if (size == 0)
                throw std::runtime_error(name + " " + std::to_string(level) + " failed");
            return size;
        }
        uLongf size = compressBound(uLong(in.size()));
        out.resize(size);
        if (compress2(out.data(), &size, in.data(), uLong(in.size()), level) != Z_OK)
            throw std::runtime_error(name + " " + std::to_string(level) + " failed");
        return size;
    }

    // Totals over all pages: bytes, and the per-page medians of seconds summed.
    double bytes = 0;
    double seconds = 0;
    double cpuSeconds = 0;
};

// Unpacks the zlib stream with zlib and checks it gives back exactly the input.
void CheckRoundTrip(const Encoder& encoder, const Bytes& input, const std::uint8_t* packed,
                    std::size_t packedSize, const std::string& where) {
    Bytes back(input.size() + 1);
    uLongf size = uLongf(back.size());
    const int status = uncompress(back.data(), &size, packed, uLong(packedSize));
    if (status != Z_OK || size != input.size() || std::memcmp(back.data(), input.data(), size) != 0)
        throw std::runtime_error(where + ": " + encoder.name + " " + std::to_string(encoder.level) +
                                 " does not unpack to its input (zlib status " +
                                 std::to_string(status) + ")");
}

struct Options {
    int reps = 3;
    bool viaDocument = false;
    std::vector<std::string> files;
};

const char* const UsageText =
    "Usage: inkveil_flate_bench [--reps N] [--via-document] file.pdf...\n"
    "  file.pdf        every page of it is measured, rendered by Ghostscript with the\n"
    "                  program's own arguments (150 dpi, anti-aliased, on white)\n"
    "  --reps N        repetitions of each timing, the median taken (default 3, at least 3)\n"
    "  --via-document  read each file with the program's page document instead (all its\n"
    "                  pages held at once; any file the program opens)\n";

Options ParseOptions(int argc, char* argv[]) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--reps" && i + 1 < argc) {
            o.reps = std::atoi(argv[++i]);
        } else if (arg == "--via-document") {
            o.viaDocument = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(UsageText, stdout);
            std::exit(0);
        } else if (!arg.empty() && arg[0] == '-') {
            throw std::invalid_argument("unknown option " + arg);
        } else {
            o.files.push_back(arg);
        }
    }
    if (o.files.empty())
        throw std::invalid_argument("no input files");
    if (o.reps < 3)
        throw std::invalid_argument("--reps must be at least 3");
    return o;
}

struct Totals {
    int pages = 0;
    int greyPages = 0;
    double rawBytes = 0;      // RGB pixels
    double filteredBytes = 0; // the rows as they go into Flate
    // Grey test, grey collapse and filtering: per-page medians summed.
    double prepSeconds = 0;
    double prepCpuSeconds = 0;
};

// Measures one page: its 8-bit RGB rows (width * 3 bytes each, no padding).
void MeasurePage(const Bytes& rgb, int width, int height, std::vector<Encoder>& encoders, int reps,
                 Totals& totals, const std::string& where) {
    const std::size_t count = std::size_t(width) * std::size_t(height);

    // What the writer does between the page's pixels and Flate (pageoutput.cpp).
    Bytes pixels;
    int components = 3;
    Bytes filtered;
    Laps prep;
    for (int r = 0; r < reps; ++r) {
        pixels = rgb; // the writer works on its own copy in place: the copy is not timed
        prep.Add(Time([&] {
            components = 3;
            if (inkveil::IsGreyRgb(pixels.data(), count)) {
                for (std::size_t k = 0; k < count; ++k)
                    pixels[k] = pixels[k * 3];
                pixels.resize(count);
                components = 1;
            }
            filtered = inkveil::FilterRows(pixels.data(), width, height, components);
        }));
    }

    // The writer's own output unpacks to the rows measured.
    const std::string written = inkveil::DeflateRows(pixels.data(), width, height, components);
    CheckRoundTrip(Encoder("writer's DeflateRows", 6), filtered,
                   reinterpret_cast<const std::uint8_t*>(written.data()), written.size(), where);

    // Repetitions outside, encoders inside: a burst of other work on the machine falls on
    // all encoders alike rather than on one.
    std::vector<Laps> times(encoders.size());
    Bytes out;
    for (int r = 0; r < reps; ++r) {
        for (std::size_t e = 0; e < encoders.size(); ++e) {
            Encoder& encoder = encoders[e];
            const Bytes& input = encoder.raw ? rgb : filtered;
            std::size_t size = 0;
            times[e].Add(Time([&] { size = encoder.Compress(input, out); }));
            if (r == 0) {
                CheckRoundTrip(encoder, input, out.data(), size, where);
                encoder.bytes += double(size);
                if (encoder.deflate && !encoder.raw && encoder.level == WriterLevel &&
                    size != written.size())
                    throw std::runtime_error(where + ": libdeflate " +
                                             std::to_string(WriterLevel) + " gives " +
                                             std::to_string(size) +
                                             " bytes, the writer " +
                                             std::to_string(written.size()));
            }
        }
    }
    for (std::size_t e = 0; e < encoders.size(); ++e) {
        encoders[e].seconds += Median(times[e].wall);
        encoders[e].cpuSeconds += Median(times[e].cpu);
    }

    ++totals.pages;
    totals.greyPages += components == 1;
    totals.rawBytes += double(rgb.size());
    totals.filteredBytes += double(filtered.size());
    totals.prepSeconds += Median(prep.wall);
    totals.prepCpuSeconds += Median(prep.cpu);
}

void PrintTable(const std::vector<Encoder>& encoders, const Totals& totals) {
    const Encoder* today = nullptr;
    const Encoder* goal = nullptr;
    for (const Encoder& e : encoders) {
        if (!e.deflate && e.raw && e.level == 6)
            goal = &e;
        else if (e.deflate && !e.raw && e.level == WriterLevel)
            today = &e;
    }
    std::printf("\n%d pages (%d stored grey, %d RGB); raw RGB %.1f MB, filtered rows %.1f MB\n",
                totals.pages, totals.greyPages, totals.pages - totals.greyPages,
                totals.rawBytes / 1e6, totals.filteredBytes / 1e6);
    std::printf("grey test + filtering (the writer's work before Flate): %.3f s (CPU %.3f s)\n",
                totals.prepSeconds, totals.prepCpuSeconds);
    std::printf("goal reference, zlib 6 of raw RGB: %.0f bytes, %.3f s (CPU %.3f s)\n\n",
                goal->bytes, goal->seconds, goal->cpuSeconds);
    std::printf("%-10s %5s %11s %7s %8s %7s %8s %8s | %7s %8s\n", "", "", "", "bytes/", "Flate",
                "Flate/", "Flate/", "+filter/", "CPU", "CPU+filt");
    std::printf("%-10s %5s %11s %7s %8s %7s %8s %8s | %7s %8s\n", "encoder", "level", "bytes",
                "today", "s", "today", "raw z6", "raw z6", "/today", "/raw z6");
    for (const Encoder& e : encoders) {
        if (e.raw)
            continue;
        std::printf("%-10s %5d %11.0f %7.4f %8.3f %7.3f %8.3f %8.3f | %7.3f %8.3f%s\n",
                    e.name.c_str(), e.level, e.bytes, e.bytes / today->bytes, e.seconds,
                    e.seconds / today->seconds, e.seconds / goal->seconds,
                    (totals.prepSeconds + e.seconds) / goal->seconds,
                    e.cpuSeconds / today->cpuSeconds,
                    (totals.prepCpuSeconds + e.cpuSeconds) / goal->cpuSeconds,
                    &e == today ? "  <- today" : "");
    }
    std::printf(
        "\ntoday: libdeflate 7 of the filtered rows, as the writer stores pages. raw z6: zlib 6 of\n"
        "the raw RGB pixels, the save goal's reference. Seconds: one thread, steady_clock,\n"
        "the median of the repetitions for each page, summed over the pages; the CPU\n"
        "columns take the thread's CPU time the same way. +filter: the grey test and row\n"
        "filtering added to the Flate time, which is what the writer spends per page.\n");
}

using PageSink = std::function<void(const Bytes& rgb, int width, int height)>;

// Reads a number of a binary PPM header: whitespace and # comments before it, one
// whitespace character after it.
long PpmNumber(std::FILE* in) {
    int c = std::getc(in);
    while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '#') {
        if (c == '#') {
            while (c != EOF && c != '\n')
                c = std::getc(in);
        }
        c = std::getc(in);
    }
    if (c < '0' || c > '9')
        throw std::runtime_error("Ghostscript produced unreadable page data");
    long value = 0;
    for (; c >= '0' && c <= '9'; c = std::getc(in)) {
        value = value * 10 + (c - '0');
        if (value > 100000000)
            throw std::runtime_error("Ghostscript produced unreadable page data");
    }
    return value;
}

// The pages as the program's reader gets them (ghostscript.cpp): Ghostscript with the same
// arguments, 150 dpi, anti-aliased, onto white, 8-bit RGB on a pipe, one page at a time.
int RenderWithGhostscript(const std::string& file, const PageSink& sink) {
    std::vector<std::string> args = {"gs",
                                     "-q",
                                     "-dQUIET",
                                     "-dSAFER",
                                     "-dBATCH",
                                     "-dNOPAUSE",
                                     "-dNOPROMPT",
                                     "-dMaxBitmap=500000000",
                                     "-dAlignToPixels=0",
                                     "-dGridFitTT=2",
                                     "-sDEVICE=ppmraw",
                                     "-dTextAlphaBits=4",
                                     "-dGraphicsAlphaBits=4",
                                     "-r150x150",
                                     "-sstdout=%stderr",
                                     "-sOutputFile=-",
                                     "-f",
                                     file};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "gs", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot run gs: " + std::string(std::strerror(spawned)));
    }
    std::FILE* in = ::fdopen(pipeFds[0], "rb");
    int pages = 0;
    std::string failure;
    try {
        Bytes rgb;
        for (int c = std::getc(in); c != EOF; c = std::getc(in)) {
            if (c != 'P' || std::getc(in) != '6')
                throw std::runtime_error("Ghostscript produced unreadable page data");
            const long width = PpmNumber(in);
            const long height = PpmNumber(in);
            if (PpmNumber(in) != 255)
                throw std::runtime_error("Ghostscript produced pixels of other than 8 bits");
            rgb.resize(std::size_t(width) * std::size_t(height) * 3);
            if (std::fread(rgb.data(), 1, rgb.size(), in) != rgb.size())
                throw std::runtime_error("Ghostscript stopped in the middle of a page");
            sink(rgb, int(width), int(height));
            ++pages;
        }
    } catch (const std::exception& error) {
        failure = error.what();
        ::kill(child, SIGTERM);
    }
    std::fclose(in);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!failure.empty())
        throw std::runtime_error(file + ": " + failure);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(file + ": Ghostscript failed");
    return pages;
}

// The pages through the program's page document: read as the program reads a file, then
// each page's pixels as GetPixels gives them.
int RenderWithDocument(const std::string& file, const PageSink& sink) {
    inkveil::TMyMagic document;
    document.AddFile(QFile::decodeName(file.c_str()));
    Bytes rgb;
    for (int p = 0; p < document.GetPageCount(); ++p) {
        document.SetPageIndex(p);
        const QSize size = document.GetPageSize();
        const QImage image = document.GetPixels(QRect(QPoint(0, 0), size));
        if (image.isNull() || image.format() != QImage::Format_RGB888)
            throw std::runtime_error(file + ": page " + std::to_string(p + 1) +
                                     " gives no 8-bit RGB pixels");
        const std::size_t rowBytes = std::size_t(size.width()) * 3;
        rgb.resize(rowBytes * std::size_t(size.height()));
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(rgb.data() + rowBytes * std::size_t(y), image.constScanLine(y), rowBytes);
        sink(rgb, size.width(), size.height());
    }
    return document.GetPageCount();
}

int Run(const Options& o) {
    std::vector<Encoder> encoders;
    for (int level = 1; level <= 9; ++level)
        encoders.emplace_back("zlib", level);
    for (int level = 1; level <= 12; ++level) {
        Encoder e("libdeflate", level);
        e.deflate.reset(libdeflate_alloc_compressor(level));
        if (!e.deflate)
            throw std::runtime_error("libdeflate has no level " + std::to_string(level));
        encoders.push_back(std::move(e));
    }
    encoders.emplace_back("zlib raw", 6, true);

    Totals totals;
    std::optional<inkveil::TMagickSession> session;
    if (o.viaDocument)
        session.emplace();
    for (const std::string& file : o.files) {
        // All pages first: no renderer runs beside the timings.
        struct Page {
            Bytes rgb;
            int width, height;
        };
        std::vector<Page> rendered;
        const PageSink keep = [&](const Bytes& rgb, int width, int height) {
            rendered.push_back({rgb, width, height});
        };
        const int pages =
            o.viaDocument ? RenderWithDocument(file, keep) : RenderWithGhostscript(file, keep);
        const int greyBefore = totals.greyPages;
        for (std::size_t p = 0; p < rendered.size(); ++p) {
            MeasurePage(rendered[p].rgb, rendered[p].width, rendered[p].height, encoders, o.reps,
                        totals, file + " page " + std::to_string(p + 1));
            rendered[p].rgb = Bytes();
        }
        const int grey = totals.greyPages - greyBefore;
        std::printf("%s: %d pages, %d grey, %d RGB\n", file.c_str(), pages, grey, pages - grey);
        std::fflush(stdout);
    }
    PrintTable(encoders, totals);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "inkveil_flate_bench: %s\n\n%s", error.what(), UsageText);
        return 2;
    }
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "inkveil_flate_bench: %s\n", error.what());
        return 1;
    }
}
