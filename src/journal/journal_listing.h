#pragma once
// The journal as a person reads it on a terminal: each entry's number, date, action, file,
// address, result and blocks verified in Polish, with the words of the journal window, and the
// conditions that pick entries out (dates, system, address, result). No terminal here: the
// command line lays the cells out; what the cells say is decided here, once.

#include "journal/journal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace nx410 {

// The result names the command line takes ("ok", "interrupted", "failed", "no-pin"), in the
// order of journalResults().
QString resultOptionName(JournalResult result);
std::optional<JournalResult> resultFromOptionName(const QString& name);
QStringList resultOptionNames();

// Which entries to show; an empty condition lets every entry through.
struct JournalFilter {
    std::optional<QDate> since; // from this day on, by the entry's own date
    std::optional<QDate> until; // up to and including this day
    QString action; // a system's id ("okt"): only that system's programmings
    QString address; // a text the entry's address holds (journalAddressText), any case
    std::optional<JournalResult> result;

    bool isEmpty() const { return !since && !until && action.isEmpty() && address.isEmpty() && !result; }
    bool matches(const JournalEntry& entry) const;
};

// A date as the options take it: YYYY-MM-DD; nullopt for anything else.
std::optional<QDate> journalDate(const QString& text);

// The address as the station files it, the parts as the panel shows them: "001/A/017" (system
// number, group where the system has one, transmitter number); "-" for the frequency actions.
QString journalAddressText(const JournalEntry& entry);
// The blocks verified of those sent: "3 z 3"; "1 z 2" when the echo of the last block sent
// differed; "1 lub 2 z 2" when the exchange was cut short while the last one was checked.
QString verifiedBlocksText(const JournalEntry& entry);

// The listing's column titles, and one entry's cells in their order.
QStringList journalListingHeader();
QStringList journalListingCells(qint64 number, const JournalEntry& entry);

// One line for a listing with no entries: the journal is empty, or nothing met the conditions.
inline const QString kJournalEmpty = QStringLiteral("Dziennik programowania jest pusty.");
inline const QString kJournalNoneFound = QStringLiteral("Żaden wpis dziennika nie spełnia podanych warunków.");

} // namespace nx410
