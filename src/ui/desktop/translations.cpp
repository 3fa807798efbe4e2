#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {

namespace {

// Loads name from the first folder that has it and installs it; the translator lives as long
// as the application.
bool Install(QCoreApplication& app, const QString& name, const QStringList& folders) {
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders) {
        if (translator->load(name, folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

} // namespace

bool InstallTranslations(QCoreApplication& app) {
    const bool qt =
        Install(app, u"qtbase_bg"_s, {QLibraryInfo::path(QLibraryInfo::TranslationsPath)});
    // Installed later, asked first: it answers only what Qt's translation lacks.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const bool own = Install(
        app, u"inkveil_qt_bg"_s,
        {programFolder + u"/translations"_s, programFolder + u"/../share/inkveil/translations"_s});
    return qt && own;
}

} // namespace inkveil
