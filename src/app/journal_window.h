#pragma once
// The journal window ("Dziennik"): every programming action of the journal in a table, newest
// first, sortable by any column and filtered by a text found in any column. From the selected
// entry it loads the settings back into their panel ("Wczytaj ustawienia"), saves the
// commissioning sheet ("Protokół PDF"); "Eksportuj" saves a copy of the whole journal. The
// sheet and the copy are the installer's actions (so, while another action runs, they are refused
// and the window's status line says why); file dialogs and messages go through the interaction,
// as everywhere else.
//
// A journal of years holds 10^5 lines: the table is a model over the compact store (see
// journal/journal_store.h), a cell is formatted only when drawn, and filling, sorting and
// filtering are one pass each. A long journal is read in slices between events, the window
// counting the entries read, so the program never freezes; later only the lines appended since
// are read (follow()). Closing the window gives back what it held.

#include "journal/journal.h"
#include "journal/journal_store.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace nx410 {

class Interaction;
class InstallerActions;
struct ActionOutcome;

// The table's rows over a store: which entries show (the filter) and in which order (the sort).
class JournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit JournalTableModel(const JournalStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The shown text of a cell (the message without its leading blanks).
    QString cellText(qsizetype entry, int column) const;
    // Shows only the entries holding `text` in any column (any case); empty: all.
    void setFilter(const QString& text);
    const QString& filter() const { return filter_; }
    // The store gained entries from `from` on: they take their places in the order.
    void entriesAdded(qsizetype from);
    // The store was cleared or filled anew.
    void storeReset();

    // The store's entry shown in a row, and the row an entry shows in (-1: filtered out).
    qsizetype entryAt(int row) const;
    int rowOf(qsizetype entry) const;

private:
    bool less(quint32 a, quint32 b) const;
    void sortAll();
    void rebuildShown();

    const JournalStore& store_;
    QStringList actionTitles_; // by action index
    QStringList resultTitles_; // by result
    std::vector<int> actionRank_; // the titles' alphabetical order, by action index
    std::vector<int> resultRank_;
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
    QString filter_;
    std::vector<quint32> sorted_;  // every entry, in the sort order
    std::vector<char> matches_;    // by entry: the filter holds
    std::vector<quint32> shown_;   // the rows: sorted_ filtered
};

class JournalWindow : public QWidget {
    Q_OBJECT
public:
    // The window shows the actions' journal and talks to the user through their interaction.
    explicit JournalWindow(InstallerActions& actions, QWidget* parent = nullptr);
    ~JournalWindow() override;

    // Takes the lines appended to the journal since it last read it; a file that shrank or was
    // replaced is read afresh. The main window calls this after every action; cheap when
    // nothing changed. A closed window holds nothing and reads nothing.
    void follow();
    // The same, for the "Dziennik" menu item (the window shown again).
    void reload() { follow(); }

    // True while a long journal is still being read in slices.
    bool isLoading() const { return loading_; }
    // Reads the rest of a journal being read in slices at once (tests, the benchmark).
    void finishLoading();

    // The entry of the selected row, if any.
    std::optional<JournalEntry> selectedEntry() const;
    // Selects the row shown at this place (0: the top row).
    void selectRow(int row);
    int rowCount() const;
    // The text shown in a cell of the table as it is sorted and filtered now.
    QString cellText(int row, int column) const;
    // Applies the filter box's text now rather than after the pause in typing.
    void applyFilter();

    // The three buttons.
    void loadSettings();
    void saveSheet();
    void exportJournal();

    QTableView* table() const { return table_; }
    QLineEdit* filterBox() const { return filter_; }
    const JournalStore& store() const { return store_; }
    JournalTableModel* model() const { return model_; }

    // The pause after the last keystroke before the filter applies.
    static constexpr int kFilterPauseMs = 250;

signals:
    // "Wczytaj ustawienia": the selected entry's system (its id, "okt") and its settings record.
    void loadRequested(const QString& system, const QByteArray& record);
    // The journal was read to its end (after opening or a follow) and the table shows it.
    void loaded();
    // The filter box's text now decides the rows shown.
    void filterApplied();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void readSlice();
    void widenColumnsToContents();
    void release();
    void updateButtons();
    void updateStatus();
    void keepSelection(qsizetype entry);
    qsizetype selectedEntryIndex() const;
    // A refused action: the status line says why (until the journal next changes).
    void showRefusal(const ActionOutcome& outcome);

    InstallerActions& actions_;
    const Journal& journal_;
    Interaction& ui_;
    JournalStore store_;
    JournalFollower follower_;
    JournalTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTimer* filterTimer_ = nullptr;
    QTimer* sliceTimer_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* sheet_ = nullptr;
    QPushButton* export_ = nullptr;
    bool loading_ = false;
    bool placed_ = false;
    bool released_ = false;
    QString error_;
};

// Texts of the journal window.
inline const QString kJournalWindowTitle = QStringLiteral("Dziennik programowania");
inline const QString kCannotReadJournal = QStringLiteral("Nie można odczytać dziennika programowania.");

} // namespace nx410
