#pragma once
// The journal window ("Dziennik"): every programming action of the journal in a table, newest
// first, sortable by any column and filtered by a text found in any column. From the selected
// entry it loads the settings back into their panel ("Wczytaj ustawienia"), saves the
// commissioning sheet ("Protokół PDF"); "Eksportuj" saves a copy of the whole journal. The
// sheet and the copy are the installer's actions (so, while another action runs, they are refused
// and the window's status line says why); file dialogs and messages go through the interaction,
// as everywhere else.
//
// The table reads the register of programmed transmitters (register/register_browser.h) on a
// connection of its own: opening, sorting by any column and filtering each read one page from
// the column's index, and the view asks for the next page as it is scrolled to the end, so
// they cost about the same at 10^6 entries as at 10^3. A filter that finds few rows looks
// through a bounded number of rows per turn of the event loop, the window counting what it
// found, so the program never freezes. Entries written by this program or another (another
// window, nx410ctl) show while the window is open: it looks at the register's data version on
// a timer and when an action ends, and puts the entries completed since in their places.
// Closing the window gives back what it held.

#include "journal/journal.h"
#include "register/register_browser.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QWidget>
#include <memory>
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

// The table's rows: the register's entries in the order chosen, those the filter finds, the
// pages read so far. A row holds the entry's key only; the cells of the rows drawn are read
// when drawn and kept for a while.
class JournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit JournalTableModel(QObject* parent = nullptr);

    // Reads this register from now on (null: shows nothing); the first page at once.
    void attach(RegisterBrowser* browser);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The shown text of a cell of an entry (the message without its leading blanks).
    QString cellText(qint64 entry, int column) const;
    // Shows only the entries holding `text` in any column (any case); empty: all.
    void setFilter(const QString& text);
    const QString& filter() const { return filter_; }
    // The entries the register completed since the model last looked take their places.
    // True when any did.
    bool takeCompleted();

    // The entry (its id in the register) shown in a row, and the row an entry shows in (-1: not
    // among the rows read).
    qint64 entryAt(int row) const;
    int rowOf(qint64 entry) const;
    // The entry's cells, read when first asked for.
    const RegisterBrowser::Row* cells(qint64 entry) const;

    // Entries in the register.
    qint64 total() const { return total_; }
    // Rows are still being looked for (a filter that finds few).
    bool isSearching() const { return searching_; }
    // Looks on until the page asked for is full or the order is at its end.
    void finishSearching();
    // No more rows in this order and filter.
    bool atEnd() const { return atEnd_; }
    // Bytes held (keys and cells), for the window's budget.
    qint64 memoryBytes() const;

    // Rows a page holds, and rows one turn of a search looks at.
    static constexpr int kPage = 128;
    static constexpr int kScanBudget = 4000;

signals:
    // The page asked for is full, or the order is at its end.
    void pageFilled();

private:
    void restart();
    void searchSome();
    RegisterBrowser::Order order() const;

    RegisterBrowser* browser_ = nullptr;
    QStringList actionTitles_, actionNames_; // by journalActions()
    QStringList resultTitles_, resultNames_;
    QStringList actionsRanked_, resultsRanked_; // stored names in the order of their titles
    int sortColumn_ = 0;
    Qt::SortOrder sortOrder_ = Qt::DescendingOrder;
    QString filter_;
    RegisterBrowser::Filter found_;
    std::vector<RegisterBrowser::Key> keys_; // the rows
    std::optional<RegisterBrowser::Key> last_; // the last row of the order looked at
    bool atEnd_ = false;
    std::size_t wanted_ = 0;
    bool searching_ = false;
    qint64 total_ = 0;
    QTimer* searchTimer_ = nullptr;
    mutable QHash<qint64, RegisterBrowser::Row> cells_;
};

class JournalWindow : public QWidget {
    Q_OBJECT
public:
    // The window shows the actions' journal and talks to the user through their interaction.
    explicit JournalWindow(InstallerActions& actions, QWidget* parent = nullptr);
    ~JournalWindow() override;

    // Shows the entries the register completed since the window last looked (this program's
    // or another's); the main window calls this after every action, the window's timer every
    // kPollMs. Cheap when nothing changed. A closed window holds nothing and reads nothing.
    void follow();
    // The same, for the "Dziennik" menu item (the window shown again).
    void reload() { follow(); }

    // True while a filter that finds few rows is still looking for a page of them.
    bool isLoading() const;
    // Looks for the rest of that page at once (tests, the benchmark).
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
    JournalTableModel* model() const { return model_; }

    // The pause after the last keystroke before the filter applies.
    static constexpr int kFilterPauseMs = 250;
    // How often an open window looks for entries written by another program.
    static constexpr int kPollMs = 500;

signals:
    // "Wczytaj ustawienia": the selected entry's system (its id, "okt") and its settings record.
    void loadRequested(const QString& system, const QByteArray& record);
    // The table shows the register (after opening, or new entries after a follow).
    void loaded();
    // The filter box's text now decides the rows shown.
    void filterApplied();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void openRegister();
    void pageFilled();
    void widenColumnsToContents();
    void release();
    void updateButtons();
    void updateStatus();
    void keepSelection(qint64 entry);
    qint64 selectedEntryId() const;
    // A refused action: the status line says why (until the journal next changes).
    void showRefusal(const ActionOutcome& outcome);

    InstallerActions& actions_;
    Interaction& ui_;
    std::unique_ptr<RegisterBrowser> browser_;
    qint64 dataVersion_ = -1;
    qint64 keep_ = -1; // the entry selected when the rows were read anew
    JournalTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QTimer* filterTimer_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* sheet_ = nullptr;
    QPushButton* export_ = nullptr;
    bool filtering_ = false; // filterApplied is owed once the page is full
    bool released_ = false;
    QString error_;
};

// Texts of the journal window.
inline const QString kJournalWindowTitle = QStringLiteral("Dziennik programowania");
inline const QString kCannotReadJournal = QStringLiteral("Nie można odczytać dziennika programowania.");

} // namespace nx410
