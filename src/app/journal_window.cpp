#include "app/journal_window.h"

#include "actions/actions.h"
#include "journal/sheet.h"
#include "base/errors.h"
#include "link/interaction.h"
#include "systems/system.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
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

using Text = JournalStore::Text;

const QStringList kHeaders = {
    QStringLiteral("Data i godzina"), QStringLiteral("Czynność"), QStringLiteral("Plik"),
    QStringLiteral("Nr systemu"),     QStringLiteral("Nadajnik"), QStringLiteral("Wersja"),
    QStringLiteral("Wynik"),          QStringLiteral("Komunikat"), QStringLiteral("Bloki"),
};
enum Column { TimeColumn, ActionColumn, FileColumn, SystemColumn, TransmitterColumn, VersionColumn, ResultColumn,
              MessageColumn, BlocksColumn };

// The columns held as text, by column (-1: formatted from the entry).
constexpr int kTextOf[] = {-1,
                           -1,
                           static_cast<int>(Text::File),
                           static_cast<int>(Text::System),
                           static_cast<int>(Text::Transmitter),
                           static_cast<int>(Text::Version),
                           -1,
                           static_cast<int>(Text::Message),
                           static_cast<int>(Text::Blocks)};

// A journal read in one go up to this size; a longer one in slices of it, between events.
constexpr qint64 kSliceBytes = 2 * 1024 * 1024;

QString resultWord(JournalResult r)
{
    return QString::fromUtf8(journalResultWords(r).window);
}

std::string_view trimmedFront(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

// The rank of each title in alphabetical order, so that sorting compares two numbers.
std::vector<int> ranks(const QStringList& titles)
{
    std::vector<int> order(static_cast<std::size_t>(titles.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return titles[a] < titles[b]; });
    std::vector<int> rank(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        rank[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
    return rank;
}

} // namespace

// ---- the model ----

JournalTableModel::JournalTableModel(const JournalStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store)
{
    for (const QString& a : journalActions())
        actionTitles_ << actionTitle(a);
    for (const JournalResultWords& words : journalResults()) {
        const JournalResult r = words.result;
        const auto i = static_cast<qsizetype>(r);
        while (resultTitles_.size() <= i)
            resultTitles_ << QString();
        resultTitles_[i] = resultWord(r);
    }
    actionRank_ = ranks(actionTitles_);
    resultRank_ = ranks(resultTitles_);
}

int JournalTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int JournalTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kHeaders.size());
}

QString JournalTableModel::cellText(qsizetype entry, int column) const
{
    switch (column) {
    case TimeColumn:
        return store_.timeText(entry);
    case ActionColumn:
        return actionTitles_.value(store_.action(entry));
    case ResultColumn:
        return resultTitles_.value(static_cast<qsizetype>(store_.result(entry)));
    case MessageColumn: {
        // Messages that begin with blanks (some of the program's own do) read better without.
        const std::string_view m = trimmedFront(store_.textView(entry, Text::Message));
        return QString::fromUtf8(m.data(), static_cast<qsizetype>(m.size()));
    }
    default:
        break;
    }
    if (column < 0 || column >= static_cast<int>(std::size(kTextOf)))
        return {};
    return store_.text(entry, static_cast<Text>(kTextOf[column]));
}

QVariant JournalTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return cellText(shown_[static_cast<std::size_t>(index.row())], index.column());
}

QVariant JournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kHeaders.size())
        return kHeaders[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

qsizetype JournalTableModel::entryAt(int row) const
{
    return row >= 0 && row < rowCount() ? static_cast<qsizetype>(shown_[static_cast<std::size_t>(row)]) : -1;
}

int JournalTableModel::rowOf(qsizetype entry) const
{
    const auto found = std::find(shown_.begin(), shown_.end(), static_cast<quint32>(entry));
    return found == shown_.end() ? -1 : static_cast<int>(found - shown_.begin());
}

// Ascending order; equal keys keep the journal's order, so the order is total.
bool JournalTableModel::less(quint32 a, quint32 b) const
{
    switch (sortColumn_) {
    case TimeColumn: {
        const qint64 ta = store_.msecsSinceEpoch(a), tb = store_.msecsSinceEpoch(b);
        if (ta != tb)
            return ta < tb;
        break;
    }
    case ActionColumn: {
        const int ra = actionRank_[static_cast<std::size_t>(store_.action(a))];
        const int rb = actionRank_[static_cast<std::size_t>(store_.action(b))];
        if (ra != rb)
            return ra < rb;
        break;
    }
    case ResultColumn: {
        const auto ia = static_cast<std::size_t>(store_.result(a)), ib = static_cast<std::size_t>(store_.result(b));
        const int ra = ia < resultRank_.size() ? resultRank_[ia] : int(ia);
        const int rb = ib < resultRank_.size() ? resultRank_[ib] : int(ib);
        if (ra != rb)
            return ra < rb;
        break;
    }
    default: {
        const auto field = static_cast<Text>(kTextOf[sortColumn_]);
        std::string_view va = store_.textView(a, field), vb = store_.textView(b, field);
        if (field == Text::Message) {
            va = trimmedFront(va);
            vb = trimmedFront(vb);
        }
        // UTF-8 bytes compare in the order of their characters.
        const int c = va.compare(vb);
        if (c != 0)
            return c < 0;
        break;
    }
    }
    return a < b;
}

void JournalTableModel::sortAll()
{
    const bool ascending = sortOrder_ == Qt::AscendingOrder;
    std::sort(sorted_.begin(), sorted_.end(), [&](quint32 a, quint32 b) { return ascending ? less(a, b) : less(b, a); });
}

void JournalTableModel::rebuildShown()
{
    shown_.clear();
    if (filter_.isEmpty()) {
        shown_ = sorted_;
        return;
    }
    for (quint32 e : sorted_)
        if (matches_[e])
            shown_.push_back(e);
    shown_.shrink_to_fit();
}

void JournalTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<quint32> before = shown_;
    sortColumn_ = column;
    sortOrder_ = order;
    sortAll();
    rebuildShown();
    // The selection follows its entry to the entry's new row.
    std::vector<int> rowOfEntry(static_cast<std::size_t>(store_.size()), -1);
    for (std::size_t r = 0; r < shown_.size(); ++r)
        rowOfEntry[shown_[r]] = static_cast<int>(r);
    const QModelIndexList old = persistentIndexList();
    QModelIndexList now;
    now.reserve(old.size());
    for (const QModelIndex& i : old) {
        const int row = i.row() >= 0 && static_cast<std::size_t>(i.row()) < before.size()
                            ? rowOfEntry[before[static_cast<std::size_t>(i.row())]]
                            : -1;
        now << (row >= 0 ? index(row, i.column()) : QModelIndex());
    }
    changePersistentIndexList(old, now);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void JournalTableModel::setFilter(const QString& text)
{
    beginResetModel();
    filter_ = text;
    if (filter_.isEmpty())
        std::vector<char>().swap(matches_);
    else
        store_.match(filter_, actionTitles_, resultTitles_, matches_);
    rebuildShown();
    endResetModel();
}

void JournalTableModel::entriesAdded(qsizetype from)
{
    if (from >= store_.size())
        return;
    beginResetModel();
    const std::size_t old = sorted_.size();
    for (auto e = static_cast<quint32>(from); e < static_cast<quint32>(store_.size()); ++e)
        sorted_.push_back(e);
    const bool ascending = sortOrder_ == Qt::AscendingOrder;
    auto cmp = [&](quint32 a, quint32 b) { return ascending ? less(a, b) : less(b, a); };
    std::sort(sorted_.begin() + static_cast<std::ptrdiff_t>(old), sorted_.end(), cmp);
    std::inplace_merge(sorted_.begin(), sorted_.begin() + static_cast<std::ptrdiff_t>(old), sorted_.end(), cmp);
    if (!filter_.isEmpty())
        store_.match(filter_, actionTitles_, resultTitles_, matches_, from);
    rebuildShown();
    endResetModel();
}

void JournalTableModel::storeReset()
{
    beginResetModel();
    sorted_.resize(static_cast<std::size_t>(store_.size()));
    std::iota(sorted_.begin(), sorted_.end(), quint32(0));
    sorted_.shrink_to_fit();
    sortAll();
    if (filter_.isEmpty())
        std::vector<char>().swap(matches_);
    else
        store_.match(filter_, actionTitles_, resultTitles_, matches_);
    std::vector<quint32>().swap(shown_);
    rebuildShown();
    endResetModel();
}

// ---- the window ----

JournalWindow::JournalWindow(InstallerActions& actions, QWidget* parent)
    : QWidget(parent, Qt::Window), actions_(actions), journal_(actions.journal()), ui_(actions.ui()),
      follower_(actions.journal().path())
{
    setObjectName(QStringLiteral("JournalWindow"));
    setWindowTitle(kJournalWindowTitle);
    resize(900, 480);

    model_ = new JournalTableModel(store_, this);

    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("JournalFilter"));
    filter_->setPlaceholderText(QStringLiteral("Szukaj w dowolnej kolumnie"));
    // The window's bitmap face is drawn pixel for pixel, never blended: the palette's
    // half-transparent placeholder colour would come out as black as typed text. An opaque
    // grey halfway between the text and the field's background instead.
    {
        QPalette palette = filter_->palette();
        const QColor text = palette.color(QPalette::Text), base = palette.color(QPalette::Base);
        palette.setColor(QPalette::PlaceholderText, QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                                                           (text.blue() + base.blue()) / 2));
        filter_->setPalette(palette);
    }
    filter_->setClearButtonEnabled(true);
    // Typing a word filters once, after the pause, not once per letter.
    filterTimer_ = new QTimer(this);
    filterTimer_->setSingleShot(true);
    filterTimer_->setInterval(kFilterPauseMs);
    connect(filter_, &QLineEdit::textChanged, filterTimer_, qOverload<>(&QTimer::start));
    connect(filterTimer_, &QTimer::timeout, this, &JournalWindow::applyFilter);

    sliceTimer_ = new QTimer(this);
    sliceTimer_->setSingleShot(true);
    sliceTimer_->setInterval(0);
    connect(sliceTimer_, &QTimer::timeout, this, &JournalWindow::readSlice);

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
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });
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

    updateButtons();
    readSlice();
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::follow()
{
    if (released_ || loading_)
        return;
    readSlice();
}

void JournalWindow::readSlice()
{
    const qsizetype before = store_.size();
    const bool fresh = before == 0;
    const qsizetype selected = selectedEntryIndex();
    JournalFollower::Progress p;
    try {
        p = follower_.readMore(store_, kSliceBytes);
        if (!error_.isEmpty()) {
            error_.clear();
            status_->clear();
        }
    } catch (const FileError& e) {
        // A FIFO, a folder or a link in the journal's place: said once, in the window's words.
        sliceTimer_->stop();
        loading_ = false;
        const bool told = error_ == e.text();
        error_ = e.text();
        store_.clear();
        follower_.reset();
        model_->storeReset();
        status_->setText(e.text());
        if (!told)
            ui_.message(kCannotReadJournal, e.text());
        return;
    }
    if (p.restarted) {
        // The store was cleared: the rows must not name entries it no longer holds.
        model_->storeReset();
    }
    if (!p.atEnd) {
        loading_ = true;
        status_->setText(QStringLiteral("Wczytywanie dziennika… wczytane wpisy: %1").arg(store_.size()));
        sliceTimer_->start();
        return;
    }
    const bool wasLoading = loading_;
    loading_ = false;
    if (p.restarted || fresh || wasLoading) {
        model_->storeReset();
        table_->resizeColumnsToContents();
    } else if (store_.size() > before) {
        model_->entriesAdded(before);
        widenColumnsToContents();
    }
    keepSelection(p.restarted ? -1 : selected);
    updateStatus();
    emit loaded();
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

void JournalWindow::finishLoading()
{
    while (loading_) {
        sliceTimer_->stop();
        readSlice();
    }
}

void JournalWindow::updateStatus()
{
    if (!error_.isEmpty())
        return;
    if (model_->filter().isEmpty())
        status_->setText(QStringLiteral("Wpisy: %1").arg(store_.size()));
    else
        status_->setText(QStringLiteral("Wpisy: %1 z %2").arg(model_->rowCount()).arg(store_.size()));
}

qsizetype JournalWindow::selectedEntryIndex() const
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : model_->entryAt(rows.first().row());
}

void JournalWindow::keepSelection(qsizetype entry)
{
    // A selection the rows no longer show is cleared, and the buttons that need one go grey.
    const int row = entry >= 0 ? model_->rowOf(entry) : -1;
    if (row >= 0)
        table_->selectRow(row);
    else
        table_->clearSelection();
    updateButtons();
}

void JournalWindow::applyFilter()
{
    filterTimer_->stop();
    const qsizetype selected = selectedEntryIndex();
    model_->setFilter(filter_->text());
    keepSelection(selected);
    updateStatus();
    emit filterApplied();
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
    released_ = false;
    follow();
}

void JournalWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        release();
}

void JournalWindow::release()
{
    // What the window held goes back, to the system too: a journal of years is tens of MB.
    sliceTimer_->stop();
    filterTimer_->stop();
    loading_ = false;
    released_ = true;
    store_.clear();
    follower_.reset();
    model_->storeReset();
    error_.clear();
    status_->clear();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

std::optional<JournalEntry> JournalWindow::selectedEntry() const
{
    const qsizetype i = selectedEntryIndex();
    if (i < 0 || i >= store_.size())
        return std::nullopt;
    return store_.entry(i);
}

void JournalWindow::selectRow(int row) { table_->selectRow(row); }

int JournalWindow::rowCount() const { return model_->rowCount(); }

QString JournalWindow::cellText(int row, int column) const
{
    const qsizetype e = model_->entryAt(row);
    return e < 0 ? QString() : model_->cellText(e, column);
}

void JournalWindow::updateButtons()
{
    const qsizetype i = selectedEntryIndex();
    const bool selected = i >= 0 && i < store_.size();
    const SystemSpec* sys = selected ? systemForExtension(store_.actionName(i)) : nullptr;
    load_->setEnabled(sys && store_.record(i).size() >= sys->record.size);
    sheet_->setEnabled(selected);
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
