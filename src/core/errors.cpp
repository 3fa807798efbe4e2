#include "errors.h"

#include <stdexcept>

namespace inkveil {

void RaiseError(const std::string& description) {
    throw std::runtime_error("An error ocurred. Description: " + description);
}

} // namespace inkveil
