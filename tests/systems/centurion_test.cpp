// What only the two Centurion panels together show: the transmitter number split between the
// address word and index 4, a record of one panel loading into the other, and the order of
// their file buttons in the tab order.

#include "link/wire.h"
#include "support/scripted_interaction.h"
#include "systems/centurion_cases.h"
#include "systems/centurion_multi/centurion_multi.h"
#include "systems/centurion_nr4k3/centurion_nr4k3.h"
#include "systems/panel.h"
#include "systems/settings_record.h"

#include <gtest/gtest.h>

namespace nx410::testing::centurion {

namespace {

// The two panels share their field indexes (centurion::Field), so every case runs on both.
struct Variant {
    const char* what;
    const SystemSpec& system;
    Block (*encoder)(const Panel&);
};
const Variant kNok{"NR4-K3", nx410::centurion_nr4k3::kSystem, &nx410::centurion_nr4k3::Przepis_nok};
const Variant kMul{"MULTI", nx410::centurion_multi::kSystem, &nx410::centurion_multi::Przepis_mul};
const Variant* const kBoth[] = {&kNok, &kMul};

TEST(Centurion, TransmitterNumbersSplitBetweenWordAndIndex4)
{
    // 1 and 17 differ only in the word's low byte, 1 and 2 only in the high half of index 4.
    for (const Variant* v : kBoth) {
        SCOPED_TRACE(v->what);
        auto block = [v](const char* n) {
            Panel p{v->system.fields, nullptr};
            p.setText(TransmitterNumber, n);
            return logicalOf(v->encoder(p));
        };
        const Block one = block("001"), seventeen = block("017"), two = block("002");
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(seventeen[i] == one[i], i != 9) << "index " << i;
            EXPECT_EQ(two[i] == one[i], i != 4) << "index " << i;
        }
        EXPECT_EQ(two[4] & 0x0F, one[4] & 0x0F);
    }
}

TEST(Centurion, ARecordLoadsIntoTheOtherPanelFieldForFieldWithoutMessages)
{
    for (const auto& [from, to] : {std::pair{&kNok, &kMul}, std::pair{&kMul, &kNok}}) {
        SCOPED_TRACE(std::string(from->what) + " -> " + to->what);
        Panel source{from->system.fields, nullptr};
        system300Transmitter200(source);
        source.setText(SystemNumber, "999"); // out of range: no rule runs on a load
        source.setText(TransmitterNumber, "300");
        source.setText(MainsQuarters, "7");
        const QByteArray record = encodeRecord(from->system.record, source);

        nx410::testing::ScriptedInteraction ui;
        Panel loaded{to->system.fields, &ui};
        applyRecord(to->system.record, record, loaded);
        EXPECT_TRUE(ui.messages.isEmpty());
        for (int f = 0; f < kFieldCount; ++f) {
            SCOPED_TRACE(loaded.name(f).toStdString());
            EXPECT_EQ(loaded.shownText(f), source.shownText(f));
            EXPECT_EQ(loaded.checked(f), source.checked(f));
            EXPECT_EQ(loaded.item(f), source.item(f));
        }
        EXPECT_EQ(loaded.shownText(SystemNumber), "999");
        EXPECT_EQ(encodeRecord(to->system.record, loaded), record);
    }
}

TEST(Centurion, TheFileButtonsCloseTheTabOrderInPanelOrder)
{
    for (const Variant* v : kBoth) {
        SCOPED_TRACE(v->what);
        const SystemSpec& s = v->system;
        ASSERT_GE(s.tabOrder.size(), 2u);
        const std::vector<const char*> order = tabOrderOf(s);
        const bool loadFirst = v == &kMul;
        EXPECT_STREQ(order[order.size() - 2], loadFirst ? s.load.name : s.save.name);
        EXPECT_STREQ(order.back(), loadFirst ? s.save.name : s.load.name);
    }
}

} // namespace

} // namespace nx410::testing::centurion
