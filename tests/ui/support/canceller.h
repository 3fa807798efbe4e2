#pragma once

#include "mainform.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

// Clicks the progress dialog's "Отказ" once it shows and has counted `steps` steps. Work
// on the window's own thread is quicker than the dialog's half second, so there each step
// is made slow (slowSteps): every look that finds it not yet far enough holds the thread a
// while.
class TCanceller : public QObject {
public:
    TCanceller(inkveil::TMainForm& form, int steps, bool slowSteps) : FForm(form) {
        FTimer.setInterval(slowSteps ? 0 : 20);
        connect(&FTimer, &QTimer::timeout, this, [this, steps, slowSteps] {
            auto* dialog = FForm.findChild<QProgressDialog*>(QStringLiteral("LongWorkDialog"));
            if (!dialog || !dialog->isVisible() || dialog->value() < steps) {
                if (slowSteps)
                    QThread::msleep(40); // a slow step of the work
                return;
            }
            label = dialog->labelText();
            auto* cancel = dialog->findChild<QPushButton*>();
            if (!cancel || cancel->text() != QStringLiteral("Отказ"))
                return;
            QTest::mouseClick(cancel, Qt::LeftButton);
            clicked = true;
            FTimer.stop();
        });
        FTimer.start();
    }

    bool clicked = false;
    QString label;

private:
    inkveil::TMainForm& FForm;
    QTimer FTimer;
};
