#pragma once

#include <QString>

namespace inkveil {

// The program's private folder for files that hold document content and must not outlive
// the program: the image library's pixel-cache files and the checked copy of a PDF that
// Ghostscript reads. One folder per running program (mode 0700) below the user's runtime
// folder, or the temporary folder where there is none. Created on first use; throws the
// program's error when it cannot be made.
QString WorkFolder();

// Removes the program's own folder with everything in it (at the end of the last image-
// library session), and the folders that runs which were killed left behind.
void RemoveWorkFolder();
void RemoveAbandonedWorkFolders();

} // namespace inkveil
