#pragma once
// The journal window ("Dziennik"): every programming action of the journal in a table, newest
// first, sortable by any column and filtered by a text found in any column. From the selected
// entry it loads the settings back into their panel ("Wczytaj ustawienia"), saves the
// commissioning sheet ("Protokół PDF"); "Eksportuj" saves a copy of the whole journal. File
// dialogs and messages go through the interaction, as everywhere else.

#include "journal/journal.h"

#include <QWidget>
#include <optional>

class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace nx410 {

class Interaction;

class JournalWindow : public QWidget {
    Q_OBJECT
public:
    JournalWindow(const Journal& journal, Interaction& ui, QWidget* parent = nullptr);

    // Reads the journal again (the window shows what was there when it was opened).
    void reload();

    // The entry of the selected row, if any.
    std::optional<JournalEntry> selectedEntry() const;
    // Selects the row shown at this place (0: the top row).
    void selectRow(int row);
    int rowCount() const;
    // The text shown in a cell of the table as it is sorted and filtered now.
    QString cellText(int row, int column) const;

    // The three buttons.
    void loadSettings();
    void saveSheet();
    void exportJournal();

    QTableView* table() const { return table_; }
    QLineEdit* filterBox() const { return filter_; }

signals:
    // "Wczytaj ustawienia": the selected entry's system (its id, "okt") and its settings record.
    void loadRequested(const QString& system, const QByteArray& record);

private:
    void updateButtons();

    const Journal& journal_;
    Interaction& ui_;
    QList<JournalEntry> entries_;
    QStandardItemModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QTableView* table_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* sheet_ = nullptr;
    QPushButton* export_ = nullptr;
};

// Texts of the journal window.
inline const QString kJournalWindowTitle = QStringLiteral("Dziennik programowania");
inline const QString kCannotWriteFile = QStringLiteral("Nie można zapisać pliku:\n");

} // namespace nx410
