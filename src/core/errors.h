#pragma once

#include <string>

namespace inkveil {

// Throws the program's one error: "An error ocurred. Description: %s" with the
// library's or reader's own description in place of %s.
[[noreturn]] void RaiseError(const std::string& description);

} // namespace inkveil
