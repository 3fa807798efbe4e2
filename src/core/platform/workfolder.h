#pragma once

#include <QString>

namespace inkveil {

// The program's private folder for files that hold document content and must not outlive
// the program: the image library's pixel-cache files and the checked copy of a PDF that
// Ghostscript reads. One folder per running program (mode 0700), on disk: below the user's
// cache folder, else /var/tmp, else the temporary folder. Created on first use; throws the
// program's error when it cannot be made.
QString WorkFolder();

// The environment variable through which a child process of the program (the reading worker) is
// given the program's private folder: set there, WorkFolder() is that folder, which the child
// never removes, and the child removes no other run's folder.
QString WorkFolderVariable();

// Removes the program's own folder with everything in it (at the end of the last image-
// library session), and the folders that runs which were killed left behind.
void RemoveWorkFolder();
void RemoveAbandonedWorkFolders();

// From now on the private folder is removed however the program ends but by SIGKILL: by
// exit(), and by SIGTERM, SIGINT or SIGHUP, after which the program ends as the signal
// ends it. Once per program; the first image-library session calls it.
void RemoveWorkFolderOnEnd();

} // namespace inkveil
