/*
 * Returns the program's author name, contact and web addresses as fixed strings, derives the
 * manual and mailto addresses from them, and wraps icon-resource registration in a namespaced
 * function.
 */
#include "identity.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitIconResource() {
    Q_INIT_RESOURCE(icons);
}

namespace inkveil {

QString AuthorName() {
    return QStringLiteral("Иван Петров");
}

QString AuthorEmail() {
    return QStringLiteral("inkveil@example.org");
}

QString WebSite() {
    return QStringLiteral("https://inkveil.example.org");
}

QString ManualAddress() {
    return WebSite() + QStringLiteral("/home/usermanual");
}

QString MailAddress() {
    return QStringLiteral("mailto:") + AuthorEmail();
}

void InitIcons() {
    InitIconResource();
}

} // namespace inkveil
