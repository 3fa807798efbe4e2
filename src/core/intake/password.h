#pragma once

// The password of a protected PDF: asked of whoever can give it (the window's dialog, the
// command-line tool's password file, a test) through one small callback.

#include "errors.h"

#include <QString>
#include <functional>
#include <string>

namespace inkveil {

// What a password source answers: a password to try; none, when it has nothing (more) to try
// (the read fails with the program's message); or cancelled (the read ends with TCancelled).
struct TPassword {
    enum class TKind { Given, None, Cancelled };
    TKind kind = TKind::None;
    std::string text;

    static TPassword Of(std::string text) { return {TKind::Given, std::move(text)}; }
    static TPassword NoneLeft() { return {TKind::None, {}}; }
    static TPassword Cancel() { return {TKind::Cancelled, {}}; }
};

// Asked for the password of fileName when the PDF opens with none; attempt counts from 1, and
// an attempt above 1 means the password of the one before was wrong. May be asked on any
// thread.
using TPasswordSource = std::function<TPassword(const QString& fileName, int attempt)>;

// The PDF opens only with a password: none was given (Given() false: "the document is
// protected by a password"), or the one given is wrong ("the password is wrong").
class TPasswordRefused : public TError {
public:
    TPasswordRefused(const QString& fileName, bool given)
        : TError(fileName,
                 given ? "the password is wrong" : "the document is protected by a password"),
          FGiven(given) {}
    bool Given() const { return FGiven; }

private:
    bool FGiven;
};

} // namespace inkveil
