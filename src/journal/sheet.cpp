#include "journal/sheet.h"
#include "base/printable.h"

#include "frequency/tuning.h"
#include "journal/journal_store.h"
#include "base/errors.h"
#include "link/wire.h"
#include "base/files.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace nx410 {

namespace {

// A label's text sits about this far below its place's top; a row of the panel is everything
// whose middle lies within kRowTolerance of the first item's.
constexpr int kLabelMiddle = 7;
constexpr int kRowTolerance = 10;
// A column heading stands above its column, give or take this much.
constexpr int kColumnTolerance = 14;

const QString kYes = QStringLiteral("tak");
const QString kNo = QStringLiteral("nie");

QString utf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

QString simplified(const QString& s) { return s.simplified(); }

int labelMiddle(const LabelSpec& l) { return l.at.y() + kLabelMiddle; }
int fieldMiddle(const FieldSpec& f) { return f.place.y() + f.place.height() / 2; }

bool isUnit(const LabelSpec& l)
{
    const QString t = utf8(l.caption).trimmed();
    return t.startsWith(QChar('[')) && t.endsWith(QChar(']'));
}

// The units the panels write in brackets, in words.
QString unitWords(const QString& bracketed)
{
    QString u = bracketed.trimmed().mid(1).chopped(1);
    if (u == QLatin1String("h"))
        return QStringLiteral("godz.");
    if (u == QLatin1String("kwd"))
        return QStringLiteral("kwadr. (×15 min)");
    if (u == QLatin1String("s"))
        return QStringLiteral("s");
    if (u.startsWith(QLatin1String("min")))
        return QStringLiteral("min");
    return u;
}

// The label that names a field: the nearest one to its left on the same row.
int captionLabel(const SystemSpec& sys, const FieldSpec& f)
{
    int best = -1;
    for (std::size_t i = 0; i < sys.labels.size(); ++i) {
        const LabelSpec& l = sys.labels[i];
        if (std::abs(labelMiddle(l) - fieldMiddle(f)) > kRowTolerance || l.at.x() >= f.place.x())
            continue;
        if (best < 0 || l.at.x() > sys.labels[static_cast<std::size_t>(best)].at.x())
            best = static_cast<int>(i);
    }
    return best;
}

// The unit label right after a field on its row.
QString unitAfter(const SystemSpec& sys, const FieldSpec& f)
{
    for (const LabelSpec& l : sys.labels) {
        if (!isUnit(l) || std::abs(labelMiddle(l) - fieldMiddle(f)) > kRowTolerance)
            continue;
        const int gap = l.at.x() - (f.place.x() + f.place.width());
        if (gap >= 0 && gap <= 24)
            return unitWords(utf8(l.caption));
    }
    return {};
}

// The labels standing above a field's column, nearest first.
QList<const LabelSpec*> labelsAbove(const SystemSpec& sys, const FieldSpec& f, int maxDistance)
{
    QList<const LabelSpec*> above;
    for (const LabelSpec& l : sys.labels)
        if (l.at.y() < f.place.y() && f.place.y() - l.at.y() <= maxDistance &&
            std::abs(l.at.x() - f.place.x()) <= kColumnTolerance)
            above << &l;
    std::sort(above.begin(), above.end(), [](const LabelSpec* a, const LabelSpec* b) { return a->at.y() > b->at.y(); });
    return above;
}

QString valueOf(const Panel& panel, int field, const QStringList& itemNames = {})
{
    const FieldSpec& f = panel.fieldSpec(field);
    switch (f.kind) {
    case FieldKind::Masked:
        return panel.shownText(field);
    case FieldKind::Check:
        return panel.checked(field) ? kYes : kNo;
    case FieldKind::Radio: {
        const int item = panel.item(field);
        if (item >= 0 && item < itemNames.size())
            return itemNames[item];
        return item < 0 ? QStringLiteral("–") : QString::number(item);
    }
    }
    return {};
}

// A heading two columns share ("Kod") is told apart by the label above it ("Alarm",
// "Powrót"): the sheet says whose it is, in the genitive ("Kod alarmu", "Kod powrotu").
QString sharedHeading(const QString& heading, const QString& above)
{
    static const QMap<QString, QString> kGenitive{
        {QStringLiteral("Alarm"), QStringLiteral("alarmu")},
        {QStringLiteral("Powrót"), QStringLiteral("powrotu")},
        {QStringLiteral("Test"), QStringLiteral("testu")},
    };
    const auto genitive = kGenitive.constFind(above);
    if (genitive != kGenitive.constEnd())
        return heading + QChar(' ') + *genitive;
    return above + QChar(' ') + heading;
}

// "NC / NO" and "B    P" name a radio group's two items, left first.
QStringList itemNames(const QString& heading)
{
    static const QRegularExpression split(QStringLiteral("[\\s/]+"));
    return heading.split(split, Qt::SkipEmptyParts);
}

struct Column {
    QList<int> fields; // one per table row
    QString heading;
    QStringList items; // radio groups: the names of the two items
    int x = 0;
};

SheetContents buildContents(const SystemSpec& sys, const Panel& panel)
{
    SheetContents out;
    const int n = panel.count();

    // Rows that hold radio groups make the input table; their caption labels name the rows.
    QList<int> rowLabels;
    for (int i = 0; i < n; ++i)
        if (sys.fields[static_cast<std::size_t>(i)].kind == FieldKind::Radio) {
            const int l = captionLabel(sys, sys.fields[static_cast<std::size_t>(i)]);
            if (l >= 0 && !rowLabels.contains(l))
                rowLabels << l;
        }
    std::sort(rowLabels.begin(), rowLabels.end(), [&sys](int a, int b) {
        return sys.labels[static_cast<std::size_t>(a)].at.y() < sys.labels[static_cast<std::size_t>(b)].at.y();
    });

    QList<Column> columns;
    // The other fields, one line per caption: a caption label and the fields beside it, or a
    // check box with a caption of its own.
    struct Line {
        QPoint at;
        QString caption;
        QList<int> fields;
    };
    QList<Line> lines;
    QMap<int, int> lineOfLabel;
    for (int i = 0; i < n; ++i) {
        const FieldSpec& f = sys.fields[static_cast<std::size_t>(i)];
        if (f.kind == FieldKind::Check && f.caption) {
            lines.append(Line{f.place.topLeft(), simplified(utf8(f.caption)), {i}});
            continue;
        }
        int l = captionLabel(sys, f);
        // A field after a unit continues the line of the field before it ("12 godz. 0 kwadr.").
        while (l >= 0 && isUnit(sys.labels[static_cast<std::size_t>(l)])) {
            const LabelSpec& unit = sys.labels[static_cast<std::size_t>(l)];
            FieldSpec probe = f;
            probe.place.moveLeft(unit.at.x());
            l = captionLabel(sys, probe);
        }
        if (l >= 0 && rowLabels.contains(l)) {
            auto it = std::find_if(columns.begin(), columns.end(),
                                   [&f](const Column& c) { return std::abs(c.x - f.place.x()) <= kColumnTolerance; });
            if (it == columns.end()) {
                columns.append(Column{{}, {}, {}, f.place.x()});
                it = columns.end() - 1;
            }
            it->fields << i;
            continue;
        }
        if (l < 0) {
            lines.append(Line{f.place.topLeft(), simplified(utf8(f.name)), {i}});
            continue;
        }
        if (!lineOfLabel.contains(l)) {
            const LabelSpec& label = sys.labels[static_cast<std::size_t>(l)];
            lineOfLabel[l] = static_cast<int>(lines.size());
            lines.append(Line{label.at, simplified(utf8(label.caption)), {}});
        }
        lines[lineOfLabel[l]].fields << i;
    }

    // Column headings: the nearest label above the first row; a heading two columns share
    // ("Kod") takes the label above it as well ("Kod alarmu").
    std::sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.x < b.x; });
    for (Column& c : columns) {
        const auto above = labelsAbove(sys, sys.fields[static_cast<std::size_t>(c.fields.first())], 60);
        if (!above.isEmpty())
            c.heading = simplified(utf8(above.first()->caption));
        if (sys.fields[static_cast<std::size_t>(c.fields.first())].kind == FieldKind::Radio) {
            c.items = itemNames(c.heading);
            c.heading = c.items.join(QChar('/'));
        }
    }
    QStringList headings;
    for (const Column& c : columns)
        headings << c.heading;
    for (Column& c : columns) {
        if (headings.count(c.heading) > 1) {
            const auto above = labelsAbove(sys, sys.fields[static_cast<std::size_t>(c.fields.first())], 60);
            if (above.size() > 1)
                c.heading = sharedHeading(c.heading, simplified(utf8(above[1]->caption)));
        }
    }
    for (Column& c : columns)
        if (c.heading.isEmpty())
            c.heading = QString::number(&c - columns.data() + 1);

    if (!rowLabels.isEmpty()) {
        out.inputs.header << QStringLiteral("Wejście");
        for (const Column& c : columns)
            out.inputs.header << c.heading;
        for (const int labelIndex : rowLabels) {
            const LabelSpec& rowLabel = sys.labels[static_cast<std::size_t>(labelIndex)];
            QString name = simplified(utf8(rowLabel.caption));
            if (name.endsWith(QChar(':')))
                name.chop(1);
            QStringList row{name};
            for (const Column& c : columns) {
                // The column's field on this row.
                QString cell;
                for (int field : c.fields)
                    if (captionLabel(sys, sys.fields[static_cast<std::size_t>(field)]) == labelIndex)
                        cell = valueOf(panel, field, c.items);
                row << cell;
            }
            out.inputs.rows << row;
        }
    }

    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        // The right half of the panel reads first: it holds the address and the times.
        const bool ra = a.at.x() >= 250;
        const bool rb = b.at.x() >= 250;
        if (ra != rb)
            return ra;
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    for (Line& line : lines) {
        QStringList parts;
        std::sort(line.fields.begin(), line.fields.end(), [&sys](int a, int b) {
            return sys.fields[static_cast<std::size_t>(a)].place.x() <
                sys.fields[static_cast<std::size_t>(b)].place.x();
        });
        for (int field : line.fields) {
            const FieldSpec& f = sys.fields[static_cast<std::size_t>(field)];
            QString part = valueOf(panel, field);
            const QString unit = unitAfter(sys, f);
            if (!unit.isEmpty())
                part += QChar(' ') + unit;
            // A check box without a caption of its own is named by the heading above it.
            if (f.kind == FieldKind::Check && !f.caption) {
                const auto above = labelsAbove(sys, f, 48);
                if (!above.isEmpty())
                    part = simplified(utf8(above.first()->caption)) + QStringLiteral(": ") + part;
            }
            parts << part;
        }
        out.lines << SheetLine{line.caption, parts.join(QStringLiteral(", "))};
    }
    return out;
}

// ---- drawing ----

// What the foot of every page says: the date, the system or action and the transmitter
// number on the left, "strona k z n" on the right.
struct PageFoot {
    QString left;
    int pages = 0; // the sheet's page count; 0 while it is not yet known (the first pass)
};

class SheetPainter {
public:
    SheetPainter(QPdfWriter& writer, QPainter& painter, PageFoot foot)
        : writer_(writer), p_(painter), foot_(std::move(foot))
    {
        const QRect page = writer_.pageLayout().paintRectPixels(writer_.resolution());
        width_ = page.width();
        pageHeight_ = page.height();
        // The foot has a band of its own at the bottom; the content stops above it.
        height_ = pageHeight_ - mm(kFootBand);
        drawFoot();
    }

    int pages() const { return page_; }

    double mm(double v) const { return v * writer_.resolution() / 25.4; }

    void font(double points, bool bold = false)
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(points);
        f.setBold(bold);
        p_.setFont(f);
    }

    void ensure(double h)
    {
        if (y_ + h > height_)
            newPage();
    }

    void newPage()
    {
        writer_.newPage();
        ++page_;
        y_ = 0;
        drawFoot();
    }

    // The address in one framed band, so the station finds the numbers it files the sheet
    // under together and first.
    void addressBand(const QList<SheetLine>& address)
    {
        if (address.isEmpty())
            return;
        QStringList parts;
        for (const SheetLine& l : address)
            parts << l.caption + QStringLiteral(": ") + l.value;
        font(13, true);
        const QFontMetricsF m(p_.font(), &writer_);
        const double pad = mm(2);
        const QString t = parts.join(QStringLiteral("     "));
        const QRectF need = m.boundingRect(QRectF(0, 0, width_ - 2 * pad, 10000), Qt::TextWordWrap, t);
        const double h = need.height() + 2 * pad;
        ensure(h);
        p_.drawRect(QRectF(0, y_, width_, h));
        p_.drawText(QRectF(pad, y_ + pad, width_ - 2 * pad, need.height() + 1), Qt::TextWordWrap, t);
        y_ += h;
    }

    void text(const QString& t, double points = 10, bool bold = false, double indent = 0)
    {
        font(points, bold);
        const QFontMetricsF m(p_.font(), &writer_);
        const QRectF box(indent, 0, width_ - indent, 10000);
        const QRectF need = m.boundingRect(box, Qt::TextWordWrap, t);
        ensure(need.height());
        p_.drawText(QRectF(indent, y_, width_ - indent, need.height() + 1), Qt::TextWordWrap, t);
        y_ += need.height();
    }

    void gap(double millimetres) { y_ += mm(millimetres); }
    // Starts a new page unless this much room is left.
    void keepTogether(double millimetres) { ensure(mm(millimetres)); }

    void pair(const QString& caption, const QString& value)
    {
        font(10);
        const QFontMetricsF m(p_.font(), &writer_);
        const double split = width_ * 0.5;
        const QRectF need = m.boundingRect(QRectF(0, 0, split - mm(2), 10000), Qt::TextWordWrap, caption);
        const QRectF needValue = m.boundingRect(QRectF(0, 0, width_ - split, 10000), Qt::TextWordWrap, value);
        const double h = std::max(need.height(), needValue.height());
        ensure(h);
        p_.drawText(QRectF(0, y_, split - mm(2), h + 1), Qt::TextWordWrap, caption);
        font(10, true);
        p_.drawText(QRectF(split, y_, width_ - split, h + 1), Qt::TextWordWrap, value);
        y_ += h + mm(0.6);
    }

    void table(const SheetTable& t)
    {
        if (t.header.isEmpty())
            return;
        font(10);
        const QFontMetricsF m(p_.font(), &writer_);
        const double rowH = m.height() + mm(1.5);
        const double colW = std::min(mm(30), width_ / static_cast<double>(t.header.size()));
        auto row = [&](const QStringList& cells, bool bold) {
            ensure(rowH);
            font(10, bold);
            for (int c = 0; c < cells.size(); ++c) {
                const QRectF cell(c * colW, y_, colW, rowH);
                p_.drawRect(cell);
                p_.drawText(cell, Qt::AlignCenter, cells[c]);
            }
            y_ += rowH;
        };
        row(t.header, true);
        for (const QStringList& r : t.rows)
            row(r, false);
    }

    // One line of text in `box`, left-aligned or centred across, and centred up and down by the
    // height of its capitals and digits (centring by the line's height sets it high in a box).
    void boxedLine(const QRectF& box, Qt::Alignment across, const QString& t)
    {
        const QFontMetricsF m(p_.font(), &writer_);
        const double x = across & Qt::AlignHCenter ? box.center().x() - m.horizontalAdvance(t) / 2 : box.left();
        p_.drawText(QPointF(x, box.center().y() + m.capHeight() / 2), t);
    }

    // The panel as the window shows it, scaled to the page's width: its captions, fields and
    // values; not its buttons, which are the window's and mean nothing on paper.
    void panelPicture(const SystemSpec& sys, const Panel& panel)
    {
        const QRectF area(0, 0, 537, 425);
        const double scale = std::min(width_ / area.width(), mm(150) / area.height());
        const double h = area.height() * scale;
        ensure(h + mm(2));
        p_.save();
        p_.translate(0, y_);
        p_.scale(scale, scale);
        QFont f(QStringLiteral("DejaVu Sans"));
        // In the panel's own pixels: the painter's scale takes them to the page.
        f.setPixelSize(9); // the window's font is narrower than the one on paper

        p_.setFont(f);
        QPen pen(Qt::black);
        pen.setWidthF(0.8);
        p_.setPen(pen);
        p_.drawRect(QRectF(0, 6, area.width(), area.height() - 6));
        p_.fillRect(QRectF(8, 0, 8 + 7.0 * static_cast<double>(qstrlen(sys.caption)), 12), Qt::white);
        p_.drawText(QPointF(12, 10), utf8(sys.caption));
        for (const LabelSpec& l : sys.labels) {
            QFont lf = f;
            lf.setBold(l.bold);
            p_.setFont(lf);
            // Its top at its place, as in the window.
            p_.drawText(QPointF(l.at.x(), l.at.y() + 10), utf8(l.caption));
        }
        p_.setFont(f);
        for (int i = 0; i < panel.count(); ++i) {
            const FieldSpec& fs = panel.fieldSpec(i);
            const QRectF r(fs.place);
            switch (fs.kind) {
            case FieldKind::Masked:
                p_.drawRect(r);
                boxedLine(r, Qt::AlignHCenter, panel.shownText(i).trimmed());
                break;
            case FieldKind::Check: {
                const QRectF box(r.right() - 13, r.center().y() - 6.5, 13, 13);
                p_.drawRect(box);
                if (panel.checked(i)) {
                    p_.drawLine(box.topLeft() + QPointF(3, 6.5), box.bottomLeft() + QPointF(5.5, -3));
                    p_.drawLine(box.bottomLeft() + QPointF(5.5, -3), box.topRight() + QPointF(-2.5, 3));
                }
                if (fs.caption)
                    boxedLine(QRectF(r.left(), r.top(), r.width() - 16, r.height()), Qt::AlignLeft, utf8(fs.caption));
                break;
            }
            case FieldKind::Radio: {
                for (int item = 0; item < 2; ++item) {
                    const QPointF c(r.left() + r.width() * (0.25 + 0.5 * item), r.center().y());
                    p_.drawEllipse(c, 5.5, 5.5);
                    if (panel.item(i) == item) {
                        p_.setBrush(Qt::black);
                        p_.drawEllipse(c, 2.5, 2.5);
                        p_.setBrush(Qt::NoBrush);
                    }
                }
                break;
            }
            }
        }
        p_.restore();
        y_ += h + mm(2);
    }

    void signatures()
    {
        font(10);
        const QFontMetricsF m(p_.font(), &writer_);
        const double need = mm(30);
        ensure(need);
        y_ += mm(18);
        const double w = width_ * 0.42;
        p_.drawLine(QPointF(0, y_), QPointF(w, y_));
        p_.drawLine(QPointF(width_ - w, y_), QPointF(width_, y_));
        p_.drawText(QRectF(0, y_ + mm(1), w, 2 * m.height() + 1), Qt::AlignHCenter | Qt::TextWordWrap,
                    QStringLiteral("Podpis instalatora"));
        p_.drawText(QRectF(width_ - w, y_ + mm(1), w, 2 * m.height() + 1), Qt::AlignHCenter | Qt::TextWordWrap,
                    QStringLiteral("Podpis przedstawiciela stacji monitorowania"));
        y_ += 2 * m.height() + mm(2);
    }

private:
    static constexpr double kFootBand = 10; // millimetres

    void drawFoot()
    {
        p_.save();
        font(8);
        const QFontMetricsF m(p_.font(), &writer_);
        const double top = pageHeight_ - m.height();
        QPen pen(Qt::black);
        pen.setWidthF(mm(0.2));
        p_.setPen(pen);
        p_.drawLine(QPointF(0, top - mm(1.5)), QPointF(width_, top - mm(1.5)));
        const QString right = QStringLiteral("strona %1 z %2")
                                  .arg(page_)
                                  .arg(foot_.pages > 0 ? QString::number(foot_.pages) : QStringLiteral("?"));
        const double rightWidth = m.horizontalAdvance(right) + mm(4);
        const QString left = m.elidedText(foot_.left, Qt::ElideRight, width_ - rightWidth);
        p_.drawText(QRectF(0, top, width_ - rightWidth, m.height() + 1), Qt::AlignLeft, left);
        p_.drawText(QRectF(width_ - rightWidth, top, rightWidth, m.height() + 1), Qt::AlignRight, right);
        p_.restore();
    }

    QPdfWriter& writer_;
    QPainter& p_;
    PageFoot foot_;
    double width_ = 0;
    double pageHeight_ = 0;
    double height_ = 0;
    double y_ = 0;
    int page_ = 1;
};

// Which slot a working-frequency block chose, and which frequency each factory block tuned to,
// from the blocks the journal holds ("00 00 00 00 00 04 ** ** ** **", blocks separated by
// " / "). Only the selector and tuning bytes are read; the PIN places are never looked at.
std::optional<Block> blockOf(const QString& text)
{
    const QStringList bytes = text.trimmed().split(QChar(' '), Qt::SkipEmptyParts);
    if (bytes.size() != 10)
        return std::nullopt;
    Block b{};
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        const uint v = bytes[i].toUInt(&ok, 16);
        // A masked place reads as 0: no byte the sheet uses is ever masked.
        b[static_cast<std::size_t>(i)] = ok && v <= 0xFF ? static_cast<uint8_t>(v) : 0;
    }
    return b;
}

std::optional<frequency::FrequencySlot> slotOfSelector(uint8_t wire)
{
    for (frequency::FrequencySlot slot : frequency::kFrequencySlots)
        if (frequency::selectorWire(slot) == wire)
            return slot;
    return std::nullopt;
}

void readFrequencyBlocks(const JournalEntry& entry, SheetData& d)
{
    const QStringList blocks = entry.blocks.split(kBlockSeparator, Qt::SkipEmptyParts);
    if (entry.action == kFrequencyAction) {
        if (!blocks.isEmpty())
            if (const auto b = blockOf(blocks.first()))
                d.slot = slotOfSelector((*b)[5]);
        return;
    }
    for (const QString& text : blocks) {
        const auto b = blockOf(text);
        // The PIN block carries its marker in byte 4; a frequency block its fixed byte 5.
        if (!b || (*b)[4] == InvertByte(frequency::kPinBlockMarker) || (*b)[5] != frequency::kFrequencyBlockByte5)
            continue;
        const auto slot = slotOfSelector((*b)[9]);
        if (!slot)
            continue;
        const uint32_t word = static_cast<uint32_t>(InvertByte((*b)[0])) << 16 |
            static_cast<uint32_t>(InvertByte((*b)[1])) << 8 | InvertByte((*b)[2]);
        d.frequencies[static_cast<std::size_t>(frequency::slotIndex(*slot))] = frequency::frequencyOfTuningWord(word);
    }
}

QString withoutRange(const QString& caption)
{
    static const QRegularExpression range(QStringLiteral("\\s*\\([0-9]+-[0-9]+\\)$"));
    return QString(caption).remove(range);
}

} // namespace

QString actionTitle(const QString& action)
{
    if (action == kFrequencyAction)
        return QStringLiteral("Wybór częstotliwości pracy");
    if (action == kFactoryAction)
        return QStringLiteral("Programowanie częstotliwości i hasła operatora");
    if (const SystemSpec* s = systemForExtension(action))
        return utf8(s->caption);
    return action;
}

QString resultTitle(JournalResult result) { return QString::fromUtf8(journalResultWords(result).sheet); }

QString interruptedBlocks(const JournalEntry& entry)
{
    // The journal keeps the blocks sent; every block before the last one sent had come back
    // verified, and whether the last one had when the signal came the line does not say.
    const qsizetype sent = entry.blocks.isEmpty() ? 0 : entry.blocks.split(kBlockSeparator).size();
    if (sent == 0)
        return QStringLiteral("nie wysłano żadnego");
    if (sent == 1)
        return QStringLiteral("wysłano 1, przerwano przy jego sprawdzaniu lub tuż po nim");
    return QStringLiteral("wysłano %1, sprawdzone 1–%2, blok %1 przerwano przy sprawdzaniu lub tuż po nim")
        .arg(sent)
        .arg(sent - 1);
}

SheetData sheetForEntry(const JournalEntry& entry)
{
    SheetData d;
    d.system = systemForExtension(entry.action);
    d.record = entry.record;
    d.time = entry.time;
    d.file = entry.file;
    d.entry = entry;
    if (entry.action == kFrequencyAction || entry.action == kFactoryAction)
        readFrequencyBlocks(entry, d);
    return d;
}

SheetData sheetForRecord(const SystemSpec& system, const QByteArray& record, const QString& file)
{
    SheetData d;
    d.system = &system;
    d.record = record;
    d.time = QDateTime::currentDateTime();
    d.file = file.isEmpty() ? QString() : QFileInfo(file).fileName();
    return d;
}

SheetContents sheetContents(const SystemSpec& system, const QByteArray& record)
{
    Panel panel(system.fields, nullptr);
    if (record.size() >= system.record.size)
        applyRecord(system.record, record, panel);
    return buildContents(system, panel);
}

QList<SheetLine> sheetAddress(const SheetData& data)
{
    if (!data.system)
        return {};
    const SystemSpec& sys = *data.system;
    const int systemField = systemNumberField(sys);
    const int transmitterField = transmitterNumberField(sys);
    const int group = groupField(sys);
    // The parts as the panel shows them, read from the record as every other part of the sheet.
    const bool whole = data.record.size() >= sys.record.size;
    Panel panel(sys.fields, nullptr);
    if (whole)
        applyRecord(sys.record, data.record, panel);
    QString systemNumber = data.entry ? data.entry->system : QString();
    QString transmitter = data.entry ? data.entry->transmitter : QString();
    if (whole && systemNumber.isEmpty() && systemField >= 0)
        systemNumber = panel.shownText(systemField);
    if (whole && transmitter.isEmpty() && transmitterField >= 0)
        transmitter = panel.shownText(transmitterField);
    QList<SheetLine> lines;
    if (transmitterField >= 0)
        lines << SheetLine{withoutRange(fieldLabel(sys, transmitterField)), transmitter.trimmed()};
    if (systemField >= 0)
        lines << SheetLine{withoutRange(fieldLabel(sys, systemField)), systemNumber.trimmed()};
    if (whole && group >= 0 && !panel.plainText(group).trimmed().isEmpty())
        lines << SheetLine{withoutRange(fieldLabel(sys, group)), panel.plainText(group).trimmed()};
    return lines;
}

namespace {

// One drawing of the whole sheet; `pages` is the page count the foot names (0: not yet known).
// The sheet's drawn bytes and the pages it took; nullopt when the painter failed.
struct Drawn {
    QByteArray pdf;
    int pages = 0;
};

std::optional<Drawn> drawSheet(const SheetData& data, int pages)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 18, 12),
                                     QPageLayout::Millimeter));
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Protokół uruchomienia nadajnika NX410"));
    writer.setCreator(QStringLiteral("nx410"));
    QPainter painter;
    if (!painter.begin(&writer))
        return std::nullopt;

    const QDateTime when = data.time.isValid() ? data.time : QDateTime::currentDateTime();
    const QString action = data.entry ? data.entry->action : (data.system ? utf8(data.system->id) : QString());
    const QList<SheetLine> address = sheetAddress(data);
    QStringList foot{when.toString(QStringLiteral("dd.MM.yyyy")), actionTitle(action)};
    if (!address.isEmpty())
        foot << address.first().caption + QStringLiteral(": ") + address.first().value;
    SheetPainter s(writer, painter, PageFoot{foot.join(QStringLiteral(" · ")), pages});

    s.text(QStringLiteral("Protokół uruchomienia nadajnika NX410"), 16, true);
    s.gap(2);
    s.addressBand(address);
    s.gap(address.isEmpty() ? 0 : 3);
    s.pair(QStringLiteral("Data i godzina:"), when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    s.pair(data.system ? QStringLiteral("System transmisji:") : QStringLiteral("Czynność:"), actionTitle(action));
    if (!data.file.isEmpty())
        s.pair(QStringLiteral("Plik ustawień:"), data.file);
    if (data.entry) {
        s.pair(QStringLiteral("Wersja nadajnika:"),
               data.entry->version.isEmpty() ? QStringLiteral("brak odpowiedzi") : data.entry->version);
        s.pair(QStringLiteral("Wynik:"), resultTitle(data.entry->result));
        if (data.entry->result == JournalResult::Interrupted)
            s.pair(QStringLiteral("Bloki:"), interruptedBlocks(*data.entry));
        if (!data.entry->message.isEmpty())
            s.pair(QStringLiteral("Komunikat:"), data.entry->message);
    }
    s.gap(3);

    if (action == kFrequencyAction) {
        s.text(QStringLiteral("Częstotliwość pracy"), 12, true);
        s.gap(1);
        s.pair(QStringLiteral("Wybrana częstotliwość:"),
               data.slot ? QString(QChar(frequency::slotLetter(*data.slot))) : QStringLiteral("nieznana"));
        s.gap(2);
    } else if (action == kFactoryAction) {
        s.text(QStringLiteral("Zaprogramowane częstotliwości"), 12, true);
        s.gap(1);
        for (frequency::FrequencySlot slot : frequency::kFrequencySlots) {
            const QString& f = data.frequencies[static_cast<std::size_t>(frequency::slotIndex(slot))];
            s.pair(QStringLiteral("Częstotliwość %1:").arg(QChar(frequency::slotLetter(slot))),
                   f.isEmpty() ? QStringLiteral("nie wysłano") : f + QStringLiteral(" MHz"));
        }
        s.gap(1);
        s.text(QStringLiteral("Hasło operatora (kod PIN) i kod producenta nie są podawane w protokole."), 8);
        s.gap(2);
    }

    if (data.system && data.record.size() >= data.system->record.size) {
        Panel panel(data.system->fields, nullptr);
        applyRecord(data.system->record, data.record, panel);
        const SheetContents contents = buildContents(*data.system, panel);
        s.text(QStringLiteral("Parametry"), 12, true);
        s.gap(1);
        for (const SheetLine& l : contents.lines)
            s.pair(l.caption, l.value);
        if (!contents.inputs.rows.isEmpty()) {
            s.gap(3);
            s.text(QStringLiteral("Wejścia"), 12, true);
            s.gap(1);
            s.table(contents.inputs);
        }
        s.gap(2);
        s.text(QStringLiteral("kwadr. – kwadrans (15 minut); NC – normalnie zwarte, NO – normalnie otwarte; "
                              "P – z sygnalizacją powrotu, B – bez sygnalizacji powrotu."),
               8);
        s.gap(4);
        s.keepTogether(160); // the heading goes with the picture
        s.text(QStringLiteral("Panel ustawień"), 12, true);
        s.gap(1);
        s.panelPicture(*data.system, panel);
    }
    s.signatures();
    if (!painter.end())
        return std::nullopt;
    return Drawn{pdf.data(), s.pages()};
}

} // namespace

bool writeSheet(const QString& path, const SheetData& data, QString* error)
{
    // Saved as every other file: drawn in memory, checked complete, then written beside the
    // target and renamed over it, so a full disk or a file-size limit leaves the old sheet.
    // Only a regular or new file named .pdf is written (never a FIFO, nor a settings file).
    try {
        files::requireOutputOfKind(path, QStringLiteral("pdf"));
    } catch (const FileError& e) {
        if (error)
            *error = e.text();
        return false;
    }
    // Drawn twice: the first drawing counts the pages, the second names the count on each.
    std::optional<Drawn> drawn = drawSheet(data, 0);
    if (drawn)
        drawn = drawSheet(data, drawn->pages);
    if (!drawn || drawn->pdf.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: nie można utworzyć pliku PDF").arg(forMessage(path));
        return false;
    }
    try {
        files::saveAtomically(path, drawn->pdf);
    } catch (const FileError& e) {
        if (error)
            *error = e.text();
        return false;
    }
    return true;
}

} // namespace nx410
