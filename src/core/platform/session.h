#pragma once

// The platform under the page document: the image library's session and resources, where
// Ghostscript is, the private work folder and the Windows registry. Built on base only;
// nothing here knows pages or documents.

#include <QString>
#include <cstdint>

namespace inkveil {

// The image library's memory limit in bytes (beyond it pages go to disk files).
std::uint64_t MemoryLimit();

// Starts the image library: records where its components are (registry on Windows, the
// process environment on other systems) and calls MagickWandGenesis.
void InitMagick();
// Shuts the image library down; every page document must have been freed before.
void DoneMagick();

// The image library from start to shut-down: the program, the command-line tool and the
// tests all start it through this object. Sessions may nest; the library starts with the
// first and shuts down with the last. Page documents must not outlive the last session.
class TMagickSession {
public:
    TMagickSession();
    ~TMagickSession();
    TMagickSession(const TMagickSession&) = delete;
    TMagickSession& operator=(const TMagickSession&) = delete;
};

// The folder of the running executable, with its trailing separator.
QString ProgramFolder();

// The Ghostscript program used for PDF pages ("gs" from the search path unless set).
void SetGhostscriptProgram(const QString& program);
QString GhostscriptProgram();

} // namespace inkveil
