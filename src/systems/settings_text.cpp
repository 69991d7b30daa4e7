/*
 * Turns a panel's fields into key and value lines and enters such values back under the panel's
 * own rules. Output goes from shownValue() through quotedValue() to settingLines(); input goes
 * from parseAssignment() and unquotedValue() to SettingsEditor::apply(). The editor owns a Panel
 * filled from a record and the Messages object that panel reports to. For a masked field, apply()
 * types into a copy, hands it to the panel, leaves the field, and then judges the outcome by the
 * collected messages and the text now shown, putting the old text back when the value is refused.
 */
#include "systems/settings_text.h"

#include "link/interaction.h"
#include "base/printable.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <algorithm>

namespace nx410 {

namespace {

const QString kYes = QStringLiteral("tak");
const QString kNo = QStringLiteral("nie");

// A value that would not survive being written bare on a "key = value" line.
bool needsQuotes(const QString& value)
{
    if (value.isEmpty() || value.front() == QChar(' ') || value.back() == QChar(' '))
        return true;
    return std::ranges::any_of(value, [](QChar c) { return c == QChar('"') || c == QChar('\\') || !c.isPrint(); });
}

int hexDigit(QChar c)
{
    if (c >= QChar('0') && c <= QChar('9'))
        return c.unicode() - '0';
    if (c >= QChar('a') && c <= QChar('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QChar('A') && c <= QChar('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// A key or value as a message quotes it: control characters escaped, a long one cut.
QString quotedKey(const QString& key) { return key.isEmpty() ? QStringLiteral("\"\"") : forMessage(key); }
QString quotedInMessage(const QString& value) { return forMessage(quotedValue(value)); }

// A number typed shorter than its field ("17" into "001"): the field's digits right-aligned, as
// the number it is ("017"); anything else as given.
QString alignedNumber(const MaskedField& field, const QString& value)
{
    const int length = field.length();
    if (value.isEmpty() || value.size() >= length)
        return value;
    for (QChar c : value)
        if (!c.isDigit() || c.unicode() > 0x7F)
            return value;
    // The mask is probed to find out whether the field is purely numeric: each position must be
    // editable, take 0 and refuse A. One literal or letter position is enough to return the value
    // unpadded.
    for (int pos = 0; pos < length; ++pos)
        if (field.isLiteral(pos) || !field.accepts(pos, QChar('0')) || field.accepts(pos, QChar('A')))
            return value;
    // For "5" in a field of four, 4 - 1 = 3 zeros go in front, giving "0005".
    return QString(length - value.size(), QChar('0')) + value;
}

// A masked field's allowed form in the user's words: as many positions as the field has, the
// blank character for an empty one.
QString formOf(const MaskedField& field)
{
    return QStringLiteral("wartość musi mieć postać pola: %1 znak(i/ów), np. \"%2\"; \"%3\" oznacza pustą pozycję")
        .arg(field.length())
        .arg(field.shownText())
        .arg(field.blank());
}

} // namespace

// Collects what the rules say while a value is entered; while a file loads, passes it on.
class SettingsEditor::Messages : public Interaction {
public:
    // Set only while the constructor loads the record, and not owned. When it is null, messages
    // collect in said, which includes those of a load whose caller passed no receiver.
    Interaction* forward = nullptr;
    QStringList said;

    void message(const QString& text, const QString& detail) override
    {
        if (forward)
            forward->message(text, detail);
        else
            said << text;
    }
    PinAnswer askPin() override { return {}; }
    std::optional<QString> chooseOpenFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> chooseSaveFile(const FileDialogRequest&) override { return std::nullopt; }
    void showProgress(const QString&) override {}
    void showVersion(const QString&) override {}
    void setBusy(bool) override {}
};

int fieldOfKey(const SystemSpec& system, const QString& key)
{
    for (std::size_t i = 0; i < system.fields.size(); ++i)
        if (system.fields[i].key && key == QLatin1String(system.fields[i].key))
            return static_cast<int>(i);
    return -1;
}

QStringList settingKeys(const SystemSpec& system)
{
    QStringList keys;
    for (const FieldSpec& f : system.fields)
        keys << QLatin1String(f.key);
    return keys;
}

QString shownValue(const Panel& panel, int field)
{
    const FieldSpec& f = panel.fieldSpec(field);
    switch (f.kind) {
    case FieldKind::Masked:
        return panel.shownText(field);
    case FieldKind::Check:
        return panel.checked(field) ? kYes : kNo;
    case FieldKind::Radio: {
        const int item = panel.item(field);
        return item == 0 || item == 1 ? QString::fromLatin1(f.items[static_cast<std::size_t>(item)]) : kNoItem;
    }
    }
    return {};
}

QString quotedValue(const QString& value)
{
    if (!needsQuotes(value))
        return value;
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        if (c == QChar('"') || c == QChar('\\'))
            out += QChar('\\') + QString(c);
        else if (c.isPrint())
            out += c;
        else if (c.unicode() < 0x100)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar('0'));
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
    }
    return out + QChar('"');
}

std::optional<QString> unquotedValue(const QString& written)
{
    if (!written.startsWith(QChar('"')))
        return written;
    if (written.size() < 2 || !written.endsWith(QChar('"')))
        return std::nullopt;
    QString out;
    const qsizetype end = written.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = written[i];
        if (c == QChar('"'))
            return std::nullopt;
        if (c != QChar('\\')) {
            out += c;
            continue;
        }
        // A backslash right before the last quote escapes it and leaves the value unclosed, so "\"
        // is refused here.
        if (++i >= end)
            return std::nullopt;
        const QChar e = written[i];
        if (e == QChar('"') || e == QChar('\\')) {
            out += e;
            continue;
        }
        const int digits = e == QChar('x') ? 2 : e == QChar('u') ? 4 : 0;
        // The digits must end before the closing quote. In "\x4" the x is at index 2 and the quote
        // at 4, and 2 + 2 reaches it, so the value is malformed.
        if (digits == 0 || i + digits >= end)
            return std::nullopt;
        int code = 0;
        for (int d = 1; d <= digits; ++d) {
            const int v = hexDigit(written[i + d]);
            if (v < 0)
                return std::nullopt;
            code = code * 16 + v;
        }
        out += QChar(static_cast<char16_t>(code));
        i += digits;
    }
    return out;
}

QList<SettingLine> settingLines(const SystemSpec& system, const Panel& panel)
{
    QList<SettingLine> lines;
    // Keys come from the system and values from the panel by the same index, so the panel must
    // have been built from this system's fields.
    for (int i = 0; i < panel.count(); ++i)
        lines.append(
            {QLatin1String(system.fields[static_cast<std::size_t>(i)].key), quotedValue(shownValue(panel, i))});
    return lines;
}

std::optional<Assignment> parseAssignment(const QString& text)
{
    // The first = divides key from value, so later ones stay in the value: a=b=c gives key a and
    // value b=c.
    const qsizetype eq = text.indexOf(QChar('='));
    if (eq < 0)
        return std::nullopt;
    const QString before = text.left(eq);
    QString after = text.mid(eq + 1);
    // "key = value" as show writes it: the one blank after "=" belongs to the form, not the value.
    if (before.endsWith(QChar(' ')) && after.startsWith(QChar(' ')))
        after.remove(0, 1);
    const auto value = unquotedValue(after);
    if (!value)
        return std::nullopt;
    return Assignment{before.trimmed(), *value};
}

SettingsEditor::SettingsEditor(const SystemSpec& system, const QByteArray& record, Interaction* loadMessages)
    : system_(system), messages_(std::make_unique<Messages>())
{
    // The panel is given a pointer to the messages object, so that object is created first; as the
    // member declared earlier it is also destroyed after the panel.
    panel_ = std::make_unique<Panel>(system.fields, messages_.get());
    messages_->forward = loadMessages;
    applyRecord(system.record, record, *panel_);
    messages_->forward = nullptr;
}

// Defined here because Messages and Panel are incomplete in the header and unique_ptr needs the
// full types to delete them.
SettingsEditor::~SettingsEditor() = default;

const Panel& SettingsEditor::panel() const { return *panel_; }

QList<SettingLine> SettingsEditor::lines() const { return settingLines(system_, *panel_); }

QByteArray SettingsEditor::record() const { return encodeRecord(system_.record, *panel_); }

std::optional<QString> SettingsEditor::apply(const QString& assignment)
{
    const auto parsed = parseAssignment(assignment);
    if (!parsed) {
        const QString key = assignment.section(QChar('='), 0, 0).trimmed();
        // parseAssignment() fails in two ways; the presence of = tells a badly quoted value from a
        // line that is no assignment at all.
        return assignment.contains(QChar('='))
            ? QStringLiteral("%1: źle zapisana wartość w cudzysłowie.").arg(quotedKey(key))
            : QStringLiteral("'%1': oczekiwano KLUCZ=WARTOŚĆ.").arg(forMessage(assignment));
    }
    return apply(*parsed);
}

std::optional<QString> SettingsEditor::apply(const Assignment& a)
{
    const int field = fieldOfKey(system_, a.key);
    const QString key = quotedKey(a.key);
    if (field < 0)
        return QStringLiteral("%1: nieznany klucz systemu %2 (klucze: %3).")
            .arg(quotedKey(a.key), QLatin1String(system_.id), settingKeys(system_).join(QStringLiteral(", ")));
    Panel& panel = *panel_;
    const FieldSpec& shape = panel.fieldSpec(field);
    const QString shown = shownValue(panel, field);
    // What the field already shows is no change: taken as it is, whatever typing would make of it.
    if (a.value == shown)
        return std::nullopt;
    // Placed after the equality test so that a full listing, disabled fields included, can be fed
    // back without an error.
    if (!shape.enabled)
        return QStringLiteral("%1: pole jest w oknie nieaktywne i nie można go zmienić (jest: %2).")
            .arg(key, quotedInMessage(shown));

    switch (shape.kind) {
    case FieldKind::Check:
        if (a.value != kYes && a.value != kNo)
            return QStringLiteral("%1: pole wyboru przyjmuje \"tak\" albo \"nie\", nie %2.")
                .arg(key, quotedInMessage(a.value));
        panel.setChecked(field, a.value == kYes);
        return std::nullopt;
    case FieldKind::Radio: {
        const QString item0 = QString::fromLatin1(shape.items[0]);
        const QString item1 = QString::fromLatin1(shape.items[1]);
        // Reached only when an item is chosen, since an unchosen group already matched its shown
        // text above.
        if (a.value == kNoItem)
            return QStringLiteral("%1: w oknie nie można cofnąć wyboru; wybierz \"%2\" albo \"%3\".")
                .arg(key, item0, item1);
        if (a.value != item0 && a.value != item1)
            return QStringLiteral("%1: wybierz \"%2\" albo \"%3\", nie %4.")
                .arg(key, item0, item1, quotedInMessage(a.value));
        panel.setItem(field, a.value == item0 ? 0 : 1);
        return std::nullopt;
    }
    case FieldKind::Masked:
        break;
    }

    // Typed over the field's whole content: every position as given, the blank character
    // leaving it empty; the mask may refuse a character or change its case.
    const MaskedField before = panel.masked(field);
    // Edits go to a copy, so a return from the loop below leaves the panel as it was; before also
    // serves to restore the text later.
    MaskedField typed = before;
    const QString value = alignedNumber(before, a.value);
    if (value.size() != typed.length())
        return QStringLiteral("%1: %2.").arg(key, formOf(before));
    for (int pos = 0; pos < typed.length(); ++pos) {
        const QChar c = value[pos];
        if (typed.isLiteral(pos)) {
            if (c != before.shownText()[pos])
                return QStringLiteral("%1: na pozycji %2 stoi zawsze \"%3\".")
                    .arg(key)
                    .arg(pos + 1)
                    .arg(before.shownText()[pos]);
            continue;
        }
        if (c == typed.blank()) {
            typed.clear(pos);
            continue;
        }
        if (!typed.accepts(pos, c))
            return QStringLiteral("%1: pole nie przyjmuje znaku \"%2\" na pozycji %3.")
                .arg(key, printableName(QString(c)))
                .arg(pos + 1);
        typed.type(pos, c); // as typing does: the mask's case rule applies
    }
    // What the field shows once typed ("C" for "c"): the value the rules must leave standing.
    const QString wanted = typed.shownText();

    // Discards what a load without a receiver or an earlier edit left behind, so the verdict rests
    // on this edit alone. The result is read after leave(), when both the change rule and the exit
    // rule have had their turn.
    messages_->said.clear();
    panel.enter(field);
    panel.userEdited(field, typed);
    const bool left = panel.leave(field);
    const QString result = panel.shownText(field);
    // Silence alone is not enough: a rule may rewrite the text without a message, and a typed 999
    // that ends up shown as 255 is refused.
    if (left && messages_->said.isEmpty() && result == wanted)
        return std::nullopt;

    // Refused: the field goes back to what it showed.
    QString reason;
    if (!left)
        reason = QStringLiteral("pola nie można opuścić, dopóki wymagana pozycja jest pusta");
    else if (messages_->said.isEmpty())
        reason = QStringLiteral("pole pokazałoby \"%1\"").arg(result);
    else {
        // simplified() folds line breaks in the rules' messages into single blanks, keeping the
        // reason on one line.
        reason = messages_->said.join(QStringLiteral(" / ")).simplified();
        if (result != wanted)
            reason += QStringLiteral(" (pole pokazałoby \"%1\")").arg(result);
    }
    panel.setText(field, before.plainText());
    // Cleared after the restore, so messages set off by setText() are dropped as well.
    messages_->said.clear();
    return QStringLiteral("%1: %2").arg(key, reason);
}

} // namespace nx410
