#include "guard.h"

#include "errors.h"
#include "progress.h"
#include "seams.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>
#include <cstdlib>

namespace inkveil {

namespace {

QString MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString::fromStdString(ErrorMessage("unknown error"));
    }
}

// Work the user stopped has already put everything back; there is nothing to report.
bool IsCancel(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

void ShowHandlerError(QWidget* parent, TErrorBox& box, const std::exception_ptr& error) {
    if (IsCancel(error))
        return;
    bool endProgram = false;
    try {
        endProgram = box.Show(parent, MessageOf(error));
    } catch (...) {
        // The box itself could not be shown (out of memory, say): the message goes to the
        // standard error stream instead and the program goes on.
        qCritical("%s", qUtf8Printable(MessageOf(error)));
    }
    if (endProgram)
        QCoreApplication::exit(EXIT_FAILURE);
}

} // namespace inkveil
