/*
 * Throws errors as runtime_error with a shared leading prefix, and strips that prefix again to
 * recover the description.
 */
#include "errors.h"

#include <stdexcept>

namespace inkveil {

namespace {
const std::string Prefix = "An error ocurred. Description: ";
} // namespace

void RaiseError(const std::string& description) {
    throw std::runtime_error(Prefix + description);
}

std::string DescriptionOf(const std::exception& error) {
    const std::string message = error.what();
    // rfind from position 0 matches only at the start, so the prefix appearing later leaves the
    // message whole.
    return message.rfind(Prefix, 0) == 0 ? message.substr(Prefix.size()) : message;
}

} // namespace inkveil
