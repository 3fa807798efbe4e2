// The program entry: the application, its two windows and the event loop.

#include "constants.h"
#include "dlgabout.h"
#include "filenames.h"
#include "identity.h"
#include "mainform.h"
#include "translations.h"

#include <QApplication>
#include <QIcon>
#include <memory>

TfrmAbout* frmAbout = nullptr;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(inkveil::ApplicationTitle());
    inkveil::InitIcons();
    // Qt's own dialogs (files, colours, printing) speak the program's language.
    inkveil::InstallTranslations(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));

    const inkveil::TDesktop desktop = inkveil::TDesktop::Qt();
#ifdef Q_OS_WIN
    const QStringList arguments = QApplication::arguments().mid(1);
#else
    // From their bytes: the application object decodes a name that is not UTF-8 (from an old
    // archive) beyond recovery, and such a name is kept byte for byte.
    QStringList arguments;
    for (int k = 1; k < argc; ++k)
        arguments << inkveil::NameFromBytes(QByteArray(argv[k]));
#endif
    // The main window frees the page document and then shuts the image library down
    // when it is destroyed, at the end of this block.
    auto mainForm = std::make_unique<inkveil::TMainForm>(desktop, arguments);
    inkveil::MainForm = mainForm.get();
    frmAbout = new TfrmAbout(*desktop.shell, mainForm.get());
    mainForm->SetAboutBox(frmAbout);

    mainForm->show();
    const int result = QApplication::exec();
    frmAbout = nullptr;
    inkveil::MainForm = nullptr;
    mainForm.reset();
    return result;
}
