/*
 * Builds the About dialog by hand at fixed pixel positions: a logo rendered from SVG, labels in
 * pixel-sized fonts, a disabled read-only text box for the description, two label links and a
 * close button. The links are plain labels. The dialog installs itself as their event filter and
 * turns a completed left click into StaticText1Click or StaticText2Click, which hand the mail and
 * web addresses to the shell. showEvent recentres the dialog each time it is shown.
 */
#include "dlgabout.h"
#include "constants.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "identity.h"

namespace {

// Pixel rather than point sizes keep text the same height whatever the screen's DPI setting, so it
// stays inside the fixed label rectangles.
QFont PixelFont(const QFont& base, int pixels, bool bold) {
    QFont font(base);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The label becomes a child of parent, which owns and deletes it. Its font is derived from the
// parent's current font, so the dialog's font family must be set before any label is made.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& bounds,
                  int pixels, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(bounds);
    label->setFont(PixelFont(parent->font(), pixels, bold));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A link: blue text, hand pointer; the dialog's event filter turns a click into its handler.
QLabel* MakeLink(QDialog* parent, const char* name, const QString& text, const QRect& bounds) {
    QLabel* link = MakeLabel(parent, name, text, bounds, 13, false);
    QPalette palette = link->palette();
    // All three colour groups get the blue, so the link keeps its colour when the window is
    // inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, QColor(0, 0, 255));
    link->setPalette(palette);
    link->setCursor(Qt::PointingHandCursor);
    // The filter is the dialog itself. Without it, the dialog's eventFilter never sees the label's
    // mouse events and the link does nothing.
    link->installEventFilter(parent);
    return link;
}

// The 128 x 128 logo with its transparency, at the screen's pixel density.
QPixmap Logo(qreal ratio) {
    // Example: at a ratio of 1.5 the image is 192 x 192 pixels. It is then marked with ratio 1.5,
    // so it occupies 128 x 128 logical pixels.
    const QSize size(qRound(128 * ratio), qRound(128 * ratio));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Cleared to transparent first, because a new QImage holds undefined pixels and the SVG paints
    // only where it has shapes.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/icons/logo.svg"));
    QPainter painter(&image);
    renderer.render(&painter);
    // The painter is ended before conversion, so all drawing is finished when the image is copied
    // into the pixmap.
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

TfrmAbout::TfrmAbout(inkveil::TShell& shell, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      FShell(shell) {
    // Registers the icon resources before Logo reads ":/icons/logo.svg"; without it, the logo
    // renders empty.
    inkveil::InitIcons();
    setObjectName(QStringLiteral("frmAbout"));
    // The layout is fixed in pixels, so the box uses one family of known widths (Arial
    // and the faces that share its metrics) wherever the program runs.
    QFont face = font();
    face.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
    setFont(face);
    setWindowTitle(QStringLiteral("За програмата"));
    // The fixed size, together with the fixed-size window hint, keeps the user from resizing the
    // laid-out box.
    setFixedSize(320, 249);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 8, 128, 130);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The density is read once at construction. The pixmap does not change if the dialog later
    // moves to a screen of another density.
    Image1->setPixmap(Logo(devicePixelRatioF()));

    lbProgName =
        MakeLabel(this, "lbProgName", inkveil::ApplicationTitle(), {136, 8, 137, 24}, 19, true);
    lbVer = MakeLabel(this, "lbVer", QStringLiteral("вер. 1.0"), {136, 32, 48, 17}, 13, false);

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(136, 56, 168, 48);
    Memo1->setFont(PixelFont(font(), 12, false));
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No wrapping and no scroll bars: lines are broken by hand in the text, and anything wider
    // than 168 pixels is cut off.
    Memo1->setLineWrapMode(QTextEdit::NoWrap);
    Memo1->document()->setDocumentMargin(1);
    Memo1->setPlainText(QStringLiteral("Програма за премахване на \n"
                                       "чувствителна информация \n"
                                       "от документи в PDF формат\n"
                                       "\n"));
    // Lines 14 pixels apart whatever the face reports, so the three lines of text fit
    // the 48-pixel box.
    QTextCursor all(Memo1->document());
    // Selecting the whole document makes the merged format apply to every block, not only the
    // first.
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(14, QTextBlockFormat::FixedHeight);
    all.mergeBlockFormat(spacing);
    QPalette memoPalette = Memo1->palette();
    // The box's base colour is set to the dialog's window colour in every group, so the text box
    // blends into the dialog instead of showing a separate field.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        memoPalette.setColor(group, QPalette::Base, palette().color(group, QPalette::Window));
    // Disabled, but still meant to be read: halfway between text and background.
    const QColor ink = palette().color(QPalette::Active, QPalette::WindowText);
    const QColor paper = palette().color(QPalette::Active, QPalette::Window);
    // Example: black ink (0, 0, 0) on paper of (240, 240, 240) gives (120, 120, 120). Integer
    // division drops any half.
    memoPalette.setColor(QPalette::Disabled, QPalette::Text,
                         QColor((ink.red() + paper.red()) / 2, (ink.green() + paper.green()) / 2,
                                (ink.blue() + paper.blue()) / 2));
    Memo1->setPalette(memoPalette);
    Memo1->setReadOnly(true);
    // A disabled widget is drawn with the Disabled text colour set above.
    Memo1->setEnabled(false);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Лиценз:"), {136, 112, 55, 17}, 13, true);
    Label8 = MakeLabel(this, "Label8", QStringLiteral("свободен"), {200, 112, 56, 17}, 13, false);
    Label4 = MakeLabel(this, "Label4", QStringLiteral("Автор: "), {8, 144, 51, 17}, 13, true);
    Label5 = MakeLabel(this, "Label5", inkveil::AuthorName(), {64, 144, 108, 17}, 13, false);
    // The first letter is the Cyrillic capital Е; the rest is Latin.
    Label2 = MakeLabel(this, "Label2", QStringLiteral("\u0415-mail: "), {8, 164, 48, 17}, 13, true);
    StaticText1 = MakeLink(this, "StaticText1", inkveil::AuthorEmail(), {64, 164, 125, 17});
    Label3 = MakeLabel(this, "Label3", QStringLiteral("Web:"), {8, 184, 35, 17}, 13, true);
    StaticText2 = MakeLink(this, "StaticText2", inkveil::WebSite(), {64, 184, 168, 17});

    // A sunken line along the lower edge of its 8-pixel band.
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    // The band is 8 pixels high at y = 200. The frame rectangle puts the 2-pixel line at rows 6
    // and 7 of it, just above the close button at y = 216.
    Bevel1->setGeometry(8, 200, 302, 8);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setFrameRect(QRect(0, 6, 302, 2));

    btnClose = new QPushButton(QStringLiteral("Затвори"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(120, 216, 75, 25);
    btnClose->setDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &TfrmAbout::btnCloseClick);

    // Tab order runs from the close button through the text box to the two links.
    setTabOrder(btnClose, Memo1);
    setTabOrder(Memo1, StaticText1);
    setTabOrder(StaticText1, StaticText2);
}

// The dialog object is not deleted on close; it stays alive for the next showing.
void TfrmAbout::btnCloseClick() {
    close();
}

void TfrmAbout::StaticText1Click() {
    // Opens the "mailto:" address, not the bare e-mail text shown on the label. What happens next
    // is up to the shell.
    FShell.Open(QUrl(inkveil::MailAddress()));
}

void TfrmAbout::StaticText2Click() {
    FShell.Open(QUrl(inkveil::WebSite()));
}

void TfrmAbout::showEvent(QShowEvent* event) {
    // Centred on the desktop, whatever window opened it.
    const QScreen* desktop = parentWidget() ? parentWidget()->screen() : screen();
    // With no screen found, the position Qt chose is kept.
    if (desktop) {
        // frameGeometry includes the window decorations, so the whole window, title bar included,
        // is centred.
        QRect frame = frameGeometry();
        frame.moveCenter(desktop->geometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

// A link is clicked when the left button goes down and comes up again over it.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
    // Only the two link labels are handled. Every event still reaches QDialog::eventFilter unless
    // a click was completed.
    if (watched == StaticText1 || watched == StaticText2) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton)
                FPressed = watched;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const auto* link = static_cast<QWidget*>(watched);
            // The release goes to the label that got the press even if the pointer has moved off
            // it, so the position is checked against the label's own rectangle. Dragging off a
            // link and letting go cancels the click.
            const bool inside = link->rect().contains(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && FPressed == watched && inside) {
                FPressed = nullptr;
                if (watched == StaticText1)
                    StaticText1Click();
                else
                    StaticText2Click();
                // Returning true consumes the release so nothing else handles it.
                return true;
            }
            // Any other left release clears the remembered press, so a stale press never counts
            // with a later release.
            if (mouse->button() == Qt::LeftButton)
                FPressed = nullptr;
        }
    }
    return QDialog::eventFilter(watched, event);
}
