#pragma once

#include <exception>
#include <utility>

class QWidget;

namespace inkveil {

class TErrorBox;

// Shows an exception that left a handler in the error box. When the user chooses to end
// the program, the event loops are told to quit; otherwise the program goes on. Work the
// user cancelled (TCancelled) is no error: nothing is shown.
void ShowHandlerError(QWidget* parent, TErrorBox& box, const std::exception_ptr& error);

// Runs one handler so that no exception leaves it: whatever it throws is shown in the
// error box (a cancel silently) and the handler simply ends there.
template <class F> void Guard(QWidget* parent, TErrorBox& box, F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (...) {
        ShowHandlerError(parent, box, std::current_exception());
    }
}

} // namespace inkveil
