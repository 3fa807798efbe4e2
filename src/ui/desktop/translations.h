#pragma once

class QCoreApplication;

namespace inkveil {

// Installs the translations of Qt's own dialogs: Qt's Bulgarian one, then the program's,
// which supplies what Qt's leaves in English. The program's file is looked up in
// translations/ beside the program (the build) and in ../share/inkveil/translations/ (an
// installation). A missing file leaves those texts in English; returns whether both were found.
bool InstallTranslations(QCoreApplication& app);

} // namespace inkveil
