#pragma once

#include <exception>
#include <string>

namespace inkveil {

// Throws the program's one error: "An error ocurred. Description: %s" with the
// library's or reader's own description in place of %s.
[[noreturn]] void RaiseError(const std::string& description);

// The description of an error that RaiseError made (its message without the leading
// words), or the whole message of any other exception.
std::string DescriptionOf(const std::exception& error);

} // namespace inkveil
