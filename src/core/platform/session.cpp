#include "session.h"

#include "resources.h"
#include "workfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <wand/MagickWand.h>

#ifdef _WIN32
#include "magic_register.h"
#include "registry_win32.h"
#include <windows.h>
#endif

namespace inkveil {

namespace {
QMutex programLock;
QString ghostscriptProgram = QStringLiteral("gs");
} // namespace

void SetGhostscriptProgram(const QString& program) {
    QMutexLocker lock(&programLock);
    ghostscriptProgram = program;
}

QString GhostscriptProgram() {
    QMutexLocker lock(&programLock);
    return ghostscriptProgram;
}

QString ProgramFolder() {
#ifdef _WIN32
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    const QString exe = QString::fromWCharArray(path, int(length));
    return exe.left(exe.lastIndexOf(u'\\') + 1);
#else
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(exe).absolutePath() + u'/';
#endif
}

void InitMagick() {
    const QString folder = ProgramFolder();
#ifdef _WIN32
    {
        TWin32Registry registry;
        RegisterComponents(registry, folder.toStdWString());
    }
#else
    // No registry here: the image library finds the program's policy through the
    // environment of this process, and a Ghostscript kept in the program folder is
    // preferred to the system's.
    // The policy lies beside the program in its build folder and in share/inkveil when
    // installed (bin/../share/inkveil).
    const QString installed =
        QDir::cleanPath(folder + QStringLiteral("../share/inkveil")) + QLatin1Char('/');
    qputenv("MAGICK_CONFIGURE_PATH",
            QFile::encodeName(QDir::toNativeSeparators(folder) + QLatin1Char(':') +
                              QDir::toNativeSeparators(installed)));
    const QString bundledGs = folder + QStringLiteral("gs/bin/gs");
    if (QFileInfo(bundledGs).isExecutable())
        SetGhostscriptProgram(bundledGs);
#endif
    // Pixel-cache files hold page pixels: they go to the program's private folder, which
    // no run leaves behind.
    RemoveAbandonedWorkFolders();
    RemoveWorkFolderOnEnd();
    try {
        qputenv("MAGICK_TEMPORARY_PATH", QFile::encodeName(WorkFolder()));
    } catch (const std::exception&) {
        // The image library keeps its own temporary folder; reading a PDF says why not.
    }
    MagickWandGenesis();
    SizeResourcesFromMachine();
}

void DoneMagick() {
    MagickWandTerminus();
    RemoveWorkFolder();
}

namespace {
// Sessions alive; the program's threads start and end sessions on one thread only.
int SessionCount = 0;
} // namespace

TMagickSession::TMagickSession() {
    if (SessionCount == 0)
        InitMagick();
    ++SessionCount;
}

TMagickSession::~TMagickSession() {
    if (--SessionCount == 0)
        DoneMagick();
}

} // namespace inkveil
