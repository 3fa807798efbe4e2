/*
 * Rasterises a range of PDF pages by running Ghostscript as a child process that writes raw PPM to
 * its standard output, and hands each decoded page to a sink on the calling thread.
 * RasterisePdfPages builds the argument vector, opens two close-on-exec pipes, spawns with
 * standard input on /dev/null and the pipes as output and error, then closes its own write ends.
 * Error output is drained by a separate thread while PpmReader decodes pages, polling so the stop
 * request is seen while Ghostscript works. Any exception from reading or the sink sends SIGTERM,
 * after which the child is reaped, the thread joined and the exception rethrown; a nonzero exit
 * otherwise raises with Ghostscript's messages. The program name is shared behind a mutex.
 */
#include "ghostscript.h"

#include "errors.h"
#include "progress.h"

#include <QFile>
#include <QMutex>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawnp so Ghostscript gets this program's own environment.
extern char** environ;

namespace inkveil {

namespace {

// Guards ghostscriptProgram, which one thread may set while another reads it.
QMutex programLock;
QString ghostscriptProgram = QStringLiteral("gs");

// A pipe end that closes itself.
class Fd {
public:
    // Owns one descriptor, -1 for none; reset closes the held one before taking another, and
    // copying is deleted so each is closed once.
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Buffered reading of the raw PPM stream that Ghostscript writes page after page.
class PpmReader {
public:
    // Keeps stop by reference, so the function passed must outlive the reader.
    PpmReader(int fd, long maxWidth, long maxHeight, const std::function<bool()>& stop)
        : fd_(fd), maxWidth_(maxWidth), maxHeight_(maxHeight), stop_(stop) {}

    // Reads the next page; false at a clean end of the stream.
    bool Next(RgbPage& page) {
        // A clean end is only an end before a header's first byte; an end inside a header reaches
        // Number and raises.
        int c = Get();
        if (c < 0)
            return false;
        if (c != 'P' || Get() != '6')
            RaiseError("Ghostscript produced unreadable page data");
        const long width = Number();
        const long height = Number();
        const long maxval = Number();
        if (width <= 0 || height <= 0 || maxval != 255)
            RaiseError("Ghostscript produced unreadable page data");
        // Refused before its pixels are read: a page can be far larger than memory.
        if (width > maxWidth_ || height > maxHeight_)
            RaiseError("a page of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels is larger than the " + std::to_string(maxWidth_) + " x " +
                       std::to_string(maxHeight_) + " pixels a page may have");
        // Exactly one whitespace character separates the header from the pixels.
        page.width = int(width);
        page.height = int(height);
        // An A4 page at 300 dpi, 2480 x 3508, needs 26,099,520 bytes; page is reused from page to
        // page, so its buffer is.
        page.pixels.resize(std::size_t(width) * std::size_t(height) * 3);
        if (!ReadExact(page.pixels.data(), page.pixels.size()))
            RaiseError("Ghostscript stopped in the middle of a page");
        return true;
    }

private:
    int Get() {
        if (pos_ == len_ && !Fill())
            return -1;
        return buffer_[pos_++];
    }

    // Skips whitespace and # comments to their line's end before the digits. The 100000000 cap
    // stops value from overflowing long.
    long Number() {
        int c = Get();
        while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '#') {
            if (c == '#') {
                while (c >= 0 && c != '\n')
                    c = Get();
            }
            c = Get();
        }
        long value = 0;
        if (c < '0' || c > '9')
            RaiseError("Ghostscript produced unreadable page data");
        while (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > 100000000)
                RaiseError("Ghostscript produced unreadable page data");
            c = Get();
        }
        // After maxval this consumed character is the single separator, so the pixels start at the
        // next byte.
        return value; // c, the single separator, is consumed
    }

    // Drains what is buffered first, then reads straight into out, leaving the buffer empty so the
    // next Get refills it; false when the pipe closes early.
    bool ReadExact(std::uint8_t* out, std::size_t n) {
        const std::size_t buffered = std::min(n, len_ - pos_);
        std::memcpy(out, buffer_.data() + pos_, buffered);
        pos_ += buffered;
        std::size_t done = buffered;
        while (done < n) {
            WaitForData();
            const ssize_t got = ::read(fd_, out + done, n - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += std::size_t(got);
        }
        return true;
    }

    // Waits until the pipe has data or has closed, looking at the stop request all the
    // while: a page can take Ghostscript a long time.
    void WaitForData() {
        for (;;) {
            if (stop_ && stop_())
                throw TCancelled();
            pollfd pipe{fd_, POLLIN, 0};
            // The 50 ms timeout lets stop be asked about twenty times a second; a poll error other
            // than EINTR returns so the following read reports it.
            const int ready = ::poll(&pipe, 1, 50);
            if (ready > 0 || (ready < 0 && errno != EINTR))
                return;
        }
    }

    bool Fill() {
        for (;;) {
            WaitForData();
            const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            pos_ = 0;
            len_ = std::size_t(got);
            return true;
        }
    }

    int fd_;
    long maxWidth_;
    long maxHeight_;
    const std::function<bool()>& stop_;
    std::array<std::uint8_t, 65536> buffer_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

// Drops trailing newlines, carriage returns and spaces, and cuts anything over 2000 characters,
// ending it with "...".
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.size() > 2000)
        text = text.substr(0, 2000) + "...";
    return text;
}

} // namespace

void SetGhostscriptProgram(const QString& program) {
    QMutexLocker lock(&programLock);
    ghostscriptProgram = program;
}

QString GhostscriptProgram() {
    QMutexLocker lock(&programLock);
    return ghostscriptProgram;
}

RasterResult RasterisePdfPages(const QString& path, int first, int last, int dpi, QSize maxSize,
                               const std::function<void(const RgbPage&)>& sink,
                               const std::function<bool()>& stop) {
    const std::string program = QFile::encodeName(GhostscriptProgram()).toStdString();
    const std::string file = QFile::encodeName(path).toStdString();
    // The arguments the image library itself hands Ghostscript for a PDF, with a raw
    // pixel device on standard output in place of its temporary files.
    std::vector<std::string> args = {
        program,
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
        "-r" + std::to_string(dpi) + "x" + std::to_string(dpi),
        "-dFirstPage=" + std::to_string(first),
        "-dLastPage=" + std::to_string(last),
        "-sstdout=%stderr",
        "-sOutputFile=-",
        "-f",
        file,
    };
    // argv points into the strings of args, which must stay alive and unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    // With O_CLOEXEC the child holds only the copies dup2 makes on 1 and 2, and children spawned
    // elsewhere inherit neither end.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        RaiseError(std::string("cannot start Ghostscript: ") + std::strerror(errno));
    Fd outRead(outPipe[0]), outWrite(outPipe[1]);
#ifdef F_SETPIPE_SZ
    // A larger pipe lets Ghostscript run ahead while a page is being taken in.
    ::fcntl(outWrite.get(), F_SETPIPE_SZ, 1 << 20);
#endif
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        RaiseError(std::string("cannot start Ghostscript: ") + std::strerror(errno));
    Fd errRead(errPipe[0]), errWrite(errPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input on /dev/null keeps Ghostscript from waiting for input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), 2);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write ends, or reads would never see end of file when Ghostscript
    // exits.
    outWrite.reset();
    errWrite.reset();
    // posix_spawnp returns its error number instead of setting errno.
    if (spawned != 0)
        RaiseError("cannot start Ghostscript (" + program + "): " + std::strerror(spawned));

    // Ghostscript's messages are collected on a thread of their own so that neither
    // pipe can fill up and stall it.
    std::string messages;
    // Reading goes on past the 64 KiB cap to keep the pipe drained; whole chunks are appended
    // while under it, so messages may exceed it by less than one chunk.
    std::thread errorReader([&messages, fd = errRead.get()] {
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            if (messages.size() < 65536)
                messages.append(chunk, std::size_t(got));
        }
    });

    int delivered = 0;
    std::exception_ptr failure;
    try {
        PpmReader reader(outRead.get(), maxSize.width(), maxSize.height(), stop);
        RgbPage page;
        // The same page object goes to sink each time, overwritten by the next page.
        while (reader.Next(page)) {
            ++delivered;
            sink(page);
        }
    } catch (...) {
        failure = std::current_exception();
        ::kill(pid, SIGTERM);
    }
    // Closing the read end before waiting means a Ghostscript still writing fails instead of
    // blocking on a full pipe, so waitpid returns.
    outRead.reset();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Joined before any rethrow: the thread writes to messages, and a joinable std::thread that is
    // destroyed ends the program.
    errorReader.join();
    // A failure from reading or the sink comes first, so a run ended by SIGTERM is not reported as
    // Ghostscript failing.
    if (failure)
        std::rethrow_exception(failure);
    // A death by signal counts as failure, as does a nonzero exit.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string text = Trimmed(messages);
        RaiseError("Ghostscript failed to read " + file + (text.empty() ? "" : ": " + text));
    }
    return {delivered, Trimmed(messages)};
}

} // namespace inkveil
