#pragma once

#include <QDialog>

#include "seams.h"

class QFrame;
class QLabel;
class QTextEdit;
class QPushButton;

// The About box: program name, version, description, licence, and the author's name,
// e-mail address and web site, the last two as links opened through the desktop shell.
// Fixed 320 x 249 layout. Created once and shown modally by the About command; Escape
// closes it as the close button does.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(inkveil::TShell& shell, QWidget* parent = nullptr);

public slots:
    void btnCloseClick();
    void StaticText1Click();
    void StaticText2Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* Image1;
    QLabel* lbProgName;
    QLabel* lbVer;
    QTextEdit* Memo1;
    QLabel* Label1;
    QLabel* Label8;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label2;
    QLabel* StaticText1;
    QLabel* Label3;
    QLabel* StaticText2;
    QFrame* Bevel1;
    QPushButton* btnClose;

    inkveil::TShell& FShell;
    QObject* FPressed = nullptr;
};
