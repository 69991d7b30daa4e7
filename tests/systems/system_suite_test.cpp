// The suite every system in the registry must pass: its tables hold together, its settings
// record keeps what the panel holds and never reads outside a slot, its blocks go through
// the transmitter model, and its own cases (worked blocks, bytes, rules, loads, series
// numbering) hold.

#include "base/errors.h"
#include "settings/program_settings.h"
#include "link/session.h"
#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"
#include "systems/settings_record.h"
#include "systems/support.h"
#include "systems/system_cases.h"

#include <QMap>
#include <QSet>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace nx410::testing {

// Each byte goes through InvertByte on its own and the bytes keep their order, so an index in a
// Logical case points at the same byte of the block as in a Wire case.
Block logicalOf(const Block& wire)
{
    Block b{};
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = InvertByte(wire[i]);
    return b;
}

// One block per step, in step order, so block k of the result belongs to step k. Nothing is caught
// here: an InvalidNumber from a field without a number leaves at once and the blocks built so far
// are dropped, which AFieldThatHoldsNoNumberStopsTheBlocksNamingIt depends on.
std::vector<Block> buildBlocks(const SystemSpec& system, const Panel& panel)
{
    std::vector<Block> blocks;
    for (const BlockStep& step : system.programming(panel))
        blocks.push_back(step.build());
    return blocks;
}

// Takes the user's path through a field: enter, edit, leave. The rules of a Typed case are
// exercised by userEdited() and leave(), so the order of the calls has to stay; setText() is the
// other way in, used for Entry::Set.
bool typeAndLeave(Panel& panel, int field, const QString& text)
{
    panel.enter(field);
    // A copy: the typing below changes only this object, and the panel learns of it once, through
    // userEdited(), with the whole text in place.
    MaskedField typed = panel.masked(field);
    // For the text "1 " position 0 is typed as '1' and position 1 is emptied. Positions beyond the
    // end of the text are not touched, so a case that wants them blank must spell out the blanks.
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char(' '))
            typed.clear(i);
        else
            typed.type(i, text[i]);
    }
    panel.userEdited(field, typed);
    return panel.leave(field);
}

namespace {

// Joins the blocks with the same " | " that WorkedBlocks puts between the expected ones, so one
// string comparison covers the bytes, the order and the number of blocks.
QString hexOfBlocks(const std::vector<Block>& blocks, bool logical)
{
    QStringList out;
    for (const Block& b : blocks)
        out << hexOf(logical ? logicalOf(b) : b);
    return out.join(QStringLiteral(" | "));
}

// Bytes a slot takes in the record.
int slotSize(const RecordSlot& slot)
{
    // A text slot is a length byte followed by its characters, so a capacity of 3 takes 4 bytes;
    // an item index is a 32-bit number.
    switch (slot.kind) {
    case RecordSlot::Kind::Text:
        return 1 + slot.capacity;
    case RecordSlot::Kind::Check:
        return 1;
    case RecordSlot::Kind::Item:
        return 4;
    }
    // Reached only for a kind the switch does not name; with size 0 the overlap test would claim
    // no bytes for such a slot.
    return 0;
}

// Every field's value (shown text, check, item), to compare two panels.
QStringList valuesOf(const Panel& p)
{
    // All three values are asked of each field whatever its kind, so a load that touches the wrong
    // property of a field is noticed too. The name leads each entry and tells which field differs
    // when a comparison fails.
    QStringList out;
    for (int f = 0; f < p.count(); ++f)
        out << QStringLiteral("%1=%2/%3/%4").arg(p.name(f), p.shownText(f)).arg(p.checked(f)).arg(p.item(f));
    return out;
}

// Each TEST_P below runs once per entry of allCases(). The parameter is a pointer to the system's
// constant tables, so tests share those and must build their own Panel for anything they change.
class EverySystem : public ::testing::TestWithParam<const SystemCases*> {
protected:
    const SystemCases& cases() const { return *GetParam(); }
    const SystemSpec& sys() const { return GetParam()->system; }
    int field(const char* name) const
    {
        for (std::size_t i = 0; i < sys().fields.size(); ++i)
            if (qstrcmp(sys().fields[i].name, name) == 0)
                return static_cast<int>(i);
        return -1;
    }
};

// Uniqueness is tested by size: a set drops repeated names, so it is smaller than the list as soon
// as two controls of the system share one.
TEST_P(EverySystem, NamesAreUniqueAndTheTabOrderNamesEveryControlOnce)
{
    QStringList fieldsAndButtons;
    for (const FieldSpec& f : sys().fields)
        fieldsAndButtons << QString::fromUtf8(f.name);
    for (const ButtonSpec* b : {&sys().program, &sys().cancel, &sys().load, &sys().save})
        fieldsAndButtons << QString::fromUtf8(b->name);
    QStringList all = fieldsAndButtons;
    for (const LabelSpec& l : sys().labels)
        all << QString::fromUtf8(l.name);
    all << QString::fromUtf8(sys().groupBox);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size()) << all.join(' ').toStdString();
    // A single empty name would pass the uniqueness check, so it is looked for separately. Labels
    // and the group box need a name as well.
    EXPECT_FALSE(all.contains(QString()));

    // The tab order, given or reading order, names every field and button once.
    QStringList tabbed;
    for (const char* name : tabOrderOf(sys()))
        tabbed << QString::fromUtf8(name);
    // Sorting both lists leaves the order out of the comparison but keeps repeats, so a control
    // that is missing, unknown or named twice makes them differ.
    QStringList a = tabbed, b = fieldsAndButtons;
    a.sort();
    b.sort();
    EXPECT_EQ(a, b);

    // The registry's ids are unique and each finds its system.
    const QStringList ids = systemIds();
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    // Compares addresses: the lookup has to return the registry's own object, not an equal one.
    EXPECT_EQ(systemForExtension(QStringLiteral(".") + QString::fromUtf8(sys().id)), &sys());
}

// Walks the slots and marks the bytes each one takes. The ASSERTs on field, offset and end come
// before the code that indexes with them; as EXPECTs they would let a bad table read or write
// outside the vectors.
TEST_P(EverySystem, RecordSlotsFitTheirFieldsAndTheRecordWithoutOverlapping)
{
    const RecordLayout& layout = sys().record;
    ASSERT_GT(layout.size, 0);
    // One entry per byte of the record: -1 while the byte is free, then the index of the field
    // that took it.
    std::vector<int> owner(static_cast<std::size_t>(layout.size), -1);
    QSet<int> stored;
    for (const RecordSlot& slot : layout.entries) {
        ASSERT_GE(slot.field, 0);
        ASSERT_LT(static_cast<std::size_t>(slot.field), sys().fields.size());
        const FieldSpec& f = sys().fields[static_cast<std::size_t>(slot.field)];
        SCOPED_TRACE(f.name);
        const FieldKind expected = slot.kind == RecordSlot::Kind::Text ? FieldKind::Masked
            : slot.kind == RecordSlot::Kind::Check                     ? FieldKind::Check
                                                                       : FieldKind::Radio;
        EXPECT_EQ(f.kind, expected);
        if (slot.kind == RecordSlot::Kind::Text) {
            // The slot may be larger than the field but not smaller: a mask of 3 positions needs a
            // capacity of at least 3, or a full field would not fit its slot.
            EXPECT_GE(slot.capacity, MaskedField(QString::fromUtf8(f.mask)).length());
        }
        EXPECT_FALSE(stored.contains(slot.field)) << "stored twice";
        stored.insert(slot.field);
        ASSERT_GE(slot.offset, 0);
        ASSERT_LE(slot.offset + slotSize(slot), layout.size);
        // A text slot at offset 10 with capacity 3 claims bytes 10 to 13, so another slot may
        // start at 14 but not at 13.
        for (int i = slot.offset; i < slot.offset + slotSize(slot); ++i) {
            // The text after << is evaluated only when the check fails, that is when owner holds a
            // field index; for a free byte the -1 is never used as an index.
            EXPECT_EQ(owner[static_cast<std::size_t>(i)], -1)
                << "byte " << i << " is also " << sys().fields[std::size_t(owner[std::size_t(i)])].name;
            owner[static_cast<std::size_t>(i)] = slot.field;
        }
    }
    // Only a disabled field (which nothing changes) may be left out of the record.
    for (std::size_t f = 0; f < sys().fields.size(); ++f)
        if (!stored.contains(static_cast<int>(f))) {
            // A field that can be edited but has no slot would lose its value on save and load
            // without any sign.
            EXPECT_FALSE(sys().fields[f].enabled) << sys().fields[f].name << " is not stored";
        }
}

// The expected record is compared as hex so that a failure shows readable bytes. Both panels
// report to the same ui, so the final check covers the load as well as the start.
TEST_P(EverySystem, StartValuesGiveTheStartRecordAndLoadBackUnchanged)
{
    ScriptedInteraction ui;
    Panel panel{sys().fields, &ui};
    const QByteArray record = encodeRecord(sys().record, panel);
    EXPECT_EQ(hexOf(record), hexOf(hex(cases().startRecord)));
    EXPECT_EQ(record.size(), sys().record.size);

    // A fresh panel already holds the start values, so this load must leave each of them as it is.
    Panel loaded{sys().fields, &ui};
    applyRecord(sys().record, record, loaded);
    EXPECT_EQ(valuesOf(loaded), valuesOf(panel));
    EXPECT_EQ(encodeRecord(sys().record, loaded), record);
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Damages one slot at a time in a copy of the start record, so whatever differs after the load
// comes from that slot alone.
TEST_P(EverySystem, DamagedLengthsAndIndexesStayInsideTheirSlots)
{
    Panel start{sys().fields, nullptr};
    const QByteArray record = encodeRecord(sys().record, start);
    auto load = [&](const QByteArray& bytes) {
        Panel p{sys().fields, nullptr};
        applyRecord(sys().record, bytes, p);
        return valuesOf(p);
    };
    for (const RecordSlot& slot : sys().record.entries) {
        SCOPED_TRACE(sys().fields[static_cast<std::size_t>(slot.field)].name);
        if (slot.kind == RecordSlot::Kind::Text) {
            // A length byte above the capacity reads as the capacity: the slot's own bytes.
            QByteArray atCapacity = record;
            // The reference is a length equal to the capacity. With capacity 3, the lengths 4, 200
            // and 255 must all load as 3 does; reading further would bring in bytes of the next
            // slot.
            atCapacity[slot.offset] = static_cast<char>(slot.capacity);
            for (int length : {slot.capacity + 1, 200, 255}) {
                QByteArray damaged = record;
                damaged[slot.offset] = static_cast<char>(length);
                EXPECT_EQ(load(damaged), load(atCapacity)) << "length " << length;
            }
        } else if (slot.kind == RecordSlot::Kind::Item) {
            // Any index but 0 or 1 means no item chosen; nothing else moves.
            for (qint32 index : {2, 5, 7, -1, 0x7FFFFFFF, qint32(0x80000000)}) {
                QByteArray damaged = record;
                // The index is written low byte first whatever the machine's own byte order, as
                // the record stores it.
                qToLittleEndian<qint32>(index, reinterpret_cast<uchar*>(damaged.data() + slot.offset));
                Panel p{sys().fields, nullptr};
                applyRecord(sys().record, damaged, p);
                EXPECT_EQ(p.item(slot.field), -1) << "index " << index;
                // The damaged field is put back to its start item before the whole panels are
                // compared; otherwise its own -1 would hide whether any other field moved.
                p.setItem(slot.field, start.item(slot.field));
                EXPECT_EQ(valuesOf(p), valuesOf(start)) << "index " << index;
            }
        } else {
            // Any non-zero byte reads as checked.
            QByteArray damaged = record;
            // Only the top bit is set, so a reader that looked for the value 1 or at the lowest
            // bit would fail here.
            damaged[slot.offset] = static_cast<char>(0x80);
            Panel p{sys().fields, nullptr};
            applyRecord(sys().record, damaged, p);
            EXPECT_TRUE(p.checked(slot.field));
        }
    }
    // A record one byte short is refused before anything is set.
    Panel p{sys().fields, nullptr};
    EXPECT_THROW(applyRecord(sys().record, record.left(record.size() - 1), p), FileError);
}

TEST_P(EverySystem, WorkedBlocks)
{
    // Without a worked case the loop would have nothing to check and the test would pass empty.
    ASSERT_FALSE(cases().worked.empty());
    for (const WorkedCase& c : cases().worked) {
        SCOPED_TRACE(c.what);
        ScriptedInteraction ui;
        Panel p{sys().fields, &ui};
        // A null change stands for the start values. The byte, unreadable and round-trip cases are
        // called without this test and must bring a function.
        if (c.set)
            c.set(p);
        const std::vector<Block> blocks = buildBlocks(sys(), p);
        EXPECT_EQ(hexOfBlocks(blocks, false), c.wire.join(QStringLiteral(" | ")));
        if (!c.logical.isEmpty()) {
            EXPECT_EQ(hexOfBlocks(blocks, true), c.logical.join(QStringLiteral(" | ")));
        }
        EXPECT_TRUE(ui.messages.isEmpty());
    }
}

// Blocks are built before and after the change on the same panel, so each case can check one value
// and, on request, that the rest stayed still.
TEST_P(EverySystem, BlockBytes)
{
    for (const ByteCase& c : cases().bytes) {
        SCOPED_TRACE(c.what);
        ScriptedInteraction ui;
        Panel p{sys().fields, &ui};
        const std::vector<Block> before = buildBlocks(sys(), p);
        c.set(p);
        const std::vector<Block> after = buildBlocks(sys(), p);
        ASSERT_LT(static_cast<std::size_t>(c.block), after.size());
        const Block b = c.form == Form::Logical ? logicalOf(after[std::size_t(c.block)]) : after[std::size_t(c.block)];
        const auto i = static_cast<std::size_t>(c.index);
        // The shift binds tighter than the |, so bytes 0x01 and 0x2C read as 0x012C, 300. A
        // two-byte case needs an index of at most 8 in the ten-byte block.
        const int got = c.width == 2 ? b[i] << 8 | b[i + 1] : b[i];
        // The mask is applied to the byte read, not to the expected value: with mask 0x0F an
        // expected value above 0x0F can never match.
        EXPECT_EQ(got & c.mask, c.expected);
        if (c.onlyThisByte) {
            // Compares the wire form even for a Logical case. Only the byte at index is excused,
            // so in a two-byte case the second byte must stay as it was.
            for (std::size_t k = 0; k < 10; ++k)
                if (k != i) {
                    EXPECT_EQ(after[std::size_t(c.block)][k], before[std::size_t(c.block)][k]) << "byte " << k;
                }
        }
        EXPECT_TRUE(ui.messages.isEmpty());
    }
}

TEST_P(EverySystem, FieldRules)
{
    for (const RuleCase& c : cases().rules) {
        SCOPED_TRACE(c.what);
        ScriptedInteraction ui;
        Panel p{sys().fields, &ui};
        if (c.entry == Entry::Typed) {
            // A typed case must end with the field left; a rule that keeps the user in the field
            // fails here even if its message and text match.
            EXPECT_TRUE(typeAndLeave(p, c.field, QString::fromUtf8(c.text)));
        } else {
            p.setText(c.field, QString::fromUtf8(c.text));
        }
        // The whole list is compared, so a case with a message expects it exactly once and a case
        // without one expects silence.
        EXPECT_EQ(ui.messages, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(p.shownText(c.field), QString::fromUtf8(c.shownAfter));
    }
}

TEST_P(EverySystem, AFieldThatHoldsNoNumberStopsTheBlocksNamingIt)
{
    for (const UnreadableCase& c : cases().unreadable) {
        SCOPED_TRACE(c.what);
        ScriptedInteraction ui;
        Panel p{sys().fields, &ui};
        c.set(p);
        try {
            buildBlocks(sys(), p);
            // Reached only when the encoder went through; ADD_FAILURE records that and the
            // remaining checks still run.
            ADD_FAILURE() << "no InvalidNumber";
        } catch (const InvalidNumber& e) {
            // The exception carries the field's objectName, while the message checked below uses
            // its caption.
            EXPECT_TRUE(e.text().startsWith(p.name(c.field) + QLatin1Char(':'))) << e.what();
        }
        // Must stay ahead of readProgramming(): it shows that the encoder itself says nothing, and
        // it leaves the list empty so that the one message expected below can only come from that
        // call.
        EXPECT_TRUE(ui.messages.isEmpty());

        // Read before the exchange: one message naming the field by its label, nothing to send.
        EXPECT_EQ(fieldLabel(sys(), c.field), QString::fromUtf8(c.label));
        EXPECT_FALSE(readProgramming(sys(), p, ui).has_value());
        EXPECT_EQ(ui.messages, QStringList{unreadableFieldMessage(QString::fromUtf8(c.label))});
    }
}

TEST_P(EverySystem, ProgrammingIsReadWholeBeforeTheExchange)
{
    // Every masked field goes by a caption of its own on the panel, so a message about it
    // never shows an objectName.
    for (std::size_t f = 0; f < sys().fields.size(); ++f)
        if (sys().fields[f].kind == FieldKind::Masked) {
            const QString label = fieldLabel(sys(), static_cast<int>(f));
            // A label equal to the objectName means that no caption was found for the field.
            EXPECT_NE(label, QString::fromUtf8(sys().fields[f].name));
            EXPECT_FALSE(label.endsWith(QLatin1Char(':'))) << label.toStdString();
        }

    // With every field readable the steps hand out the blocks as read when they were made.
    ScriptedInteraction ui;
    Panel p{sys().fields, &ui};
    const std::vector<Block> expected = buildBlocks(sys(), p);
    const auto steps = readProgramming(sys(), p, ui);
    ASSERT_TRUE(steps.has_value());
    const std::vector<BlockStep> lazy = sys().programming(p);
    // The sizes are asserted first because the loop indexes all three lists by i; expected has one
    // block per step of programming(), so it is as long as lazy.
    ASSERT_EQ(steps->size(), lazy.size());
    for (std::size_t i = 0; i < steps->size(); ++i) {
        EXPECT_EQ((*steps)[i].progress, lazy[i].progress);
        EXPECT_EQ((*steps)[i].secretBytes, lazy[i].secretBytes);
        EXPECT_EQ((*steps)[i].build(), expected[i]);
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_P(EverySystem, RecordRoundTrips)
{
    for (const RoundTripCase& c : cases().roundTrips) {
        SCOPED_TRACE(c.what);
        ScriptedInteraction ui;
        Panel panel{sys().fields, &ui};
        c.set(panel);
        const QByteArray record = encodeRecord(sys().record, panel);
        if (c.stored) {
            const QByteArray expected = hex(c.stored);
            // Only as many bytes as the case lists are compared. A case that gives stored must
            // give offset too, since the default -1 is no place in the record.
            EXPECT_EQ(hexOf(record.mid(c.offset, expected.size())), hexOf(expected));
        }
        Panel loaded{sys().fields, &ui};
        applyRecord(sys().record, record, loaded);
        EXPECT_EQ(valuesOf(loaded), valuesOf(panel));
        EXPECT_EQ(encodeRecord(sys().record, loaded), record);
        // Equal blocks show that the loaded panel also programs the same thing, beyond looking the
        // same and saving the same.
        EXPECT_EQ(buildBlocks(sys(), loaded), buildBlocks(sys(), panel));
        EXPECT_TRUE(ui.messages.isEmpty());
    }
}

TEST_P(EverySystem, LoadedRecords)
{
    for (const LoadCase& c : cases().loads) {
        SCOPED_TRACE(c.what);
        // The source panel has no interaction, so messages caused by preparing the record stay out
        // of the list that is checked after the load.
        Panel source{sys().fields, nullptr};
        if (c.before)
            c.before(source);
        QByteArray record = encodeRecord(sys().record, source);
        for (const Patch& patch : c.patches) {
            const QByteArray bytes = hex(patch.bytes);
            // Replaces as many bytes as it inserts, so the record keeps its length and the offsets
            // of later patches stay right. Patches go in order; where two overlap, the later one
            // wins.
            record.replace(patch.offset, bytes.size(), bytes);
        }
        ScriptedInteraction ui;
        Panel loaded{sys().fields, &ui};
        applyRecord(sys().record, record, loaded);
        EXPECT_EQ(ui.messages, c.messages);
        for (const FieldAfterLoad& f : c.fields) {
            SCOPED_TRACE(loaded.name(f.field).toStdString());
            if (f.shown) {
                EXPECT_EQ(loaded.shownText(f.field), QString::fromUtf8(f.shown));
            }
            if (f.plain) {
                EXPECT_EQ(loaded.plainText(f.field), QString::fromUtf8(f.plain));
            }
            // -1 is a real result here, no item chosen, which is why -2 marks an item that is not
            // checked.
            if (f.item != -2) {
                EXPECT_EQ(loaded.item(f.field), f.item);
            }
            if (f.checked != -1) {
                EXPECT_EQ(loaded.checked(f.field), f.checked == 1);
            }
        }
        // The other panel is changed directly instead of being loaded, so the case states what the
        // odd record should mean in terms of ordinary edits.
        if (c.sameBlocksAs) {
            Panel other{sys().fields, nullptr};
            c.sameBlocksAs(other);
            EXPECT_EQ(hexOfBlocks(buildBlocks(sys(), loaded), false), hexOfBlocks(buildBlocks(sys(), other), false));
        }
        if (c.resaved) {
            const QByteArray expected = hex(c.resaved);
            EXPECT_EQ(hexOf(encodeRecord(sys().record, loaded).mid(c.resavedOffset, expected.size())), hexOf(expected));
        }
    }
}

TEST_P(EverySystem, SeriesNumberingAdvancesInTheFieldsNotationWithoutWrapping)
{
    const int system = systemNumberField(sys());
    const int transmitter = transmitterNumberField(sys());
    // The lookups give a negative index when there is no such field; the asserts stop the test
    // before that is cast to an unsigned index.
    ASSERT_GE(system, 0);
    ASSERT_GE(transmitter, 0);
    EXPECT_EQ(sys().fields[std::size_t(system)].kind, FieldKind::Masked);
    EXPECT_EQ(sys().fields[std::size_t(transmitter)].kind, FieldKind::Masked);
    ASSERT_FALSE(cases().series.empty());
    bool reachedTop = false;
    for (const SeriesCase& c : cases().series) {
        SCOPED_TRACE(c.before);
        ScriptedInteraction ui;
        Panel p{sys().fields, &ui};
        p.setText(transmitter, QString::fromUtf8(c.before));
        // Read back after setText(), so it is the field's own rendering of the number that a
        // refused advance has to leave in place.
        const QString shownBefore = p.shownText(transmitter);
        const NextNumber next = advanceTransmitterNumber(sys(), p);
        EXPECT_EQ(next.outcome, c.outcome);
        EXPECT_EQ(p.shownText(transmitter), QString::fromUtf8(c.shownAfter));
        if (next.outcome != NextNumber::Outcome::Advanced) {
            EXPECT_EQ(p.shownText(transmitter), shownBefore);
        }
        // Records that some case expects the top of the range; the outcome itself was compared
        // above.
        reachedTop = reachedTop || c.outcome == NextNumber::Outcome::AtTop;
        EXPECT_TRUE(ui.messages.isEmpty());
    }
    EXPECT_TRUE(reachedTop) << "no case at the top of the range";
    // The top of the range, written in the field's notation, is where numbering stops.
    const TransmitterNumberSpec& n = sys().transmitterNumber;
    const int width = MaskedField(QString::fromUtf8(sys().fields[std::size_t(transmitter)].mask)).length();
    // Pads with zeros to the field's width in the field's base: a highest of 511 in base 8 with
    // width 3 gives "777".
    const QString top = QStringLiteral("%1").arg(n.highest, width, n.base, QLatin1Char('0'));
    // The width given to arg() is a minimum, so a highest number with more digits than the field
    // has positions makes a longer string and fails here.
    EXPECT_EQ(top.size(), width);
    EXPECT_EQ(nextNumber(top, n, width).outcome, NextNumber::Outcome::AtTop);
    // One below the top must still advance, and to exactly the top: in the octal example "776"
    // gives "777". Together with the check above this pins the limit from both sides.
    const NextNumber belowTop =
        nextNumber(QStringLiteral("%1").arg(n.highest - 1, width, n.base, QLatin1Char('0')), n, width);
    EXPECT_EQ(belowTop.outcome, NextNumber::Outcome::Advanced);
    EXPECT_EQ(belowTop.text, top);
}

// "Programuj" over a scripted link with the transmitter model at the other end: every block
// goes out as ten bytes and comes back as the model echoes it, for the start values and for
// every worked case.
TEST_P(EverySystem, TheTransmitterModelTakesEveryBlock)
{
    // The leading null stands for the start values, so they are programmed too.
    std::vector<PanelChange> setups{nullptr};
    for (const WorkedCase& c : cases().worked)
        setups.push_back(c.set);
    for (const PanelChange set : setups) {
        // Clock, link and session are new for each setup, so the blocks and sent bytes read below
        // belong to this run alone.
        VirtualClock clock;
        ScriptedLink link{clock};
        ScriptedInteraction ui;
        ProgramSettings settings;
        link.attach(sim::Config{});
        Session session{link, clock, ui, settings};
        Panel panel{sys().fields, nullptr};
        if (set)
            set(panel);
        const std::vector<Block> expected = buildBlocks(sys(), panel);
        const ProgramResult result = session.program(kPurposeParameters, sys().programming(panel));
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(link.transmitter()->blocks(), expected);
        // Each exchange sends the purpose byte and the four PIN bytes, then its block.
        const QByteArray sent = link.sentBytes();
        EXPECT_EQ(sent.size(), qsizetype(expected.size() * (1 + 4 + 10)));
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // Each exchange takes 1 + 4 + 10 = 15 bytes and its block starts after the first 5, so
            // block 0 is bytes 5 to 14 and block 1 is bytes 20 to 29.
            const QByteArray block = sent.mid(qsizetype(k * 15 + 5), 10);
            EXPECT_EQ(block, bytes(expected[k])) << "block " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Registry, EverySystem, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<const SystemCases*>& described) {
                             // The id becomes the last part of the test's name, as in
                             // Registry/EverySystem.WorkedBlocks/okt. GoogleTest requires these
                             // names to be unique and made of letters, digits and underscores, so
                             // ids have to keep to that.
                             return std::string(described.param->system.id);
                         });

TEST(Registry, EveryRegisteredSystemHasItsCasesInMenuOrder)
{
    const auto systems = allSystems();
    const auto cases = allCases();
    ASSERT_EQ(cases.size(), systems.size());
    // Compares addresses, so a cases table must refer to the registry's own object, and at the
    // same position.
    for (std::size_t i = 0; i < systems.size(); ++i)
        EXPECT_EQ(&cases[i]->system, systems[i]);
}

// Two systems never share an extension (compared as systemForExtension() does, ignoring
// case), a control's objectName (group box, field, label, button) or a handler's name (menu
// choice, buttons): the window finds controls and handlers by these names, and a copied system
// that kept another's names would answer for both.
TEST(Registry, ExtensionsControlAndHandlerNamesAreUniqueAcrossSystems)
{
    QMap<QString, QString> extensions, controls, handlers; // name -> the system that holds it
    // Enters a name for a system and fails if another system already holds it. The same system may
    // claim a name again; repeats among its own controls are caught by
    // NamesAreUniqueAndTheTabOrderNamesEveryControlOnce.
    auto claim = [](QMap<QString, QString>& taken, const QString& name, const SystemSpec& sys) {
        SCOPED_TRACE(sys.id);
        const QString owner = QString::fromUtf8(sys.id);
        EXPECT_FALSE(name.isEmpty());
        const auto earlier = taken.constFind(name);
        EXPECT_TRUE(earlier == taken.cend() || earlier.value() == owner)
            << name.toStdString() << " is also " << earlier.value().toStdString() << "'s";
        taken.insert(name, owner);
    };
    for (const SystemSpec* sys : allSystems()) {
        claim(extensions, QString::fromUtf8(sys->id).toLower(), *sys);
        claim(controls, QString::fromUtf8(sys->groupBox), *sys);
        for (const FieldSpec& f : sys->fields)
            claim(controls, QString::fromUtf8(f.name), *sys);
        for (const LabelSpec& l : sys->labels)
            claim(controls, QString::fromUtf8(l.name), *sys);
        claim(handlers, QString::fromUtf8(sys->menuHandler), *sys);
        for (const ButtonSpec* b : {&sys->program, &sys->cancel, &sys->load, &sys->save}) {
            claim(controls, QString::fromUtf8(b->name), *sys);
            // A button's handler is its name followed by "Click". It shares a map with the menu
            // handlers, so a button's handler cannot coincide with another system's menu choice
            // either.
            claim(handlers, QString::fromUtf8(b->name) + QStringLiteral("Click"), *sys);
        }
    }
    // Needed besides claim(): two systems with the very same id look like one owner there and
    // pass, but they leave one entry for two systems, so the count falls short.
    EXPECT_EQ(extensions.size(), static_cast<qsizetype>(allSystems().size()));
}

} // namespace

} // namespace nx410::testing
