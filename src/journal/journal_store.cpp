/*
 * Parses the lines of a CSV journal into a compact table in memory, searches it, and keeps it in
 * step with a growing file. JournalFollower::readMore() cuts the file into lines and hands them to
 * JournalStore::addLine(), which checks a line in full before it stores anything. Accepted entries
 * become fixed-size rows with offsets into two shared buffers, one for the texts as read and one
 * for case-folded copies that match() searches. Successful programmings also enter a map by
 * transmitter address, which lastSuccess() reads. Rows are only appended, so a replaced or
 * shortened file means clearing the store and reading from the start.
 */
#include "journal/journal_store.h"

#include "systems/settings_record.h"
#include "systems/system.h"

#include <QScopeGuard>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace nx410 {

namespace {

constexpr char kSeparator = '\x1f'; // between one entry's folded texts: no filter text holds it
constexpr int kColumns = 10;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian; H. Hinnant's method).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last. 1970-01-01 becomes year 1969, so
    // era 4, year of era 369 and day of year 306; that is day 135080 of the era, and 4 * 146097 +
    // 135080 - 719468 = 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365: day 135080 of an era gives (135080 - 92 + 3
    // - 0) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<qint64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0, so 10 and 11 are January and February of the next civil
    // year. Day of year 306 gives mp 10, hence day 1 of month 1, and the year goes up from 1969 to
    // 1970.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Accepts exactly count decimal digits, no sign or blank. Nothing checks the bounds, so the caller
// must know that s reaches to at + count.
bool digits(std::string_view s, std::size_t at, std::size_t count, int& value)
{
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// The journal's own form, "2026-12-15T06:10:42+01:00", read without building a QDateTime;
// anything else ISO 8601 accepts goes to Qt.
bool parseTime(std::string_view s, qint64& msecs, qint32& offset)
{
    int y = 0;
    int mo = 0;
    int d = 0;
    int h = 0;
    int mi = 0;
    int se = 0;
    int oh = 0;
    int om = 0;
    // The length test must come first, since every index after it relies on 25 characters. A part
    // out of range, such as hour 24, fails the condition and goes to Qt, whereas February 30
    // passes it and is refused by the date check.
    if (s.size() == 25 && s[4] == '-' && s[7] == '-' && s[10] == 'T' && s[13] == ':' && s[16] == ':' &&
        (s[19] == '+' || s[19] == '-') && s[22] == ':' && digits(s, 0, 4, y) && digits(s, 5, 2, mo) &&
        digits(s, 8, 2, d) && digits(s, 11, 2, h) && digits(s, 14, 2, mi) && digits(s, 17, 2, se) &&
        digits(s, 20, 2, oh) && digits(s, 23, 2, om) && mo >= 1 && mo <= 12 && d >= 1 && h < 24 && mi < 60 && se < 60 &&
        oh < 24 && om < 60) {
        const QDate date(y, mo, d);
        if (!date.isValid())
            return false;
        offset = (oh * 3600 + om * 60) * (s[19] == '-' ? -1 : 1);
        const qint64 local = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
            qint64{h} * 3600 + qint64{mi} * 60 + se;
        // msecs is in UTC, with the offset kept beside it so that the local time can be rebuilt:
        // 06:10:42+01:00 gives offset 3600 and is stored as 05:10:42 UTC.
        msecs = (local - offset) * 1000;
        return true;
    }
    const QDateTime t =
        QDateTime::fromString(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())), Qt::ISODate);
    if (!t.isValid())
        return false;
    msecs = t.toMSecsSinceEpoch();
    offset = t.offsetFromUtc();
    return true;
}

// An empty text passes, so an entry may have no record. Lower-case digits fail, and hexValue()
// relies on that.
bool isUpperHex(std::string_view s)
{
    if (s.size() % 2 != 0)
        return false;
    return std::ranges::all_of(s, [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

int hexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

bool isTrigger(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// A defused field loses its added apostrophe (see defusedField()).
std::string_view restored(std::string_view f)
{
    // One apostrophe goes, and only if the run of them ends at a trigger character: '=1 becomes =1
    // and ''=1 becomes '=1, while 'abc stays as it is.
    std::size_t i = 0;
    while (i < f.size() && f[i] == '\'')
        ++i;
    return i > 0 && i < f.size() && isTrigger(f[i]) ? f.substr(1) : f;
}

// Appends the case-folded text, as a filter that ignores case compares it.
void foldInto(std::string& out, std::string_view text)
{
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    // ASCII is folded without building a QString. The bytes must equal those of Qt's folding,
    // because match() folds the needle with Qt.
    if (ascii) {
        for (char c : text)
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return;
    }
    const QByteArray folded =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded().toUtf8();
    out.append(folded.constData(), static_cast<std::size_t>(folded.size()));
}

std::string_view trimmedFront(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

void appendTimeText(std::string& out, qint64 msecs, qint32 offset)
{
    // Both divisions round down, so times before 1970 land in the right second and day: msecs -1
    // at offset 0 is second -1, which is second 86399 of day -1, or 1969-12-31 23:59:59.
    const qint64 local = (msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000) + offset;
    const qint64 days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const qint64 secs = local - days * 86400;
    qint64 y = 0;
    unsigned m = 0;
    unsigned d = 0;
    civilFromDays(days, y, m, d);
    char buffer[40];
    const int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02lld:%02lld:%02lld",
                                static_cast<long long>(y), m, d, static_cast<long long>(secs / 3600),
                                static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
    out.append(buffer, static_cast<std::size_t>(n));
}

// Without the separators, group 1 with transmitter 12 and group 11 with transmitter 2 would share
// a key. Storing and looking up must both build the key here.
std::string addressKey(const TransmitterAddress& a)
{
    return (a.system + QChar(kSeparator) + QString::number(a.systemNumber) + QChar(kSeparator) +
            QString::number(a.group) + QChar(kSeparator) + QString::number(a.transmitter))
        .toStdString();
}

const QByteArray& headerLine()
{
    static const QByteArray header = csvLine(journalColumns()).toUtf8();
    return header;
}

} // namespace

std::optional<TransmitterAddress> addressOf(const QString& action, const QByteArray& record)
{
    const SystemSpec* system = systemForExtension(action);
    if (!system)
        return std::nullopt;
    return addressOf(*system, record);
}

std::optional<TransmitterAddress> addressOf(const JournalEntry& e) { return addressOf(e.action, e.record); }

JournalStore::JournalStore(Keep keep) : keep_(keep)
{
    // A row keeps its action as an index into this list, so the order must stay fixed while rows
    // exist, and the action titles given to match() must follow it.
    for (const QString& a : journalActions())
        actionNames_.push_back(a.toUtf8());
}

void JournalStore::clear()
{
    // Swapping with an empty temporary gives the memory back; calling clear() on the containers
    // would not guarantee that.
    std::vector<Row>().swap(rows_);
    std::string().swap(bytes_);
    std::string().swap(folded_);
    std::unordered_map<std::string, Given>().swap(given_);
    bytesBegin_ = 0;
}

void JournalStore::reserveFor(qint64 fileBytes)
{
    if (fileBytes <= 0 || keep_ == Keep::AddressesOnly)
        return;
    // A line of a real journal is some 300 bytes; the stored fields are fewer than the file's.
    const auto bytes = static_cast<std::size_t>(fileBytes);
    // Dividing by less than the usual line length leaves spare room: 3,000,000 bytes reserve
    // 15,000 rows, where lines of 300 bytes need 10,000.
    rows_.reserve(rows_.size() + bytes / 200);
    bytes_.reserve(bytes_.size() + bytes);
    folded_.reserve(folded_.size() + bytes / 2);
}

// On false the rows, buffers and address map are as before, because the checks precede the first
// append. The views in f point into line or scratch_, so they must not outlive the call.
bool JournalStore::addLine(const char* line, qsizetype size)
{
    std::string_view text(line, static_cast<std::size_t>(size));
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    if (text.empty())
        return false;

    // RFC 4180 fields; quoted ones are unquoted into scratch space of their own.
    std::array<std::string_view, kColumns> f;
    std::size_t count = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (true) {
        // Refuses a line with a field too many. A comma at the very end still opens one more,
        // empty field, since the loop goes round again before it tests for the end.
        if (count == kColumns)
            return false;
        if (i < n && text[i] == '"') {
            // Each column has a string of its own; a shared one would change under the views
            // already taken of earlier fields.
            std::string& out = scratch_[count];
            out.clear();
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = text[i];
                if (c == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        out += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                out += c;
                ++i;
            }
            // Refuses a line that ends inside the quotes, and one with text between the closing
            // quote and the next comma.
            if (!closed || (i < n && text[i] != ','))
                return false;
            f[count++] = out;
        } else {
            const std::size_t start = i;
            while (i < n && text[i] != ',') {
                if (text[i] == '"')
                    return false;
                ++i;
            }
            f[count++] = text.substr(start, i - start);
        }
        if (i >= n)
            break;
        ++i;
    }
    if (count != kColumns)
        return false;
    for (std::string_view& field : f)
        field = restored(field);

    Row row{};
    if (!parseTime(f[0], row.msecs, row.offset))
        return false;
    const auto action = std::find_if(actionNames_.begin(), actionNames_.end(), [&](const QByteArray& a) {
        return std::string_view(a.constData(), static_cast<std::size_t>(a.size())) == f[1];
    });
    if (action == actionNames_.end())
        return false;
    row.action = static_cast<quint8>(action - actionNames_.begin());
    // Converts at most 16 characters; the length test below then keeps a longer text from passing
    // as the name it begins with.
    auto result = journalResultFromName(
        QString::fromLatin1(f[6].data(), static_cast<qsizetype>(std::min<std::size_t>(f[6].size(), 16))));
    if (!result || f[6].size() > 16 || !isUpperHex(f[9]))
        return false;
    if (*result == JournalResult::Cancelled) // a PIN not given or an interrupted exchange: the message tells
        result = journalResultFromName(journalResultName(*result),
                                       QString::fromUtf8(f[7].data(), static_cast<qsizetype>(f[7].size())));
    row.result = static_cast<quint8>(*result);
    const bool success = *result == JournalResult::Ok;
    // Only the address map grows in this mode. A valid entry that was no success leaves nothing
    // behind, yet still returns true and so counts as added.
    if (keep_ == Keep::AddressesOnly) {
        if (success)
            indexSuccess(row.action, f[2], f[9], row.msecs, row.offset);
        return true;
    }
    // Offsets are 32 bits: a journal of 4 GB is no journal of this program.
    if (bytes_.size() + text.size() >= 0xFFFFFFFFu || folded_.size() + 4 * text.size() >= 0xFFFFFFFFu)
        return false;

    const std::array<std::string_view, kTexts - 1> texts = {f[2], f[3], f[4], f[5], f[7], f[8]};
    // Each end is also the beginning of the next field, so the texts must follow one another
    // without gaps, in the order of Text. In the first row a file name of 9 bytes and a system
    // text of 3 give the ends 9 and 12.
    for (std::size_t t = 0; t < texts.size(); ++t) {
        bytes_.append(texts[t]);
        row.ends[t] = static_cast<quint32>(bytes_.size());
    }
    for (std::size_t h = 0; h < f[9].size(); h += 2)
        bytes_ += static_cast<char>(hexValue(f[9][h]) * 16 + hexValue(f[9][h + 1]));
    row.ends[kTexts - 1] = static_cast<quint32>(bytes_.size());

    // What the filter searches: the texts the table shows, the message without its leading blanks.
    row.folded = static_cast<quint32>(folded_.size());
    appendTimeText(folded_, row.msecs, row.offset);
    folded_ += kSeparator;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        // Index 4 is the message. The separator after each text, the last included, stops a hit
        // from running on into the next field or entry.
        foldInto(folded_, t == 4 ? trimmedFront(texts[t]) : texts[t]);
        folded_ += kSeparator;
    }
    rows_.push_back(row);
    if (success)
        indexSuccess(row.action, f[2], f[9], row.msecs, row.offset);
    return true;
}

std::pair<quint32, quint32> JournalStore::span(qsizetype row, int field) const
{
    const auto r = static_cast<std::size_t>(row);
    // A row's first field begins where the row before it ended, and in row 0 at bytesBegin_. Row
    // and field are not checked and must be in range.
    const quint32 begin = field > 0 ? rows_[r].ends[field - 1] : (r > 0 ? rows_[r - 1].ends[kTexts - 1] : bytesBegin_);
    return {begin, rows_[r].ends[field]};
}

QByteArray JournalStore::textBytes(qsizetype row, Text field) const
{
    const auto [b, e] = span(row, static_cast<int>(field));
    return {bytes_.data() + b, static_cast<qsizetype>(e - b)};
}

// Makes no copy, unlike textBytes() and text(): the view is valid only until the store grows or is
// cleared.
std::string_view JournalStore::textView(qsizetype row, Text field) const
{
    const auto [b, e] = span(row, static_cast<int>(field));
    return {bytes_.data() + b, e - b};
}

QString JournalStore::text(qsizetype row, Text field) const
{
    const auto [b, e] = span(row, static_cast<int>(field));
    return QString::fromUtf8(bytes_.data() + b, static_cast<qsizetype>(e - b));
}

QByteArray JournalStore::record(qsizetype row) const
{
    const auto [b, e] = span(row, kTexts - 1);
    return {bytes_.data() + b, static_cast<qsizetype>(e - b)};
}

QDateTime JournalStore::time(qsizetype row) const
{
    const Row& r = rows_[static_cast<std::size_t>(row)];
    return QDateTime::fromMSecsSinceEpoch(r.msecs, QTimeZone(r.offset));
}

QString JournalStore::timeText(qsizetype row) const
{
    const Row& r = rows_[static_cast<std::size_t>(row)];
    std::string out;
    appendTimeText(out, r.msecs, r.offset);
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString JournalStore::actionName(qsizetype row) const
{
    return QString::fromUtf8(actionNames_[rows_[static_cast<std::size_t>(row)].action]);
}

JournalEntry JournalStore::entry(qsizetype row) const
{
    return {time(row),
            actionName(row),
            text(row, Text::File),
            text(row, Text::System),
            text(row, Text::Transmitter),
            text(row, Text::Version),
            result(row),
            text(row, Text::Message),
            text(row, Text::Blocks),
            record(row)};
}

// Rows before from keep their marks, so after an append the caller can pass the old row count and
// search just the new rows. That holds only if the marks came from the same needle and titles.
void JournalStore::match(const QString& needle, const QStringList& actionTitles, const QStringList& resultTitles,
                         std::vector<char>& matches, qsizetype from) const
{
    matches.resize(rows_.size());
    const auto first = static_cast<std::size_t>(std::max<qsizetype>(from, 0));
    if (first >= rows_.size())
        return;
    if (needle.isEmpty()) {
        std::fill(matches.begin() + static_cast<std::ptrdiff_t>(first), matches.end(), char(1));
        return;
    }
    // The few action and result titles are searched once each.
    std::vector<char> actionHit(actionNames_.size());
    std::vector<char> resultHit(static_cast<std::size_t>(resultTitles.size()));
    for (std::size_t a = 0; a < actionHit.size() && a < static_cast<std::size_t>(actionTitles.size()); ++a)
        actionHit[a] = actionTitles[static_cast<qsizetype>(a)].contains(needle, Qt::CaseInsensitive);
    for (std::size_t r = 0; r < resultHit.size(); ++r)
        resultHit[r] = resultTitles[static_cast<qsizetype>(r)].contains(needle, Qt::CaseInsensitive);
    // Sets every mark from the first row on, overwriting old ones, so the sweep below only has to
    // add hits. A result without a title in the list counts as no hit.
    for (std::size_t i = first; i < rows_.size(); ++i)
        matches[i] = static_cast<char>(actionHit[rows_[i].action] ||
                                       (rows_[i].result < resultHit.size() && resultHit[rows_[i].result]));

    const QByteArray folded = needle.toCaseFolded().toUtf8();
    // Such a needle could match across two fields, so the texts are not searched for it; hits in
    // the titles stand.
    if (folded.contains(kSeparator))
        return;
    // One sweep over the folded texts: each hit marks its entry, and the search goes on after it.
    const char* base = folded_.data();
    const std::size_t total = folded_.size();
    std::size_t pos = rows_[first].folded;
    std::size_t row = first;
    auto endOf = [&](std::size_t r) { return r + 1 < rows_.size() ? rows_[r + 1].folded : total; };
    while (pos < total) {
        const void* hit =
            ::memmem(base + pos, total - pos, folded.constData(), static_cast<std::size_t>(folded.size()));
        if (!hit)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        // Rows and hits both run forward, so row never goes back. With folded texts starting at 0,
        // 60 and 130, a hit at 75 moves row from 0 to 1, marks it, and the search resumes at 130.
        while (endOf(row) <= at)
            ++row;
        matches[row] = 1;
        pos = endOf(row);
    }
}

void JournalStore::indexSuccess(int action, std::string_view file, std::string_view recordHex, qint64 msecs,
                                qint32 offset)
{
    // An action that belongs to no system has no transmitter address, so its record need not be
    // decoded. recordHex must already have passed isUpperHex().
    const QString name = QString::fromUtf8(actionNames_[static_cast<std::size_t>(action)]);
    if (!systemForExtension(name))
        return;
    // The address is read from the record as its blocks carry it, never from the texts.
    QByteArray record;
    record.reserve(static_cast<qsizetype>(recordHex.size() / 2));
    for (std::size_t h = 0; h + 1 < recordHex.size(); h += 2)
        record += static_cast<char>(hexValue(recordHex[h]) * 16 + hexValue(recordHex[h + 1]));
    const auto address = addressOf(name, record);
    // Replaces what the address had before, so the last line added wins, even if its time is the
    // earlier one.
    if (address)
        given_[addressKey(*address)] = Given{msecs, offset, std::string(file)};
}

std::optional<GivenAddress> JournalStore::lastSuccess(const TransmitterAddress& address) const
{
    const auto found = given_.find(addressKey(address));
    if (found == given_.end())
        return std::nullopt;
    const Given& g = found->second;
    return GivenAddress{QDateTime::fromMSecsSinceEpoch(g.msecs, QTimeZone(g.offset)),
                        QString::fromUtf8(g.file.data(), static_cast<qsizetype>(g.file.size()))};
}

qint64 JournalStore::memoryBytes() const
{
    // A string's own small buffer is no allocation: only what lies on the heap counts.
    const auto heap = [](const std::string& s) { return s.capacity() > std::string().capacity() ? s.capacity() : 0; };
    // Counts capacity, not size, so room set aside by reserveFor() is included even while it is
    // unused.
    auto total = static_cast<qint64>(rows_.capacity()) * static_cast<qint64>(sizeof(Row)) +
        static_cast<qint64>(heap(bytes_) + heap(folded_));
    for (const auto& [key, given] : given_)
        total += static_cast<qint64>(key.capacity() + sizeof(given) + given.file.capacity() + 32);
    return total;
}

JournalFollower::JournalFollower(QString path) : path_(std::move(path)) {}

void JournalFollower::reset()
{
    // The next read starts at byte 0 and may meet the header again. The store is left alone, so a
    // caller whose store holds entries must clear it too, or they would be added twice.
    known_ = false;
    offset_ = 0;
    first_ = true;
    std::string().swap(pending_);
}

JournalFollower::Progress JournalFollower::readMore(JournalStore& store, qint64 budget)
{
    Progress p;
    // The path is opened anew on each call; a descriptor kept open would go on showing the old
    // file after a replacement.
    const int opened = openJournalForReading(path_);
    if (opened < 0) {
        if (known_ || !store.isEmpty()) {
            store.clear();
            p.restarted = true;
        }
        reset();
        p.atEnd = true;
        return p;
    }
    const auto closer = qScopeGuard([opened] { ::close(opened); });
    struct stat st {};
    if (::fstat(opened, &st) != 0) {
        p.atEnd = true;
        return p;
    }
    const auto device = static_cast<quint64>(st.st_dev);
    const auto inode = static_cast<quint64>(st.st_ino);
    // Fixed for the whole call: bytes appended during the reading wait for the next call, and
    // atEnd is judged against this size.
    const qint64 size = st.st_size;
    if (known_ && (device != device_ || inode != inode_ || size < offset_)) {
        // Replaced or cut short: what the store holds no longer describes the file.
        store.clear();
        reset();
        p.restarted = true;
    }
    if (!known_ && store.isEmpty())
        store.reserveFor(size);
    known_ = true;
    device_ = device;
    inode_ = inode;

    auto handle = [&](const char* line, std::size_t n) {
        if (n > 0 && line[n - 1] == '\r')
            --n;
        if (n == 0)
            return;
        // Blank lines have already returned, so they do not use up the header's turn. A first line
        // that differs from the header is read as an entry.
        if (first_) {
            first_ = false;
            if (QByteArrayView(line, static_cast<qsizetype>(n)) == headerLine())
                return;
        }
        if (store.addLine(line, static_cast<qsizetype>(n)))
            ++p.added;
        else
            ++p.skipped;
    };

    // A negative budget means no limit. The budget counts bytes, so a call can stop in the middle
    // of a line, whose beginning then waits in pending_.
    qint64 remaining = size - offset_;
    if (budget >= 0)
        remaining = std::min(remaining, budget);
    std::vector<char> buffer(
        static_cast<std::size_t>(std::min<qint64>(std::max<qint64>(remaining, 1), qint64{256} * 1024)));
    while (remaining > 0) {
        const ssize_t got =
            ::pread(opened, buffer.data(), static_cast<std::size_t>(std::min<qint64>(remaining, qint64(buffer.size()))),
                    static_cast<off_t>(offset_));
        // End of file or a read error. offset_ stands just after the last byte taken, so the next
        // call resumes there, and atEnd stays false if size was not reached.
        if (got <= 0)
            break;
        offset_ += got;
        bytesRead_ += got;
        remaining -= got;
        const char* data = buffer.data();
        const char* end = data + got;
        while (data < end) {
            const auto* nl = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
            if (!nl) {
                pending_.append(data, static_cast<std::size_t>(end - data));
                break;
            }
            // The beginning of this line came with an earlier block or call, so the two pieces are
            // joined before it is handled.
            if (!pending_.empty()) {
                pending_.append(data, static_cast<std::size_t>(nl - data));
                handle(pending_.data(), pending_.size());
                pending_.clear();
            } else {
                handle(data, static_cast<std::size_t>(nl - data));
            }
            data = nl + 1;
        }
    }
    p.atEnd = offset_ >= size;
    // A last line without its line end counts as written; should a line end follow it later
    // (the next append puts one first), that leaves only an empty line.
    if (p.atEnd && !pending_.empty()) {
        handle(pending_.data(), pending_.size());
        std::string().swap(pending_);
    }
    return p;
}

} // namespace nx410
