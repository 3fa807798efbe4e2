#include "errors.h"

namespace inkveil {

std::string ErrorMessage(const std::string& description) {
    return "An error ocurred. Description: " + description;
}

TError::TError(const std::string& description)
    : std::runtime_error(ErrorMessage(description)), FDescription(description) {}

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
    if (const auto* own = dynamic_cast<const TError*>(&error))
        return own->Description();
    return error.what();
}

} // namespace inkveil
