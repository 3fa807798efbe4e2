/*
 * Builds the program's one error type and its message, throws it, recovers the bare description
 * from any exception, and rewrites the image library's messages into words a user can act on.
 * TError keeps its description apart from its full message. DescriptionOf can then hand back only
 * the description, and the caller wraps it again with ErrorMessage for display. LibraryWords
 * removes matches in a fixed order: source places first, then temporary file names, then the
 * policy refusal.
 */
#include "errors.h"

#include <QRegularExpression>

namespace inkveil {

std::string ErrorMessage(const std::string& description) {
    return "An error ocurred. Description: " + description;
}

TError::TError(const std::string& description)
    : std::runtime_error(ErrorMessage(description)), FDescription(description) {}

// Delegating puts the name in front of the reason in the description. The language allows no other
// member initializer beside a delegating one, so FFileName is set in the body.
TError::TError(const QString& fileName, const std::string& reason)
    : TError(fileName.toStdString() + ": " + reason) {
    FFileName = fileName;
}

void RaiseError(const std::string& description) {
    throw TError(description);
}

void RaiseError(const QString& fileName, const std::string& reason) {
    throw TError(fileName, reason);
}

std::string DescriptionOf(const std::exception& error) {
    // A cast that fails yields null, so a foreign exception falls back to its what(). Using what()
    // on a TError would carry the message's leading words a second time.
    if (const auto* own = dynamic_cast<const TError*>(&error))
        return own->Description();
    return error.what();
}

namespace {

// The formats the policy refuses by the names users know them by.
std::string FormatName(const std::string& coder) {
    if (coder == "TIFF64")
        return "BigTIFF";
    if (coder == "PS" || coder == "EPS" || coder == "EPI" || coder == "EPSI" || coder == "PS2" ||
        coder == "PS3")
        return "PostScript";
    return coder;
}

} // namespace

std::string LibraryWords(const std::string& said) {
    QString text = QString::fromStdString(said);
    // The library's source places: " @ error/constitute.c/IsCoderAuthorized/426".
    static const QRegularExpression place(QStringLiteral(" *@ (?:error|warning|fatal)/\\S*"));
    // "unable to open image `x.png' @ error/blob.c/OpenBlob/3569" becomes "unable to open image
    // `x.png'".
    text.remove(place);
    // Its temporary files, quoted (`/.../magick-XXXXXXXX') or bare.
    static const QRegularExpression temporary(QStringLiteral(
        " *(?:`[^`']*magick-[A-Za-z0-9_-]{6,}[^`']*'|\\S*/magick-[A-Za-z0-9_-]{6,}\\S*)"));
    text.remove(temporary);
    static const QRegularExpression policy(QStringLiteral(
        "attempt to perform an operation not allowed by the security policy `([^']*)'"));
    // Only the first refusal is rewritten, e.g. "...security policy `PS'" becomes "the format is
    // not supported (PostScript)".
    const QRegularExpressionMatch refused = policy.match(text);
    if (refused.hasMatch())
        text.replace(
            refused.capturedStart(), refused.capturedLength(),
            QStringLiteral("the format is not supported (%1)")
                .arg(QString::fromStdString(FormatName(refused.captured(1).toStdString()))));
    // Trimming drops spaces the removals left at either end.
    return text.trimmed().toStdString();
}

} // namespace inkveil
