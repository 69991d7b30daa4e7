#include "journal/journal_listing.h"

#include "journal/journal_store.h"
#include "journal/sheet.h"
#include "link/messages.h"

namespace nx410 {

namespace {

// In the order of journalResults(): Ok, Cancelled (no PIN), Failed, Interrupted.
constexpr const char* kOptionNames[] = {"ok", "no-pin", "failed", "interrupted"};

} // namespace

QString resultOptionName(JournalResult result) { return QLatin1String(kOptionNames[static_cast<std::size_t>(result)]); }

std::optional<JournalResult> resultFromOptionName(const QString& name)
{
    for (const JournalResultWords& words : journalResults())
        if (name == resultOptionName(words.result))
            return words.result;
    return std::nullopt;
}

QStringList resultOptionNames()
{
    return {resultOptionName(JournalResult::Ok), resultOptionName(JournalResult::Interrupted),
            resultOptionName(JournalResult::Failed), resultOptionName(JournalResult::Cancelled)};
}

std::optional<QDate> journalDate(const QString& text)
{
    static const QString kForm = QStringLiteral("yyyy-MM-dd");
    if (text.size() != kForm.size())
        return std::nullopt;
    const QDate date = QDate::fromString(text, kForm);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool JournalFilter::matches(const JournalEntry& entry) const
{
    // The day the entry was written, in its own offset, as the listing shows it.
    const QDate day = entry.time.date();
    if (since && day < *since)
        return false;
    if (until && day > *until)
        return false;
    if (!action.isEmpty() && entry.action != action)
        return false;
    if (result && entry.result != *result)
        return false;
    if (!address.isEmpty() && !journalAddressText(entry).contains(address, Qt::CaseInsensitive))
        return false;
    return true;
}

QString journalAddressText(const JournalEntry& entry)
{
    const auto address = addressOf(entry);
    if (!address)
        return QStringLiteral("-");
    QStringList parts;
    if (address->systemNumber >= 0)
        parts << address->systemText;
    if (address->group >= 0)
        parts << address->groupText;
    parts << address->transmitterText;
    return parts.join(QLatin1Char('/'));
}

QString verifiedBlocksText(const JournalEntry& entry)
{
    const qsizetype sent = entry.blocks.isEmpty() ? 0 : entry.blocks.split(kBlockSeparator).size();
    if (entry.result == JournalResult::Ok || sent == 0)
        return QStringLiteral("%1 z %1").arg(sent);
    // A block whose echo differed ends the exchange: every block before it was verified.
    if (entry.result == JournalResult::Failed && entry.message.trimmed() == text::kProgrammingError)
        return QStringLiteral("%1 z %2").arg(sent - 1).arg(sent);
    // Cut short (a signal, a lost device): whether the last block sent came back whole the
    // line does not say.
    return QStringLiteral("%1 lub %2 z %2").arg(sent - 1).arg(sent);
}

QStringList journalListingHeader()
{
    return {QStringLiteral("Nr"),
            QStringLiteral("Data i godzina"),
            QStringLiteral("Czynność"),
            QStringLiteral("Plik"),
            QStringLiteral("Adres"),
            QStringLiteral("Wynik"),
            QStringLiteral("Sprawdzone bloki")};
}

QStringList journalListingCells(qint64 number, const JournalEntry& entry)
{
    // The time as the journal window shows it: "2026-12-15 08:05:00", in its own offset.
    const QString time = formatJournalTime(entry.time).left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
    return {QString::number(number),   time,
            actionTitle(entry.action), entry.file.isEmpty() ? QStringLiteral("-") : entry.file,
            journalAddressText(entry), QString::fromUtf8(journalResultWords(entry.result).window),
            verifiedBlocksText(entry)};
}

} // namespace nx410
