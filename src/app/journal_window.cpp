#include "app/journal_window.h"

#include "journal/sheet.h"
#include "link/interaction.h"
#include "systems/system.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace nx410 {

namespace {

// Each row keeps the index of its entry, so sorting and filtering never lose it.
constexpr int kEntryRole = Qt::UserRole + 1;
constexpr int kSortRole = Qt::UserRole + 2;

const QStringList kHeaders = {
    QStringLiteral("Data i godzina"), QStringLiteral("Czynność"), QStringLiteral("Plik"),
    QStringLiteral("System"),         QStringLiteral("Nadajnik"), QStringLiteral("Wersja"),
    QStringLiteral("Wynik"),          QStringLiteral("Komunikat"), QStringLiteral("Bloki"),
};

QString resultWord(JournalResult r)
{
    switch (r) {
    case JournalResult::Ok:
        return QStringLiteral("poprawnie");
    case JournalResult::Cancelled:
        return QStringLiteral("przerwano");
    case JournalResult::Failed:
        break;
    }
    return QStringLiteral("błąd");
}

QString sheetName(const JournalEntry& e)
{
    QString name = QStringLiteral("protokol-") + e.action;
    if (!e.transmitter.isEmpty())
        name += QChar('-') + e.transmitter;
    return name + QChar('-') + e.time.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".pdf");
}

} // namespace

JournalWindow::JournalWindow(const Journal& journal, Interaction& ui, QWidget* parent)
    : QWidget(parent, Qt::Window), journal_(journal), ui_(ui)
{
    setObjectName(QStringLiteral("JournalWindow"));
    setWindowTitle(kJournalWindowTitle);
    resize(900, 480);

    model_ = new QStandardItemModel(0, static_cast<int>(kHeaders.size()), this);
    model_->setHorizontalHeaderLabels(kHeaders);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(kSortRole);
    proxy_->setFilterKeyColumn(-1); // any column
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);

    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("JournalFilter"));
    filter_->setPlaceholderText(QStringLiteral("Szukaj w dowolnej kolumnie"));
    filter_->setClearButtonEnabled(true);
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        proxy_->setFilterFixedString(text);
        updateButtons();
    });

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("JournalTable"));
    table_->setModel(proxy_);
    table_->setSortingEnabled(true);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });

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
    buttons->addStretch();
    buttons->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_);
    layout->addLayout(buttons);

    reload();
}

void JournalWindow::reload()
{
    entries_ = journal_.read();
    model_->removeRows(0, model_->rowCount());
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const JournalEntry& e = entries_[i];
        const QStringList texts = {e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   actionTitle(e.action),
                                   e.file,
                                   e.system,
                                   e.transmitter,
                                   e.version,
                                   resultWord(e.result),
                                   e.message,
                                   e.blocks};
        QList<QStandardItem*> row;
        for (qsizetype c = 0; c < texts.size(); ++c) {
            auto* item = new QStandardItem(texts[c]);
            item->setData(static_cast<int>(i), kEntryRole);
            // The time sorts as a time (entries from other offsets included), the rest as text;
            // equal times keep the journal's order.
            if (c == 0)
                item->setData(e.time.toMSecsSinceEpoch() * 1000 + i, kSortRole);
            else
                item->setData(texts[c], kSortRole);
            row << item;
        }
        model_->appendRow(row);
    }
    table_->sortByColumn(0, Qt::DescendingOrder); // newest first
    table_->resizeColumnsToContents();
    updateButtons();
}

std::optional<JournalEntry> JournalWindow::selectedEntry() const
{
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const int i = rows.first().data(kEntryRole).toInt();
    if (i < 0 || i >= entries_.size())
        return std::nullopt;
    return entries_[i];
}

void JournalWindow::selectRow(int row) { table_->selectRow(row); }

int JournalWindow::rowCount() const { return proxy_->rowCount(); }

QString JournalWindow::cellText(int row, int column) const
{
    return proxy_->index(row, column).data(Qt::DisplayRole).toString();
}

void JournalWindow::updateButtons()
{
    const auto e = selectedEntry();
    const SystemSpec* sys = e ? systemForExtension(e->action) : nullptr;
    load_->setEnabled(sys && e->record.size() >= sys->record.size);
    sheet_->setEnabled(e.has_value());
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
    const auto chosen = ui_.chooseSaveFile({QStringLiteral("protokół PDF|*.pdf"), QStringLiteral("pdf"),
                                            QFileInfo(journal_.path()).absolutePath(), sheetName(*e)});
    if (!chosen)
        return;
    QString error;
    if (!writeSheet(*chosen, sheetForEntry(*e), &error))
        ui_.message(kCannotWriteFile + *chosen, error);
}

void JournalWindow::exportJournal()
{
    const auto chosen = ui_.chooseSaveFile({QStringLiteral("dziennik CSV|*.csv"), QStringLiteral("csv"),
                                            QDir::homePath(), QStringLiteral("dziennik.csv")});
    if (!chosen)
        return;
    // Written aside and renamed, so a failed export never leaves half a file.
    QSaveFile out(*chosen);
    const QByteArray bytes = journal_.contents();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        ui_.message(kCannotWriteFile + *chosen, out.errorString());
}

} // namespace nx410
