#pragma once

#include <QString>
#include <exception>
#include <stdexcept>
#include <string>

namespace inkveil {

// The program's one error: a file it concerns (may be empty) and a description with the
// library's or reader's own words. Its message is "An error ocurred. Description: %s" with
// the description in place of %s, and the description begins with the file's name when it
// names one.
class TError : public std::runtime_error {
public:
    explicit TError(const std::string& description);
    TError(const QString& fileName, const std::string& reason);

    // The description alone, without the message's leading words.
    const std::string& Description() const { return FDescription; }
    // The file the error concerns; empty when it names none.
    const QString& FileName() const { return FFileName; }

private:
    std::string FDescription;
    QString FFileName;
};

// Throws the program's one error with the description.
[[noreturn]] void RaiseError(const std::string& description);
// Throws the program's one error about the file: "<file>: <reason>".
[[noreturn]] void RaiseError(const QString& fileName, const std::string& reason);

// The program's message for a description: "An error ocurred. Description: <description>".
std::string ErrorMessage(const std::string& description);

// The description of the program's error, or the whole message of any other exception.
std::string DescriptionOf(const std::exception& error);

// What the image library said, in words the user can act on: without the names of its own
// temporary files and the places in its source ("@ error/jpeg.c/..."), and its refusal of a
// format by the security policy said as a format that is not supported.
std::string LibraryWords(const std::string& said);

} // namespace inkveil
