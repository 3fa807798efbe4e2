/*
 * Builds the find and mark panel: the search lines, options, identifier kinds, exceptions and
 * label choice that Settings and MarkLabel turn into values, and the hit list that SetHits fills.
 * Each list row stores its hit's index into FHits, so hiding rows by kind and ticking never
 * reorder or lose hits, and CheckedHits maps ticked rows back through that index. Button and list
 * signals are passed on as the panel's own signals. Bulk tick changes run with the list's signals
 * blocked and end with UpdateHitControls, which keeps the count label, the All box and the Mark
 * button in step. Case sensitivity and hyphen joining have no control here; they are kept from the
 * last SetSettings.
 */
#include "findpanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace inkveil {

namespace {

// The columns of the hit list.
enum THitColumn { ColPage, ColText, ColSource, ColKind };

// Data of a hit's list row: its index into the hits (page column), where the hit lies in its
// context (text column), and its kind (kind column, KindOf).
constexpr int HitIndexRole = Qt::UserRole;
constexpr int HitStartRole = Qt::UserRole + 1;
constexpr int HitLengthRole = Qt::UserRole + 2;
constexpr int HitKindRole = Qt::UserRole + 3;

// A hit's kind: its identifier's place in kAllIdentifiers, or TextKind for a text or an
// expression.
constexpr int TextKind = int(kAllIdentifiers.size());

// The result runs from 0 to TextKind, so it indexes the counts in FillKindFilter and orders kinds
// as kAllIdentifiers does, with text last.
int KindOf(const TFindHit& hit) {
    if (!hit.identifier)
        return TextKind;
    return int(std::find(kAllIdentifiers.begin(), kAllIdentifiers.end(), *hit.identifier) -
               kAllIdentifiers.begin());
}

// kind must lie in 0..TextKind; any other value indexes kAllIdentifiers outside its range.
QString KindLabel(int kind) {
    return kind == TextKind ? u"Текст"_s : IdentifierLabel(kAllIdentifiers[std::size_t(kind)]);
}

// The items of the label choice, in this order.
enum TLabelChoice { LabelNone, LabelKind, LabelInitials, LabelText };

// Paints a hit's context with the hit itself in bold. When the line is too long for the
// column, the text before the hit keeps at most a third of it, so that the hit and some of
// what follows stay in sight.
class THitTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the row's background, selection and focus from a copy with the text emptied.
    // The text is then drawn by hand in three runs: the part before the hit, the hit in bold, and
    // the part after.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        // Clamping keeps the cut inside the context whatever the stored values: start falls in
        // 0..size and length in 0..size-start, so the left and mid calls below get valid bounds.
        const qsizetype start =
            std::clamp<qsizetype>(index.data(HitStartRole).toLongLong(), 0, text.size());
        const qsizetype length =
            std::clamp<qsizetype>(index.data(HitLengthRole).toLongLong(), 0, text.size() - start);
        const QString before = text.left(start);
        const QString hit = text.mid(start, length);
        const QString after = text.mid(start + length);

        // The text rectangle is narrowed on both sides by the focus frame margin plus one pixel.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                         .adjusted(margin, 0, -margin, 0);
        QFont bold = opt.font;
        bold.setBold(true);
        const QFontMetrics plain(opt.font);
        const QFontMetrics strong(bold);
        const int rest =
            room.width() - strong.horizontalAdvance(hit) - plain.horizontalAdvance(after);
        // The text before the hit gets the width left after the hit and what follows, but no less
        // than a third of the room. Example: a room of 300, a hit 60 wide and an after part 200
        // wide give rest 40. A before part 150 wide is then cut to 100 (300 / 3), while one 30
        // wide fits whole.
        const int beforeRoom =
            std::min(plain.horizontalAdvance(before), std::max(rest, room.width() / 3));

        painter->save();
        const bool selected = opt.state & QStyle::State_Selected;
        // Selected rows use the highlighted text colour, and a disabled view uses the disabled
        // colour group.
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal
                                                                            : QPalette::Disabled,
                                          selected ? QPalette::HighlightedText : QPalette::Text));
        // Each run is drawn at the room's left edge, which then moves right by the run's drawn
        // width so the next run follows it; a negative width is passed as zero.
        const auto draw = [&](const QString& part, const QFont& font, Qt::TextElideMode mode,
                              int width) {
            const QFontMetrics metrics(font);
            const QString shown = metrics.elidedText(part, mode, std::max(width, 0));
            painter->setFont(font);
            painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
            room.setLeft(room.left() + metrics.horizontalAdvance(shown));
        };
        // Elided on the left, the before part keeps the words nearest the hit.
        draw(before, opt.font, Qt::ElideLeft, beforeRoom);
        // The hit and then what follows take what remains of the room, each elided on the right.
        draw(hit, bold, Qt::ElideRight, room.width());
        draw(after, opt.font, Qt::ElideRight, room.width());
        painter->restore();
    }
};

// The object name lets the control be found by name with QObject::findChild.
QCheckBox* MakeCheckBox(const char* name, const QString& caption, const QString& hint,
                        QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(hint);
    return box;
}

QPushButton* MakeButton(const char* name, const QString& caption, const QString& hint,
                        QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

} // namespace

// With no hits yet, UpdateHitControls shows a count of zero and disables the All box and the Mark
// button.
TFindPanel::TFindPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(u"FindPanel"_s);
    CreateControls();
    UpdateHitControls();
}

void TFindPanel::CreateControls() {
    auto* label = new QLabel(u"&Търсене на:"_s, this);
    edFindText = new QPlainTextEdit(this);
    edFindText->setObjectName(u"edFindText"_s);
    edFindText->setPlaceholderText(u"Текст, по един на ред"_s);
    edFindText->setToolTip(u"Какво да се търси: по един текст или израз на ред. Enter търси, "
                           u"Shift+Enter започва нов ред."_s);
    // Tab moves the focus on instead of inserting a tab, and without wrapping each typed line
    // stays one line on screen.
    edFindText->setTabChangesFocus(true);
    edFindText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Three lines high: three line spacings plus the frame and 4 pixels of margin at top and
    // bottom.
    edFindText->setFixedHeight(edFindText->fontMetrics().lineSpacing() * 3 +
                               2 * (edFindText->frameWidth() + 4));
    // eventFilter turns Enter here into a search and Shift+Enter into a new line.
    edFindText->installEventFilter(this);
    label->setBuddy(edFindText);

    cbWholeWord = MakeCheckBox("cbWholeWord", u"Цели думи"_s,
                               u"Само цели думи, не части от по-дълги думи"_s, this);
    cbRegex = MakeCheckBox("cbRegex", u"Регулярен израз"_s,
                           u"Всеки ред е регулярен израз, не обикновен текст"_s, this);
    cbIgnoreSpaces = MakeCheckBox("cbIgnoreSpaces", u"Без интервали в числата"_s,
                                  u"Интервалите и тиретата между цифри не се вземат предвид: "
                                  u"„7501 02-0018“ се намира като „7501020018“"_s,
                                  this);
    cbBurnWholeWords =
        MakeCheckBox("cbBurnWholeWords", u"Цялата дума"_s,
                     u"Текст, намерен в по-дълга дума, се маркира с цялата дума: „Петров“ "
                     u"в „Петрова“ не оставя видимо „а“"_s,
                     this);
    // Ticked by default; it is disabled, but keeps its tick, while whole words is ticked.
    cbBurnWholeWords->setChecked(true);

    // The preset's check box heads the group of the kinds it stands for.
    auto* identifiers = new QGroupBox(this);
    identifiers->setObjectName(u"gbIdentifiers"_s);
    auto* grid = new QGridLayout(identifiers);
    grid->setVerticalSpacing(2);
    cbPersonal = MakeCheckBox("cbPersonal", u"Лични данни"_s,
                              u"Всички видове по-долу: имена, адреси, дати на раждане, документи, "
                              u"регистрационни номера, VIN и идентификаторите"_s,
                              identifiers);
    // Clicks reach PersonalClicked, which sets every kind; the partly checked state is set from
    // code, and only in UpdatePersonal.
    cbPersonal->setTristate(false);
    grid->addWidget(cbPersonal, 0, 0, 1, 2);
    for (std::size_t k = 0; k < kAllIdentifiers.size(); ++k) {
        const TIdentifier identifier = kAllIdentifiers[k];
        auto* box = new QCheckBox(IdentifierLabel(identifier), identifiers);
        box->setObjectName(u"cbIdentifier_"_s + IdentifierName(identifier));
        // The first nine carry a check of their own; the rest are told by the words around them.
        box->setToolTip(int(identifier) < int(TIdentifier::Person)
                            ? u"Намира се по вида си и само ако контролата му е вярна"_s
                            : u"Намира се по вида си и по думите около него"_s);
        // Two kinds per row below the preset's box: k 0 goes to row 1 column 0, k 1 to row 1
        // column 1, and k 2 to row 2 column 0.
        grid->addWidget(box, 1 + int(k / 2), int(k % 2));
        // cbIdentifiers[k] stands for kAllIdentifiers[k]; Settings and SetSettings rely on that
        // order.
        cbIdentifiers.push_back(box);
        // Every change of a kind, made by the user or by code, refreshes the preset's box.
        connect(box, &QCheckBox::toggled, this, &TFindPanel::UpdatePersonal);
    }

    auto* exceptionsLabel = new QLabel(u"&Изключения:"_s, this);
    edExceptions = new QPlainTextEdit(this);
    edExceptions->setObjectName(u"edExceptions"_s);
    edExceptions->setPlaceholderText(u"Никога не се маркират, по един на ред"_s);
    edExceptions->setToolTip(u"Текстове и идентификатори, които никога не се маркират: ЕИК на "
                             u"съда, името на съдията. Име изключва и думите, и инициалите си."_s);
    edExceptions->setTabChangesFocus(true);
    edExceptions->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Two lines high, with the same frame and margin as the search text.
    edExceptions->setFixedHeight(edExceptions->fontMetrics().lineSpacing() * 2 +
                                 2 * (edExceptions->frameWidth() + 4));
    exceptionsLabel->setBuddy(edExceptions);

    auto* labelLabel = new QLabel(u"&Надпис:"_s, this);
    cbLabel = new QComboBox(this);
    cbLabel->setObjectName(u"cbLabel"_s);
    cbLabel->addItems({u"без надпис"_s, u"вид („[ЕГН]“)"_s, u"инициали на имената („И.П.Г.“)"_s,
                       u"текст:"_s});
    cbLabel->setToolTip(u"Какво пише в маркираните полета"_s);
    labelLabel->setBuddy(cbLabel);
    edLabelText = new QLineEdit(u"заличено"_s, this);
    edLabelText->setObjectName(u"edLabelText"_s);
    edLabelText->setToolTip(u"Текстът във всяко маркирано поле"_s);
    edLabelText->setEnabled(false);
    // The line edit is usable only while the text item (LabelText) is chosen.
    connect(cbLabel, &QComboBox::currentIndexChanged, this,
            [this](int index) { edLabelText->setEnabled(index == LabelText); });

    btnSearch = MakeButton("btnSearch", u"Търси"_s, u"Търси във всички страници"_s, this);
    btnLoad = MakeButton("btnLoad", u"Зареди..."_s, u"Зареди списък за търсене от файл"_s, this);
    btnSave = MakeButton("btnSave", u"Запази..."_s, u"Запази списъка за търсене във файл"_s, this);
    btnCheck = MakeButton("btnCheck", u"Проверка"_s,
                          u"Разпознава текста в изображението на всяка страница, каквато е "
                          u"сега, и показва какво от търсеното още се чете"_s,
                          this);
    btnSearch->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnCheck);
    buttons->addStretch();
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnSave);

    cbAllHits = MakeCheckBox("cbAllHits", u"Всички"_s, u"Избери всички или нито едно"_s, this);
    cbKindFilter = new QComboBox(this);
    cbKindFilter->setObjectName(u"cbKindFilter"_s);
    cbKindFilter->setToolTip(u"Показва намереното от един вид; „Всички“ избира показаните"_s);
    lbHitCount = new QLabel(this);
    lbHitCount->setObjectName(u"lbHitCount"_s);
    auto* count = new QHBoxLayout;
    count->addWidget(cbAllHits);
    count->addWidget(cbKindFilter);
    count->addStretch();
    count->addWidget(lbHitCount);
    lbHitKinds = new QLabel(this);
    lbHitKinds->setObjectName(u"lbHitKinds"_s);
    lbHitKinds->setWordWrap(true);

    lvHits = new QTreeWidget(this);
    lvHits->setObjectName(u"lvHits"_s);
    lvHits->setColumnCount(4);
    lvHits->setHeaderLabels({u"Стр."_s, u"Намерено"_s, u"Източник"_s, u"Вид"_s});
    // Right clicks go to ShowHitMenu; eventFilter catches Space.
    lvHits->setContextMenuPolicy(Qt::CustomContextMenu);
    lvHits->installEventFilter(this);
    lvHits->setRootIsDecorated(false);
    lvHits->setUniformRowHeights(true);
    lvHits->setAllColumnsShowFocus(true);
    // At most one row is selected, so the selection and the current item point to the same hit.
    lvHits->setSelectionMode(QAbstractItemView::SingleSelection);
    lvHits->setItemDelegateForColumn(ColText, new THitTextDelegate(lvHits));
    // Only the text column stretches; the other three take the width of their contents.
    lvHits->header()->setStretchLastSection(false);
    lvHits->header()->setSectionResizeMode(ColPage, QHeaderView::ResizeToContents);
    lvHits->header()->setSectionResizeMode(ColText, QHeaderView::Stretch);
    lvHits->header()->setSectionResizeMode(ColSource, QHeaderView::ResizeToContents);
    lvHits->header()->setSectionResizeMode(ColKind, QHeaderView::ResizeToContents);

    btnMark =
        MakeButton("btnMark", u"Маркирай избраните"_s,
                   u"Запълни избраните места с цвета за рисуване, на всички страници"_s, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edFindText);
    auto* options = new QHBoxLayout;
    options->addWidget(cbWholeWord);
    options->addWidget(cbRegex);
    options->addStretch();
    layout->addLayout(options);
    auto* moreOptions = new QHBoxLayout;
    moreOptions->addWidget(cbIgnoreSpaces);
    moreOptions->addWidget(cbBurnWholeWords);
    moreOptions->addStretch();
    layout->addLayout(moreOptions);
    layout->addWidget(identifiers);
    auto* exceptions = new QGridLayout;
    exceptions->addWidget(exceptionsLabel, 0, 0, Qt::AlignTop);
    exceptions->addWidget(edExceptions, 0, 1, 1, 2);
    exceptions->addWidget(labelLabel, 1, 0);
    exceptions->addWidget(cbLabel, 1, 1);
    exceptions->addWidget(edLabelText, 1, 2);
    exceptions->setColumnStretch(2, 1);
    layout->addLayout(exceptions);
    layout->addLayout(buttons);
    layout->addSpacing(6);
    layout->addLayout(count);
    layout->addWidget(lbHitKinds);
    // Stretch 1 gives the list all the height the other rows do not need.
    layout->addWidget(lvHits, 1);
    layout->addWidget(btnMark);

    connect(btnSearch, &QPushButton::clicked, this, &TFindPanel::SearchClicked);
    connect(btnCheck, &QPushButton::clicked, this, &TFindPanel::CheckClicked);
    // A whole word is burned only for what is found inside words.
    connect(cbWholeWord, &QCheckBox::toggled, cbBurnWholeWords, &QCheckBox::setDisabled);
    connect(btnLoad, &QPushButton::clicked, this, &TFindPanel::LoadClicked);
    connect(btnSave, &QPushButton::clicked, this, &TFindPanel::SaveClicked);
    connect(btnMark, &QPushButton::clicked, this, &TFindPanel::MarkClicked);
    // clicked comes only from user clicks, not from the setCheckState calls in UpdateHitControls,
    // so refreshing the box never runs AllHitsClicked.
    connect(cbAllHits, &QCheckBox::clicked, this, &TFindPanel::AllHitsClicked);
    connect(cbPersonal, &QCheckBox::clicked, this, &TFindPanel::PersonalClicked);
    // FillKindFilter refills the box with its signals blocked, so only other changes of the choice
    // reach KindFilterChanged.
    connect(cbKindFilter, &QComboBox::currentIndexChanged, this, &TFindPanel::KindFilterChanged);
    connect(lvHits, &QTreeWidget::customContextMenuRequested, this, &TFindPanel::ShowHitMenu);
    // itemChanged follows each tick change and refreshes the counts; bulk changes block it and
    // call UpdateHitControls themselves.
    connect(lvHits, &QTreeWidget::itemChanged, this, &TFindPanel::HitChecked);
    connect(lvHits, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // A cleared current item is sent as -1. Otherwise the row's stored index is sent, so the
        // right hit is named whatever rows are hidden.
        emit HitSelected(item ? item->data(ColPage, HitIndexRole).toInt() : -1);
    });
    // Enter or a double click shows a hit again after the page was left.
    connect(lvHits, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        emit HitSelected(item->data(ColPage, HitIndexRole).toInt());
    });
}

// Enter and keypad Enter are always consumed here. Without Shift they search, but only while the
// search button is enabled. With Shift the new line is inserted by hand, since the key never
// reaches the editor.
bool TFindPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edFindText && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                edFindText->insertPlainText(u"\n"_s);
            else if (btnSearch->isEnabled())
                emit SearchClicked();
            return true;
        }
    }
    // Space ticks or unticks the current hit, whichever column has the focus.
    if (watched == lvHits && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        // Space is taken only when there is a current item. The check state lives in the page
        // column, and the change emits itemChanged, so the counts follow.
        if (QTreeWidgetItem* item = lvHits->currentItem()) {
            item->setCheckState(ColPage, item->checkState(ColPage) == Qt::Checked ? Qt::Unchecked
                                                                                   : Qt::Checked);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Plain texts are trimmed, while expression lines are kept as typed; blank lines are skipped
// either way. "  Smith " gives the text "Smith", but as an expression it stays "  Smith ".
TFindSettings TFindPanel::Settings() const {
    TFindSettings settings;
    const QStringList lines = edFindText->toPlainText().split(u'\n');
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // An expression is taken as typed: its spaces may be meant.
        if (cbRegex->isChecked())
            settings.regexes << line;
        else
            settings.texts << line.trimmed();
    }
    // Identifiers come out in kAllIdentifiers order, whatever order they were ticked in.
    for (std::size_t k = 0; k < kAllIdentifiers.size(); ++k) {
        if (cbIdentifiers[k]->isChecked())
            settings.identifiers.push_back(kAllIdentifiers[k]);
    }
    settings.wholeWord = cbWholeWord->isChecked();
    settings.ignoreSpacesInNumbers = cbIgnoreSpaces->isChecked();
    // Read even while the box is disabled by whole words.
    settings.burnWholeWords = cbBurnWholeWords->isChecked();
    for (const QString& line : edExceptions->toPlainText().split(u'\n')) {
        if (!line.trimmed().isEmpty())
            settings.keep << line.trimmed();
    }
    // No control shows these two: they hold the values of the last SetSettings, or the members'
    // initial values before any.
    settings.caseSensitive = FCaseSensitive;
    settings.joinHyphenatedWords = FJoinHyphenatedWords;
    return settings;
}

// Only the text item depends on the line edit; when that is left blank, it gives the same default
// label as the no-label item.
TMarkLabel TFindPanel::MarkLabel() const {
    switch (cbLabel->currentIndex()) {
    case LabelKind:
        return {TMarkLabel::TMode::Kind, {}};
    case LabelInitials:
        return {TMarkLabel::TMode::Initials, {}};
    case LabelText:
        if (!edLabelText->text().trimmed().isEmpty())
            return {TMarkLabel::TMode::Text, edLabelText->text().trimmed()};
        return {};
    default:
        return {};
    }
}

// One box governs all lines, so when any expression is present the plain texts are escaped and the
// box is ticked: "a.b" becomes "a\.b" and still matches only itself. Texts come first, then
// expressions, so reading Settings back gives every line as an expression.
void TFindPanel::SetSettings(const TFindSettings& settings) {
    QStringList lines;
    const bool expressions = !settings.regexes.isEmpty();
    for (const QString& text : settings.texts)
        lines << (expressions ? QRegularExpression::escape(text) : text);
    lines << settings.regexes;
    edFindText->setPlainText(lines.join(u'\n'));
    cbRegex->setChecked(expressions);
    cbWholeWord->setChecked(settings.wholeWord);
    cbIgnoreSpaces->setChecked(settings.ignoreSpacesInNumbers);
    cbBurnWholeWords->setChecked(settings.burnWholeWords);
    // Setting these boxes fires their toggled signals, so the preset's box follows the kinds, as
    // the whole-word burn box already followed whole words above.
    for (std::size_t k = 0; k < kAllIdentifiers.size(); ++k) {
        const auto& wanted = settings.identifiers;
        cbIdentifiers[k]->setChecked(std::find(wanted.begin(), wanted.end(), kAllIdentifiers[k]) !=
                                     wanted.end());
    }
    edExceptions->setPlainText(settings.keep.join(u'\n'));
    FCaseSensitive = settings.caseSensitive;
    FJoinHyphenatedWords = settings.joinHyphenatedWords;
}

// All kinds ticked check the box, some ticked mark it partly, and none untick it.
void TFindPanel::UpdatePersonal() {
    const auto checked = std::count_if(cbIdentifiers.begin(), cbIdentifiers.end(),
                                       [](const QCheckBox* box) { return box->isChecked(); });
    cbPersonal->setCheckState(checked == qsizetype(cbIdentifiers.size()) ? Qt::Checked
                              : checked > 0                               ? Qt::PartiallyChecked
                                                                          : Qt::Unchecked);
}

// The closing call sets the box from the kinds, replacing whatever state the click itself left on
// it.
void TFindPanel::PersonalClicked() {
    // Partly checked, a click ticks every kind; all ticked, it unticks them.
    const bool all = std::all_of(cbIdentifiers.begin(), cbIdentifiers.end(),
                                 [](const QCheckBox* box) { return box->isChecked(); });
    for (QCheckBox* box : cbIdentifiers)
        box->setChecked(!all);
    UpdatePersonal();
}

void TFindPanel::SetHits(std::vector<TFindHit> hits) {
    FHits = std::move(hits);
    {
        // With the list's signals blocked, clearing and filling fire neither itemChanged nor
        // currentItemChanged row by row; the single HitSelected(-1) at the end stands for them.
        const QSignalBlocker quiet(lvHits);
        lvHits->clear();
        QList<QTreeWidgetItem*> items;
        items.reserve(qsizetype(FHits.size()));
        for (std::size_t k = 0; k < FHits.size(); ++k) {
            const TFindHit& hit = FHits[k];
            auto* item = new QTreeWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // Every new hit starts ticked.
            item->setCheckState(ColPage, Qt::Checked);
            // Pages are shown counting from 1.
            item->setText(ColPage, QString::number(hit.page + 1));
            item->setTextAlignment(ColPage, Qt::AlignRight | Qt::AlignVCenter);
            // The row keeps its hit's index into FHits, which CheckedHits and the HitSelected
            // signals read back.
            item->setData(ColPage, HitIndexRole, int(k));
            item->setText(ColText, hit.context);
            // Stored as qlonglong to match the delegate's toLongLong. The hit text's length
            // becomes the length of the bold part within the context.
            item->setData(ColText, HitStartRole, qlonglong(hit.contextStart));
            item->setData(ColText, HitLengthRole, qlonglong(hit.text.size()));
            const QString tip = u"%1\n\n%2\n\nНамерено като: %3"_s.arg(hit.text, hit.context, hit.what);
            item->setToolTip(ColPage, tip);
            item->setToolTip(ColText, tip);
            item->setText(ColKind, KindLabel(KindOf(hit)));
            item->setData(ColKind, HitKindRole, KindOf(hit));
            item->setToolTip(ColKind, tip);
            item->setText(ColSource, hit.fromOcr ? u"OCR"_s : u"текст"_s);
            item->setToolTip(ColSource, hit.fromOcr
                                            ? u"Текстът на страницата е разпознат в изображението"_s
                                            : u"Текстът е прочетен от текстовия слой на PDF"_s);
            items << item;
        }
        lvHits->addTopLevelItems(items);
    }
    // FillKindFilter resets the filter to all kinds, and the new rows are visible, so the old
    // filter leaves no row hidden.
    FillKindFilter();
    UpdateHitControls();
    // Tells the controller that no hit is chosen, so it drops any outline that belonged to the old
    // hits.
    emit HitSelected(-1);
}

void TFindPanel::ClearHits() {
    SetHits({});
}

// Hidden rows count too: a tick stays in force while the filter hides its row.
std::size_t TFindPanel::CheckedCount() const {
    std::size_t count = 0;
    for (int row = 0; row < lvHits->topLevelItemCount(); ++row) {
        if (lvHits->topLevelItem(row)->checkState(ColPage) == Qt::Checked)
            ++count;
    }
    return count;
}

// Ticked rows hidden by the kind filter are included, in list order; each maps to its hit through
// the stored index.
std::vector<TFindHit> TFindPanel::CheckedHits() const {
    std::vector<TFindHit> checked;
    for (int row = 0; row < lvHits->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = lvHits->topLevelItem(row);
        if (item->checkState(ColPage) == Qt::Checked)
            checked.push_back(FHits[std::size_t(item->data(ColPage, HitIndexRole).toInt())]);
    }
    return checked;
}

// Clearing the current item emits currentItemChanged with null, which the panel sends on as
// HitSelected(-1).
void TFindPanel::Deselect() {
    lvHits->setCurrentItem(nullptr);
    lvHits->clearSelection();
}

// Also governs Enter in the search text, which eventFilter checks against the search button.
void TFindPanel::SetSearchEnabled(bool enabled) {
    btnSearch->setEnabled(enabled);
    btnCheck->setEnabled(enabled);
}

void TFindPanel::HitChecked() {
    UpdateHitControls();
}

// Only shown rows decide and change. If all of them are ticked they are unticked; otherwise all
// are ticked. For example, the filter shows 3 rows, 2 of them ticked, so all 3 become ticked,
// while hidden rows keep their state.
void TFindPanel::AllHitsClicked() {
    // The rows shown: every hit, or those of the kind the filter shows.
    bool allChecked = true;
    for (int row = 0; row < lvHits->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = lvHits->topLevelItem(row);
        allChecked = allChecked && (item->isHidden() || item->checkState(ColPage) == Qt::Checked);
    }
    {
        const QSignalBlocker quiet(lvHits);
        for (int row = 0; row < lvHits->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = lvHits->topLevelItem(row);
            if (!item->isHidden())
                item->setCheckState(ColPage, allChecked ? Qt::Unchecked : Qt::Checked);
        }
    }
    // With itemChanged blocked, the view is repainted and the counts refreshed here.
    lvHits->viewport()->update();
    UpdateHitControls();
}

void TFindPanel::FillKindFilter() {
    const QSignalBlocker quiet(cbKindFilter);
    cbKindFilter->clear();
    // The first item, with data -1, shows every kind; KindFilterChanged treats a negative kind as
    // no filter.
    cbKindFilter->addItem(u"Всички видове"_s, -1);
    std::vector<int> counts(std::size_t(TextKind) + 1, 0);
    for (const TFindHit& hit : FHits)
        ++counts[std::size_t(KindOf(hit))];
    for (int kind = 0; kind <= TextKind; ++kind) {
        if (counts[std::size_t(kind)] > 0)
            cbKindFilter->addItem(u"%1 (%2)"_s.arg(KindLabel(kind)).arg(counts[std::size_t(kind)]),
                                  kind);
    }
    // More than two items means at least two kinds; with only one kind, the filter could only show
    // the rows already shown.
    cbKindFilter->setEnabled(cbKindFilter->count() > 2);
    lbHitKinds->setText(CountsByKind(FHits));
    // The line of counts by kind is hidden when there are no hits.
    lbHitKinds->setVisible(!FHits.empty());
}

void TFindPanel::KindFilterChanged() {
    const int kind = cbKindFilter->currentData().toInt();
    for (int row = 0; row < lvHits->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = lvHits->topLevelItem(row);
        // A hidden row keeps its tick, so it still counts for the Mark button and CheckedHits.
        item->setHidden(kind >= 0 && item->data(ColKind, HitKindRole).toInt() != kind);
    }
    UpdateHitControls();
}

void TFindPanel::CheckKind(bool checked) {
    const QTreeWidgetItem* current = lvHits->currentItem();
    if (!current)
        return;
    // Every row of the current row's kind is set with signals blocked, and then the counts are
    // refreshed once.
    const int kind = current->data(ColKind, HitKindRole).toInt();
    {
        const QSignalBlocker quiet(lvHits);
        for (int row = 0; row < lvHits->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = lvHits->topLevelItem(row);
            if (item->data(ColKind, HitKindRole).toInt() == kind)
                item->setCheckState(ColPage, checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    lvHits->viewport()->update();
    UpdateHitControls();
}

void TFindPanel::ShowHitMenu(const QPoint& position) {
    QTreeWidgetItem* item = lvHits->itemAt(position);
    if (!item)
        return;
    // Making the row current emits HitSelected for it, and CheckKind reads the kind from the
    // current item.
    lvHits->setCurrentItem(item);
    const QString kind = KindLabel(item->data(ColKind, HitKindRole).toInt());
    QMenu menu(this);
    menu.addAction(u"Избери всички от вида „%1“"_s.arg(kind), this, [this] { CheckKind(true); });
    menu.addAction(u"Откажи всички от вида „%1“"_s.arg(kind), this, [this] { CheckKind(false); });
    // exec blocks until the menu closes, so the menu on the stack outlives its actions; the point
    // is in viewport coordinates, hence the mapping.
    menu.exec(lvHits->viewport()->mapToGlobal(position));
}

void TFindPanel::UpdateHitControls() {
    const std::size_t checked = CheckedCount();
    const std::size_t found = FHits.size();
    // The ticked count is shown only when it differs from the found count: 12 found with 9 ticked
    // shows both numbers, and 12 with 12 shows one.
    lbHitCount->setText(checked == found ? u"Намерени: %1"_s.arg(found)
                                         : u"Намерени: %1, избрани: %2"_s.arg(found).arg(checked));
    std::size_t shown = 0;
    std::size_t shownChecked = 0;
    for (int row = 0; row < lvHits->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = lvHits->topLevelItem(row);
        if (item->isHidden())
            continue;
        ++shown;
        shownChecked += item->checkState(ColPage) == Qt::Checked ? 1 : 0;
    }
    cbAllHits->setEnabled(shown > 0);
    // The All box reflects shown rows only, while the Mark button follows every ticked hit, hidden
    // or not.
    cbAllHits->setCheckState(shown > 0 && shownChecked == shown ? Qt::Checked
                             : shownChecked > 0                 ? Qt::PartiallyChecked
                                                                : Qt::Unchecked);
    btnMark->setEnabled(checked > 0);
}

} // namespace inkveil
