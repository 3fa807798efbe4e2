// inkveil_save_bench: what a save costs in memory and time. Builds a document of A4 pages at
// 150 dpi (1240 x 1754) with text-like content (lines of antialiased marks, a table, now and
// then a coloured stamp), saves it in each format asked for, and prints for each the time,
// the file's size and how far the process's peak resident memory (VmHWM) rose above what it
// held before the save; beside it the peak of its anonymous memory (RssAnon, sampled every
// few milliseconds), which leaves out pages of files the save maps. Prints figures only; it
// fails only when a save fails.

#include "magic.h"
#include "parallel.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PageWidth = 1240;
constexpr int PageHeight = 1754;
constexpr double Dpi = 150.0;

const char* const UsageText =
    R"(Usage: inkveil_save_bench [--pages N] [--work DIR] [FORMAT...]

  FORMAT      pdf, tif, png (numbered files); default: pdf tif, each measured after the other
              in this one process (bench/save/run gives each a process of its own)
  --pages N   pages of the document (default 100)
  --work DIR  where the pages and the saved files go (default: a folder under /tmp, removed)
)";

// A field of /proc/self/status in KiB; -1 when it is missing.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ':';
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    }
    return -1;
}

// Sets VmHWM back to the present resident size, so that it shows the peak of what follows.
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

std::string Megabytes(double kib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", kib * 1024.0 / 1e6);
    return text;
}

// One page of text-like content: a heading, lines of words made of antialiased strokes, on
// some pages a ruled table, on every tenth a coloured stamp. Different on every page.
QImage MakePage(int number) {
    QImage page(PageWidth, PageHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(int(Dpi / 0.0254 + 0.5));
    page.setDotsPerMeterY(int(Dpi / 0.0254 + 0.5));
    std::mt19937 random(unsigned(number) * 7919u + 17u);
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    const int margin = 140;
    int y = 170;
    const auto line = [&](int height, double penWidth, int indent) {
        painter.setPen(QPen(QColor(20, 20, 20), penWidth, Qt::SolidLine, Qt::RoundCap));
        int x = margin + indent;
        while (x < PageWidth - margin - 60) {
            const int letters = between(2, 9);
            for (int k = 0; k < letters; ++k) {
                const int w = between(height / 2, height * 3 / 4);
                // A letter: a stem or a bowl, now and then an ascender or a descender.
                switch (between(0, 3)) {
                case 0:
                    painter.drawLine(QPointF(x + 1, y), QPointF(x + 1, y - height));
                    break;
                case 1:
                    painter.drawEllipse(QRectF(x, y - height * 0.6, w - 2, height * 0.6));
                    break;
                case 2:
                    painter.drawLine(QPointF(x, y - height * 0.6), QPointF(x + w - 2, y));
                    painter.drawLine(QPointF(x + w - 2, y - height * 0.6), QPointF(x, y));
                    break;
                default:
                    painter.drawArc(QRectF(x, y - height * 0.6, w - 2, height * 0.6 + 6), 0,
                                    180 * 16);
                    painter.drawLine(QPointF(x + w - 2, y - height * 0.3),
                                     QPointF(x + w - 2, y + height * 0.35));
                    break;
                }
                x += w + 1;
            }
            x += between(9, 14);
        }
        y += int(height * 1.9);
    };
    line(26, 3.2, 0);
    y += 20;
    while (y < PageHeight - 180) {
        if (number % 3 == 1 && y > 900 && y < 940) {
            // A ruled table of four columns.
            painter.setPen(QPen(Qt::black, 1.5));
            const int rows = 8, rowHeight = 36;
            for (int r = 0; r <= rows; ++r)
                painter.drawLine(margin, y + r * rowHeight, PageWidth - margin, y + r * rowHeight);
            for (int c = 0; c <= 4; ++c) {
                const int x = margin + c * (PageWidth - 2 * margin) / 4;
                painter.drawLine(x, y, x, y + rows * rowHeight);
            }
            y += rows * rowHeight + 40;
            continue;
        }
        line(16, 1.6, between(0, 10) == 0 ? 40 : 0);
        if (between(0, 9) == 0)
            y += 24; // a paragraph's end
    }
    if (number % 10 == 9) {
        painter.setPen(QPen(QColor(30, 60, 170), 6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(PageWidth - 330, PageHeight - 330), 120, 120);
        painter.setPen(QPen(QColor(200, 30, 40), 4));
        painter.drawLine(PageWidth - 430, PageHeight - 330, PageWidth - 230, PageHeight - 330);
    }
    painter.end();
    return page;
}

struct TFigures {
    double seconds = 0;
    double bytes = 0;
    long peakGrowthKiB = 0;
    long anonGrowthKiB = 0;
};

// Saves the document and measures it.
TFigures MeasureSave(inkveil::TMyMagic& document, const QString& target) {
    if (!ResetPeak())
        throw std::runtime_error("cannot reset the peak resident size (/proc/self/clear_refs)");
    const long before = StatusKiB("VmRSS");
    const long anonBefore = StatusKiB("RssAnon");
    std::atomic<bool> done{false};
    std::atomic<long> anonPeak{anonBefore};
    std::thread sampler([&] {
        while (!done) {
            const long anon = StatusKiB("RssAnon");
            if (anon > anonPeak)
                anonPeak = anon;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    const Clock::time_point start = Clock::now();
    QString written;
    try {
        written = document.SaveToFile(target);
    } catch (...) {
        done = true;
        sampler.join();
        throw;
    }
    TFigures figures;
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    sampler.join();
    figures.peakGrowthKiB = StatusKiB("VmHWM") - before;
    figures.anonGrowthKiB = anonPeak - anonBefore;
    const QFileInfo info(written);
    for (const QFileInfo& file :
         QDir(info.absolutePath())
             .entryInfoList({info.completeBaseName().section(u'-', 0, 0) + u'*'}, QDir::Files))
        figures.bytes += double(file.size());
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    int pages = 100;
    QString work;
    std::vector<std::string> formats;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pages" && i + 1 < argc) {
            pages = std::atoi(argv[++i]);
        } else if (arg == "--work" && i + 1 < argc) {
            work = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "pdf" || arg == "tif" || arg == "png") {
            formats.push_back(arg);
        } else {
            std::fputs(UsageText, stderr);
            return 2;
        }
    }
    if (pages < 1) {
        std::fputs(UsageText, stderr);
        return 2;
    }
    if (formats.empty())
        formats = {"pdf", "tif"};
    const bool ownWork = work.isEmpty();
    if (ownWork)
        work = QDir::temp().filePath(QStringLiteral("inkveil-save-bench-%1").arg(::getpid()));
    QDir().mkpath(work + "/pages");

    int status = 0;
    try {
        inkveil::TMagickSession session;
        inkveil::TMyMagic document;
        const Clock::time_point made = Clock::now();
        for (int i = 0; i < pages; ++i) {
            const QString file =
                QStringLiteral("%1/pages/page-%2.png").arg(work).arg(i, 4, 10, QChar(u'0'));
            if (!QFileInfo::exists(file) && !MakePage(i).save(file))
                throw std::runtime_error("cannot write " + file.toStdString());
            document.AddFile(file);
        }
        std::printf("document: %d pages of %d x %d (A4 at 150 dpi), %.1f MB of page pixels, "
                    "made in %.1f s; %d threads\n",
                    pages, PageWidth, PageHeight, double(pages) * PageWidth * PageHeight * 8 / 1e6,
                    std::chrono::duration<double>(Clock::now() - made).count(),
                    inkveil::CoreCount());
        std::printf("%-6s %9s %11s %22s %26s\n", "format", "time", "file size",
                    "peak RSS growth (VmHWM)", "peak anonymous growth");
        for (const std::string& format : formats) {
            const QString target =
                QStringLiteral("%1/saved.%2").arg(work, QString::fromStdString(format));
            const TFigures f = MeasureSave(document, target);
            std::printf("%-6s %7.2f s %11s %22s %26s\n", format.c_str(), f.seconds,
                        Megabytes(f.bytes / 1024.0).c_str(),
                        Megabytes(double(f.peakGrowthKiB)).c_str(),
                        Megabytes(double(f.anonGrowthKiB)).c_str());
            std::fflush(stdout);
            for (const QString& saved : QDir(work).entryList({"saved*"}, QDir::Files))
                QFile::remove(work + u'/' + saved);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "inkveil_save_bench: %s\n", e.what());
        status = 1;
    }
    if (ownWork)
        QDir(work).removeRecursively();
    return status;
}
