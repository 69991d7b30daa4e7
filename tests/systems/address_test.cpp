// An address is what the blocks carry: two panels whose address fields hold different texts
// are one address exactly when they send the same blocks, and a group is part of the address.

#include "systems/address.h"
#include "systems/centurion/centurion.h"
#include "systems/centurion_nr4k3/centurion_nr4k3.h"
#include "systems/lars1_decimal/lars1_decimal.h"
#include "systems/lars_octal/lars_octal.h"
#include "systems/milcol_d/milcol_d.h"
#include "systems/panel.h"
#include "systems/settings_record.h"
#include "systems/system.h"

#include <gtest/gtest.h>

#include <vector>

namespace nx410 {
namespace {

std::vector<Block> blocksOf(const SystemSpec& system, const Panel& panel)
{
    std::vector<Block> blocks;
    for (const BlockStep& step : system.programming(panel))
        blocks.push_back(step.build());
    return blocks;
}

// The panel after its record went through a settings file, as a loaded file brings it.
Panel loaded(const SystemSpec& system, int field, const QString& text)
{
    Panel panel(system.fields, nullptr);
    panel.setText(field, text);
    const QByteArray record = encodeRecord(system.record, panel);
    Panel back(system.fields, nullptr);
    applyRecord(system.record, record, back);
    return back;
}

TEST(Address, OneAddressExactlyWhenTheBlocksAreTheSame)
{
    const struct {
        const SystemSpec* system;
        int field;
        const char* one;
        const char* other;
        bool same;
    } cases[] = {
        {&lars1_decimal::kSystem, lars1_decimal::Nr_nad_dec, "   1", "0001", true},
        {&lars1_decimal::kSystem, lars1_decimal::Nr_nad_dec, "8193", "0001", true}, // the word holds 13 bits
        {&lars1_decimal::kSystem, lars1_decimal::Nr_nad_dec, "0002", "0001", false},
        {&lars1_decimal::kSystem, lars1_decimal::MaskEdit1, "2", "3", false},
        {&milcol_d::kSystem, milcol_d::Nr_sys_vis, "  1", "001", true},
        {&milcol_d::kSystem, milcol_d::Nr_sys_vis, "002", "001", false},
        {&milcol_d::kSystem, milcol_d::Nr_nad_vis, "017", "016", false},
        {&centurion_nr4k3::kSystem, centurion::SystemNumber, "  1", "001", true},
        {&centurion_nr4k3::kSystem, centurion::TransmitterNumber, "  7", "007", true},
        {&centurion_nr4k3::kSystem, centurion::TransmitterNumber, "017", "007", false},
        {&lars_octal::kSystem, lars_octal::Nr_nad_okt, "017", "017", true},
        {&lars_octal::kSystem, lars_octal::Nr_nad_okt, "017", "016", false},
        {&lars_octal::kSystem, lars_octal::Nr_grup_okt, "A", "B", false},
        {&lars_octal::kSystem, lars_octal::Nr_sys_okt, "1", "2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system->id) + " '" + c.one + "' '" + c.other + "'");
        const Panel one = loaded(*c.system, c.field, QString::fromLatin1(c.one));
        const Panel other = loaded(*c.system, c.field, QString::fromLatin1(c.other));
        const bool sameBlocks = blocksOf(*c.system, one) == blocksOf(*c.system, other);
        ASSERT_EQ(sameBlocks, c.same) << "the case itself";
        const auto a = addressOf(*c.system, one);
        const auto b = addressOf(*c.system, other);
        ASSERT_TRUE(a.has_value());
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(*a == *b, c.same);
        // The record gives what the panel gives.
        EXPECT_EQ(addressOf(*c.system, encodeRecord(c.system->record, one)), a);
    }
}

// Every registered system names its address by field: a transmitter number always, the group
// only where the system has one, and the address carries the system's id.
TEST(Address, EverySystemNamesItsAddressFields)
{
    for (const SystemSpec* system : allSystems()) {
        SCOPED_TRACE(system->id);
        EXPECT_GE(transmitterNumberField(*system), 0);
        const Panel panel(system->fields, nullptr);
        const auto a = addressOf(*system, panel);
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->system, QString::fromLatin1(system->id));
        EXPECT_EQ(a->group >= 0, groupField(*system) >= 0);
        EXPECT_EQ(a->systemNumber >= 0, systemNumberField(*system) >= 0);
    }
    EXPECT_EQ(groupField(lars_octal::kSystem), lars_octal::Nr_grup_okt);
}

// A system the code does not know by name (a copy of LARS octal under another id) keeps its
// group in the address through the field its description names; the same copy naming no group field
// has no group in its address.
TEST(Address, TheGroupIsTheFieldTheSystemNamesWhateverItsId)
{
    SystemSpec trial = lars_octal::kSystem;
    trial.id = "proba";
    const Panel groupA = loaded(trial, lars_octal::Nr_grup_okt, QStringLiteral("A"));
    const Panel groupB = loaded(trial, lars_octal::Nr_grup_okt, QStringLiteral("B"));
    const auto a = addressOf(trial, groupA);
    const auto b = addressOf(trial, groupB);
    ASSERT_TRUE(a.has_value());
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(a->system, QStringLiteral("proba"));
    EXPECT_GE(a->group, 0);
    EXPECT_NE(a->group, b->group);
    EXPECT_FALSE(*a == *b);
    EXPECT_EQ(a->groupText, QStringLiteral("A"));

    SystemSpec noGroup = trial;
    noGroup.groupField = -1;
    const auto c = addressOf(noGroup, groupA);
    const auto d = addressOf(noGroup, groupB);
    ASSERT_TRUE(c.has_value());
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(c->group, -1);
    EXPECT_TRUE(*c == *d);
}

} // namespace
} // namespace nx410
