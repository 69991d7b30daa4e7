#include "app/journal_window.h"

#include "actions/actions.h"
#include "journal/sheet.h"
#include "base/errors.h"
#include "link/interaction.h"
#include "systems/system.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace nx410 {

namespace {

const QStringList kHeaders = {
    QStringLiteral("Data i godzina"), QStringLiteral("Czynność"),  QStringLiteral("Plik"),
    QStringLiteral("Nr systemu"),     QStringLiteral("Nadajnik"),  QStringLiteral("Wersja"),
    QStringLiteral("Wynik"),          QStringLiteral("Komunikat"), QStringLiteral("Bloki"),
};
enum Column {
    TimeColumn,
    ActionColumn,
    FileColumn,
    SystemColumn,
    TransmitterColumn,
    VersionColumn,
    ResultColumn,
    MessageColumn,
    BlocksColumn
};

// The cells of this many entries are kept; beyond it they are read again when drawn.
constexpr qsizetype kCellsKept = 4096;

QString resultWord(JournalResult r) { return QString::fromUtf8(journalResultWords(r).window); }

QString trimmedFront(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
        ++i;
    return s.mid(i);
}

// The stored names in the alphabetical order of their titles.
QStringList ranked(const QStringList& names, const QStringList& titles)
{
    std::vector<qsizetype> order(static_cast<std::size_t>(names.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return titles[a] < titles[b]; });
    QStringList out;
    for (const qsizetype i : order)
        out << names[i];
    return out;
}

} // namespace

// ---- the model ----

JournalTableModel::JournalTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    for (const QString& a : journalActions()) {
        actionNames_ << a;
        actionTitles_ << actionTitle(a);
    }
    // An interrupted exchange and a PIN not given share their stored name ("cancelled"): the
    // register sorts and searches by stored name, each row shows its own words (cellText).
    for (const JournalResultWords& words : journalResults()) {
        const QString name = journalResultName(words.result);
        const qsizetype known = resultNames_.indexOf(name);
        if (known < 0) {
            resultNames_ << name;
            resultTitles_ << resultWord(words.result);
        } else {
            resultTitles_[known] += QLatin1Char(' ') + resultWord(words.result);
        }
    }
    actionsRanked_ = ranked(actionNames_, actionTitles_);
    resultsRanked_ = ranked(resultNames_, resultTitles_);
    // A search that finds few rows goes on between events, a bounded number of rows at a time.
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(0);
    connect(searchTimer_, &QTimer::timeout, this, &JournalTableModel::searchSome);
}

void JournalTableModel::attach(RegisterBrowser* browser)
{
    browser_ = browser;
    restart();
}

int JournalTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

int JournalTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kHeaders.size());
}

const RegisterBrowser::Row* JournalTableModel::cells(qint64 entry) const
{
    if (const auto found = cells_.constFind(entry); found != cells_.constEnd())
        return &found.value();
    if (!browser_ || !browser_->isOpen())
        return nullptr;
    std::optional<RegisterBrowser::Row> row;
    try {
        row = browser_->row(entry);
    } catch (const FileError&) {
        return nullptr; // the window says so at its next look at the register
    }
    if (!row)
        return nullptr;
    if (cells_.size() >= kCellsKept)
        cells_.clear();
    return &cells_.emplace(entry, std::move(*row)).value();
}

QString JournalTableModel::cellText(qint64 entry, int column) const
{
    const RegisterBrowser::Row* r = cells(entry);
    if (!r)
        return {};
    switch (column) {
    case TimeColumn:
        return r->time;
    case ActionColumn: {
        const qsizetype i = actionNames_.indexOf(r->action);
        return i < 0 ? r->action : actionTitles_[i];
    }
    case FileColumn:
        return r->file;
    case SystemColumn:
        return r->system;
    case TransmitterColumn:
        return r->transmitter;
    case VersionColumn:
        return r->version;
    case ResultColumn: {
        const auto result = journalResultFromName(r->result, r->message);
        return result ? resultWord(*result) : r->result;
    }
    case MessageColumn:
        // Messages that begin with blanks (some of the program's own do) read better without.
        return trimmedFront(r->message);
    case BlocksColumn:
        return r->blocks;
    default:
        break;
    }
    return {};
}

QVariant JournalTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const qint64 entry = keys_[static_cast<std::size_t>(index.row())].id;
    if (role == Qt::DisplayRole)
        return cellText(entry, index.column());
    // An address given without the team's check that a colleague gave too: the row is marked
    // (an icon in its first cell, the colleague in its tip); its texts stay as they are.
    if (role == Qt::DecorationRole || role == Qt::ToolTipRole) {
        const RegisterBrowser::Row* r = cells(entry);
        if (!r || r->conflictWith.isEmpty())
            return {};
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Konflikt: ten adres nadał też %1").arg(r->conflictWith);
        if (index.column() == 0)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    }
    return {};
}

QVariant JournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kHeaders.size())
        return kHeaders[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

qint64 JournalTableModel::entryAt(int row) const
{
    return row >= 0 && row < rowCount() ? keys_[static_cast<std::size_t>(row)].id : -1;
}

int JournalTableModel::rowOf(qint64 entry) const
{
    const auto found =
        std::find_if(keys_.begin(), keys_.end(), [entry](const RegisterBrowser::Key& k) { return k.id == entry; });
    return found == keys_.end() ? -1 : static_cast<int>(found - keys_.begin());
}

RegisterBrowser::Order JournalTableModel::order() const
{
    RegisterBrowser::Order o;
    o.column = static_cast<RegisterBrowser::Column>(sortColumn_);
    o.descending = sortOrder_ == Qt::DescendingOrder;
    if (sortColumn_ == ActionColumn)
        o.ranked = actionsRanked_;
    else if (sortColumn_ == ResultColumn)
        o.ranked = resultsRanked_;
    return o;
}

void JournalTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    sortColumn_ = column;
    sortOrder_ = order;
    restart();
}

void JournalTableModel::setFilter(const QString& text)
{
    filter_ = text;
    found_ = {};
    if (!text.isEmpty()) {
        found_.folded = text.toCaseFolded().toUtf8();
        // The few action and result titles are searched once each.
        for (qsizetype i = 0; i < actionNames_.size(); ++i)
            if (actionTitles_[i].contains(text, Qt::CaseInsensitive))
                found_.actions << actionNames_[i];
        for (qsizetype i = 0; i < resultNames_.size(); ++i)
            if (resultTitles_[i].contains(text, Qt::CaseInsensitive))
                found_.results << resultNames_[i];
    }
    restart();
}

void JournalTableModel::restart()
{
    searchTimer_->stop();
    beginResetModel();
    std::vector<RegisterBrowser::Key>().swap(keys_);
    cells_.clear();
    last_.reset();
    atEnd_ = browser_ == nullptr;
    searching_ = false;
    wanted_ = kPage;
    total_ = 0;
    if (browser_ && browser_->isOpen()) {
        try {
            total_ = browser_->entries();
        } catch (const FileError&) {
            atEnd_ = true;
        }
    }
    endResetModel();
    if (!atEnd_)
        searchSome();
    else
        emit pageFilled();
}

bool JournalTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !atEnd_ && !searching_;
}

void JournalTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || atEnd_)
        return;
    wanted_ = keys_.size() + kPage;
    if (!searching_)
        searchSome();
}

void JournalTableModel::searchSome()
{
    if (!browser_ || atEnd_ || keys_.size() >= wanted_) {
        searching_ = false;
        return;
    }
    RegisterBrowser::Scan scan;
    try {
        const int want = static_cast<int>(wanted_ - keys_.size());
        // Without a filter every row looked at is shown: the page is one read.
        scan = browser_->scan(order(), found_, last_, want, found_.isEmpty() ? want : kScanBudget);
    } catch (const FileError&) {
        atEnd_ = true;
        searching_ = false;
        emit pageFilled();
        return;
    }
    if (scan.last)
        last_ = scan.last;
    atEnd_ = scan.atEnd;
    if (!scan.found.empty()) {
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(scan.found.size()) - 1);
        for (auto& k : scan.found)
            keys_.push_back(std::move(k));
        endInsertRows();
    }
    if (atEnd_ || keys_.size() >= wanted_) {
        searching_ = false;
        emit pageFilled();
        return;
    }
    // Few rows found among many: look on after the events waiting.
    searching_ = true;
    searchTimer_->start();
}

void JournalTableModel::finishSearching()
{
    while (searching_) {
        searchTimer_->stop();
        searchSome();
    }
}

bool JournalTableModel::takeCompleted()
{
    if (!browser_ || !browser_->isOpen())
        return false;
    const std::vector<qint64> done = browser_->completed();
    if (done.empty())
        return false;
    total_ = browser_->entries();
    const RegisterBrowser::Order o = order();
    for (const qint64 id : done) {
        const auto key = browser_->keyOf(id, o);
        if (!key)
            continue;
        const RegisterBrowser::Row* r = cells(id);
        if (!r || !RegisterBrowser::matches(*r, found_))
            continue;
        // Beyond the rows looked at so far: the next page brings it.
        if (!atEnd_ && (!last_ || o.before(*last_, *key)))
            continue;
        const auto at = std::lower_bound(
            keys_.begin(), keys_.end(), *key,
            [&o](const RegisterBrowser::Key& a, const RegisterBrowser::Key& b) { return o.before(a, b); });
        if (at != keys_.end() && at->id == id)
            continue; // read with a page already
        const int row = static_cast<int>(at - keys_.begin());
        beginInsertRows({}, row, row);
        keys_.insert(at, *key);
        endInsertRows();
    }
    return true;
}

qint64 JournalTableModel::memoryBytes() const
{
    auto bytes = static_cast<qint64>(keys_.capacity()) * static_cast<qint64>(sizeof(RegisterBrowser::Key));
    for (const auto& k : keys_)
        if (k.text.capacity() > 15)
            bytes += static_cast<qint64>(k.text.capacity());
    for (const auto& r : cells_)
        bytes += static_cast<qint64>(sizeof r) +
            2 * (r.time.size() + r.file.size() + r.message.size() + r.blocks.size() + r.version.size());
    return bytes;
}

// ---- the window ----

JournalWindow::JournalWindow(InstallerActions& actions, QWidget* parent)
    : QWidget(parent, Qt::Window), actions_(actions), ui_(actions.ui())
{
    setObjectName(QStringLiteral("JournalWindow"));
    setWindowTitle(kJournalWindowTitle);
    resize(900, 480);

    model_ = new JournalTableModel(this);

    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("JournalFilter"));
    filter_->setPlaceholderText(QStringLiteral("Szukaj w dowolnej kolumnie"));
    // The window's bitmap face is drawn pixel for pixel, never blended: the palette's
    // half-transparent placeholder colour would come out as black as typed text. An opaque
    // grey halfway between the text and the field's background instead.
    {
        QPalette palette = filter_->palette();
        const QColor text = palette.color(QPalette::Text);
        const QColor base = palette.color(QPalette::Base);
        palette.setColor(
            QPalette::PlaceholderText,
            QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2, (text.blue() + base.blue()) / 2));
        filter_->setPalette(palette);
    }
    filter_->setClearButtonEnabled(true);
    // Typing a word filters once, after the pause, not once per letter.
    filterTimer_ = new QTimer(this);
    filterTimer_->setSingleShot(true);
    filterTimer_->setInterval(kFilterPauseMs);
    connect(filter_, &QLineEdit::textChanged, filterTimer_, qOverload<>(&QTimer::start));
    connect(filterTimer_, &QTimer::timeout, this, &JournalWindow::applyFilter);

    // Entries another program writes show while the window is open.
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(kPollMs);
    connect(pollTimer_, &QTimer::timeout, this, &JournalWindow::follow);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("JournalTable"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Rows of one height: the view never asks 10^5 rows for theirs.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSortIndicator(TimeColumn, Qt::DescendingOrder); // newest first
    table_->setSortingEnabled(true);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (const qint64 e = selectedEntryId(); e >= 0)
            keep_ = e;
        updateButtons();
    });
    // The rows are read anew (another order, another filter): the selection goes with them, and
    // comes back to its entry once the entry's row is read.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (const qint64 e = selectedEntryId(); e >= 0)
            keep_ = e;
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { updateButtons(); });

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("JournalStatus"));

    load_ = new QPushButton(QStringLiteral("Wczytaj ustawienia"), this);
    load_->setObjectName(QStringLiteral("JournalLoad"));
    sheet_ = new QPushButton(QStringLiteral("Protokół PDF"), this);
    sheet_->setObjectName(QStringLiteral("JournalSheet"));
    export_ = new QPushButton(QStringLiteral("Eksportuj"), this);
    export_->setObjectName(QStringLiteral("JournalExport"));
    connect(load_, &QPushButton::clicked, this, &JournalWindow::loadSettings);
    connect(sheet_, &QPushButton::clicked, this, &JournalWindow::saveSheet);
    connect(export_, &QPushButton::clicked, this, &JournalWindow::exportJournal);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Filtr:"), this));
    top->addWidget(filter_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load_);
    buttons->addWidget(sheet_);
    buttons->addWidget(status_, 1);
    buttons->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_);
    layout->addLayout(buttons);

    connect(model_, &JournalTableModel::pageFilled, this, &JournalWindow::pageFilled);
    // A search in turns counts what it found so far.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (model_->isSearching())
            updateStatus();
    });
    updateButtons();
    openRegister();
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::openRegister()
{
    try {
        browser_ = actions_.journalBrowser();
        if (browser_)
            dataVersion_ = browser_->dataVersion();
        if (!error_.isEmpty()) {
            error_.clear();
            status_->clear();
        }
    } catch (const FileError& e) {
        // A register that cannot be read (a FIFO, a folder or a link in its place, a damaged
        // file): said once, in the window's words, with the reason.
        browser_.reset();
        const bool told = error_ == e.text();
        error_ = e.text();
        model_->attach(nullptr);
        status_->setText(e.text());
        if (!told)
            ui_.message(kCannotReadJournal, e.text());
        return;
    }
    model_->attach(browser_.get());
    table_->resizeColumnsToContents();
    if (isVisible())
        pollTimer_->start();
}

void JournalWindow::follow()
{
    if (released_)
        return;
    if (!browser_) {
        openRegister();
        if (browser_)
            emit loaded();
        return;
    }
    const qint64 selected = selectedEntryId();
    try {
        const qint64 version = browser_->dataVersion();
        if (version == dataVersion_)
            return;
        dataVersion_ = version;
        if (!model_->takeCompleted())
            return;
    } catch (const FileError& e) {
        if (error_ != e.text()) {
            error_ = e.text();
            status_->setText(e.text());
        }
        return;
    }
    if (!error_.isEmpty()) {
        error_.clear();
        status_->clear();
    }
    widenColumnsToContents();
    keepSelection(selected);
    updateStatus();
    emit loaded();
}

void JournalWindow::pageFilled()
{
    keepSelection(keep_);
    updateStatus();
    if (filtering_) {
        filtering_ = false;
        emit filterApplied();
    }
}

void JournalWindow::widenColumnsToContents()
{
    // New rows may hold longer texts ("Wybór częstotliwości" under "LARS Oktalny"): a column
    // grows to show them in full, and never shrinks under the width the user gave it.
    QHeaderView* header = table_->horizontalHeader();
    const QAbstractItemView* view = table_; // the widest cell of a column, through the public interface
    for (int column = 0; column < model_->columnCount(); ++column) {
        if (header->stretchLastSection() && column == model_->columnCount() - 1)
            continue;
        const int wanted = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        if (wanted > table_->columnWidth(column))
            table_->setColumnWidth(column, wanted);
    }
}

bool JournalWindow::isLoading() const { return model_->isSearching(); }

void JournalWindow::finishLoading() { model_->finishSearching(); }

void JournalWindow::updateStatus()
{
    if (!error_.isEmpty())
        return;
    if (model_->filter().isEmpty())
        status_->setText(QStringLiteral("Wpisy: %1").arg(model_->total()));
    else if (model_->isSearching())
        status_->setText(
            QStringLiteral("Szukanie… znalezione wpisy: %1 z %2").arg(model_->rowCount()).arg(model_->total()));
    else if (model_->atEnd())
        status_->setText(QStringLiteral("Wpisy: %1 z %2").arg(model_->rowCount()).arg(model_->total()));
    else
        status_->setText(QStringLiteral("Wpisy: %1+ z %2").arg(model_->rowCount()).arg(model_->total()));
}

qint64 JournalWindow::selectedEntryId() const
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : model_->entryAt(rows.first().row());
}

void JournalWindow::keepSelection(qint64 entry)
{
    // A selection the rows no longer show is cleared, and the buttons that need one go grey;
    // while rows are still being looked for, it waits for its entry's row.
    const int row = entry >= 0 ? model_->rowOf(entry) : -1;
    if (row >= 0) {
        table_->selectRow(row);
    } else {
        if (!model_->isSearching())
            keep_ = -1;
        table_->clearSelection();
    }
    updateButtons();
}

void JournalWindow::applyFilter()
{
    filterTimer_->stop();
    if (const qint64 e = selectedEntryId(); e >= 0)
        keep_ = e;
    filtering_ = true;
    model_->setFilter(filter_->text());
    if (model_->isSearching())
        updateStatus(); // "Szukanie…" until the page is full
}

void JournalWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Over the main window, centred, each time it opens.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect frame = frameGeometry();
        move(main->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    if (released_) {
        released_ = false;
        openRegister();
        emit loaded();
    } else {
        follow();
    }
    if (browser_)
        pollTimer_->start();
}

void JournalWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        release();
}

void JournalWindow::release()
{
    // What the window held goes back, to the system too: the rows read, the cells, the
    // register's connection and its cache.
    filterTimer_->stop();
    pollTimer_->stop();
    released_ = true;
    model_->attach(nullptr);
    browser_.reset();
    keep_ = -1;
    error_.clear();
    status_->clear();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

std::optional<JournalEntry> JournalWindow::selectedEntry() const
{
    const qint64 id = selectedEntryId();
    if (id < 0 || !browser_)
        return std::nullopt;
    try {
        return browser_->entry(id);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

void JournalWindow::selectRow(int row) { table_->selectRow(row); }

int JournalWindow::rowCount() const { return model_->rowCount(); }

QString JournalWindow::cellText(int row, int column) const
{
    const qint64 e = model_->entryAt(row);
    return e < 0 ? QString() : model_->cellText(e, column);
}

void JournalWindow::updateButtons()
{
    const qint64 id = selectedEntryId();
    const RegisterBrowser::Row* cells = id >= 0 ? model_->cells(id) : nullptr;
    const SystemSpec* sys = cells ? systemForExtension(cells->action) : nullptr;
    load_->setEnabled(sys && cells->recordSize >= sys->record.size);
    sheet_->setEnabled(cells != nullptr);
}

void JournalWindow::loadSettings()
{
    const auto e = selectedEntry();
    if (!e)
        return;
    const SystemSpec* sys = systemForExtension(e->action);
    if (!sys || e->record.size() < sys->record.size)
        return;
    emit loadRequested(QString::fromUtf8(sys->id), e->record);
}

void JournalWindow::saveSheet()
{
    const auto e = selectedEntry();
    if (!e)
        return;
    showRefusal(actions_.sheetChosen(*e));
}

void JournalWindow::showRefusal(const ActionOutcome& outcome)
{
    // Not the user's to do now; the line goes back to the count when the action's entry arrives.
    if (outcome.refused())
        status_->setText(outcome.message);
}

void JournalWindow::exportJournal() { showRefusal(actions_.exportChosen()); }

} // namespace nx410
