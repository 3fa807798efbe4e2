#pragma once

#include "findmark.h"
#include "marklabel.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace inkveil {

// The "find and mark" panel beside the page: what to look for, the hits of the last search
// with a check box each, and the buttons that start the work. The panel only holds and shows;
// the main window reads the pages, burns the marks and answers its signals.
class TFindPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFindPanel(QWidget* parent = nullptr);

    // What the controls ask for: each line of the text field a text or, with "Регулярен
    // израз", an expression; blank lines left out. Settings the panel has no control for
    // (case, hyphenated words) are those of the list loaded last.
    TFindSettings Settings() const;
    // Sets the controls to the settings. A list with both texts and expressions shows the
    // texts as expressions that match them literally, so that one field holds them all.
    void SetSettings(const TFindSettings& settings);

    // The hits of a search, every one checked; replaces those shown.
    void SetHits(std::vector<TFindHit> hits);
    void ClearHits();
    const std::vector<TFindHit>& Hits() const { return FHits; }
    // The hits whose check box is set, in list order.
    std::vector<TFindHit> CheckedHits() const;
    // No hit is chosen any more (the outline of the last one is to go).
    void Deselect();
    // Whether a document is open to search in (and to check).
    void SetSearchEnabled(bool enabled);
    // What the boxes burned over the hits say ("Надпис").
    TMarkLabel MarkLabel() const;

    QPlainTextEdit* edFindText;
    QCheckBox* cbWholeWord;
    QCheckBox* cbRegex;
    QCheckBox* cbIgnoreSpaces;
    QCheckBox* cbBurnWholeWords;
    // Every kind of personal data at once ("Лични данни"), partly checked for some.
    QCheckBox* cbPersonal;
    // One per identifier, in the order of kAllIdentifiers.
    std::vector<QCheckBox*> cbIdentifiers;
    // Texts and identifiers never marked, one a line ("Изключения").
    QPlainTextEdit* edExceptions;
    // What a burned box says: nothing, the kind, initials or the text of edLabelText.
    QComboBox* cbLabel;
    QLineEdit* edLabelText;
    QPushButton* btnSearch;
    QPushButton* btnCheck;
    QPushButton* btnLoad;
    QPushButton* btnSave;
    QCheckBox* cbAllHits;
    // Shows the hits of one kind only; "Всички видове" first.
    QComboBox* cbKindFilter;
    QTreeWidget* lvHits;
    QLabel* lbHitCount;
    // How many hits of each kind ("ЕГН 4, имена 12").
    QLabel* lbHitKinds;
    QPushButton* btnMark;

signals:
    void SearchClicked();
    // "Проверка": what of the targets can still be read in the pixels.
    void CheckClicked();
    void MarkClicked();
    void LoadClicked();
    void SaveClicked();
    // A hit was chosen in the list (index into Hits()), or none is any more (-1).
    void HitSelected(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void HitChecked();
    void AllHitsClicked();
    void UpdateHitControls();
    void UpdatePersonal();
    void PersonalClicked();
    void KindFilterChanged();
    void FillKindFilter();
    // Ticks or unticks every hit of the kind of the list's current row.
    void CheckKind(bool checked);
    void ShowHitMenu(const QPoint& position);
    std::size_t CheckedCount() const;

    std::vector<TFindHit> FHits;
    bool FCaseSensitive = false;
    bool FJoinHyphenatedWords = false;
};

} // namespace inkveil
