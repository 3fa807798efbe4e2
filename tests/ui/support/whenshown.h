#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

// Runs check on the modal dialog once it is up; check closes it.
template <class Dialog> void WhenShown(std::function<void(Dialog&)> check) {
    QTimer::singleShot(0, [check] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, [check] { WhenShown<Dialog>(check); });
            return;
        }
        check(*dialog);
    });
}
