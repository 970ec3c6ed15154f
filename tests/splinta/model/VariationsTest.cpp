/*
 * Exercises a set of variations together with CCurrentVariation, which edits one of them: naming,
 * saving as new, deleting, renaming, switching and highlighting. CCurrentVariation is built on a
 * set and needs Restart before it is used; it then edits that set in place and keeps a snapshot of
 * the variation as it was when it became current. Several tests also watch the modified flag,
 * which edits raise but switching and clearing highlights leave alone.
 */
#include "ModelFixture.h"

#include "platform/framework/MessageBox.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/plugin/VariationsHook.h"

#include <string>
#include <vector>

namespace {

// The names are written straight into the elements, so the modified flag stays clear, which later
// tests rely on.
CSetOfVariants Named(const std::vector<std::string>& names)
{
    CSetOfVariants set;
    set.SetSize(static_cast<int>(names.size()));
    for (int i = 0; i < set.GetSize(); ++i)
        set[i].m_name = names[i];
    return set;
}

} // namespace

TEST_P(ModelTest, NewVariationNameIsTheFirstFreeNumberIgnoringCase)
{
    // Counting starts at 2 and takes the first gap, whatever the order of the names. With 2, 4 and
    // 3 taken the result is 5. Variation-2x and Variation-02 do not occupy 2, because whole names
    // are compared, not numbers.
    const struct {
        std::vector<std::string> names;
        const char* expected;
    } cases[] = {
        {{"Variant"}, "Variation-2"},
        {{"Variant", "Variation-2"}, "Variation-3"},
        {{"Variant", "VARIATION-2"}, "Variation-3"},
        {{"variation-3", "Variant"}, "Variation-2"},
        {{"Variation-2", "Variation-4", "vARIATION-3"}, "Variation-5"},
        {{"Variation-2x", "Variation-02"}, "Variation-2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Named(c.names).NewVariationName(), c.expected);

    TranslatedTexts german({{"Variation", "Variante"}});
    // The prefix is the translated word: VARIANTE-2 blocks 2, while Variation-3 has another prefix
    // and leaves 3 free.
    EXPECT_EQ(Named({"Variant", "VARIANTE-2", "Variation-3"}).NewVariationName(), "Variante-3");
}

TEST_P(ModelTest, SaveAsNewVariationKeepsTheEditsInTheNewOneOnly)
{
    CSetOfVariants set;
    set.ResetVariations();
    CCurrentVariation current(set);
    current.Restart();

    current.Rename("Typed just now");
    current.Axes()[0].m_entities.Add(StoredEntity(5));
    current.Axes().Add(CExplodeAxis());
    // Rename raises the flag, so it is cleared here to show that the save raises it by itself.
    set.SetModified(false);
    // The edited axes go into a new variation under a generated name, so the typed name is not
    // kept. Variation 0 returns to its state in the snapshot: the name Variant, six axes and no
    // entity.
    current.SaveAsNewVariation();

    ASSERT_EQ(set.GetSize(), 2);
    EXPECT_EQ(set[0].m_name, "Variant");
    EXPECT_EQ(set[0].m_axes.GetSize(), 6);
    EXPECT_EQ(set[0].m_axes[0].m_entities.GetSize(), 0);
    EXPECT_EQ(set[1].m_name, "Variation-2");
    EXPECT_EQ(set[1].m_axes.GetSize(), 7);
    EXPECT_EQ(set[1].m_axes[0].m_entities.GetSize(), 1);
    EXPECT_EQ(current.Index(), 1);
    EXPECT_EQ(current.Snapshot().m_name, "Variation-2");
    EXPECT_TRUE(set.IsModified()) << "Cancel must not drop the new variation unasked";
}

TEST_P(ModelTest, DeletingVariations)
{
    // Deleting the only variation leaves a fresh default one.
    CSetOfVariants set;
    set.ResetVariations();
    // Make the variation differ from a default one, so that a leftover would show in its name or
    // its axis count.
    set[0].m_name = "Mine";
    set[0].m_axes.RemoveAt(5);
    CCurrentVariation current(set);
    current.Restart();
    current.DeleteVariation();
    ASSERT_EQ(set.GetSize(), 1);
    EXPECT_EQ(set[0].m_name, "Variant");
    EXPECT_EQ(set[0].m_axes.GetSize(), 6);
    EXPECT_TRUE(set.IsModified());

    // Of three, variation 0 of what is left becomes current, whichever was deleted.
    const struct {
        int deleted;
        std::vector<std::string> left;
    } cases[] = {{0, {"B", "C"}}, {1, {"A", "C"}}, {2, {"A", "B"}}};
    for (const auto& c : cases) {
        CSetOfVariants three = Named({"A", "B", "C"});
        CCurrentVariation other(three);
        other.Restart();
        // In the first row this switches to the variation that is already current, which must work
        // too.
        other.SwitchTo(c.deleted);
        other.DeleteVariation();
        ASSERT_EQ(three.GetSize(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(three[i].m_name, c.left[i]) << "deleted " << c.deleted;
        EXPECT_EQ(other.Index(), 0);
        // After deleting 1, A and C are left and A is current; the snapshot is taken afresh and no
        // longer holds B.
        EXPECT_EQ(other.Snapshot().m_name, c.left[0]);
        EXPECT_TRUE(three.IsModified());
    }
}

TEST_P(ModelTest, RenamingSetsModifiedWithoutSwitching)
{
    CSetOfVariants set = Named({"A", "B"});
    CCurrentVariation current(set);
    current.Restart();
    current.SwitchTo(1);
    // The switch has left the flag clear, so the flag checked at the end can only come from
    // Rename.
    ASSERT_FALSE(set.IsModified());
    current.Rename("Bee");
    EXPECT_EQ(current.Index(), 1);
    EXPECT_EQ(set[1].m_name, "Bee");
    EXPECT_EQ(set[0].m_name, "A");
    EXPECT_EQ(current.Snapshot().m_name, "B") << "the snapshot keeps the name it was taken with";
    EXPECT_TRUE(set.IsModified());
}

TEST_P(ModelTest, ClearAllHighlightsSwitchesOffEveryVariation)
{
    const uint32_t a = AddLine(0), b = AddLine(20), c = AddLine(40);
    CSetOfVariants set = Named({"A", "B"});
    set[0].m_axes[0].m_entities.Add(EntityFor(a));
    set[0].m_axes[0].m_entities.Add(EntityFor(b));
    set[1].m_axes[4].m_entities.Add(EntityFor(c));
    set[0].m_axes[0].HighlightEntities(3);
    set[0].m_axes[0].HighlightEntity(b, 5);
    set[1].m_axes[4].HighlightEntities(7);
    // Without this check the test would also pass if nothing had been highlighted in the second
    // variation.
    ASSERT_EQ(m_host.HighlightColour(c), 7);

    set.ClearAllHighlights();
    for (uint32_t h : {a, b, c})
        EXPECT_FALSE(m_host.HighlightColour(h).has_value()) << h;
    EXPECT_TRUE(m_host.HighlightSets().empty());
    // Zero means that the axis records no single highlighted entity, so the separate highlight of
    // b is forgotten too.
    EXPECT_EQ(set[0].m_axes[0].m_highlightedEntity, 0u);
    EXPECT_FALSE(set.IsModified());
}

TEST_P(ModelTest, ConfirmDeleteVariationAsksYesOrNo)
{
    // The answers are used in the order they are queued: No for the first call, Yes for the
    // second.
    m_responder.QueueMessageBoxAnswer(fw::IDNO);
    m_responder.QueueMessageBoxAnswer(fw::IDYES);
    EXPECT_FALSE(CCurrentVariation::ConfirmDeleteVariation());
    EXPECT_TRUE(CCurrentVariation::ConfirmDeleteVariation());
    ASSERT_EQ(m_responder.Messages().size(), 2u);
    EXPECT_EQ(m_responder.Messages()[0].text, "Query: Delete Variation");
    // The low four bits select the buttons; the other bits, such as the icon, are left open.
    EXPECT_EQ(m_responder.Messages()[0].type & 0xF, fw::MB_YESNO);
}

TEST_P(ModelTest, SwitchingReconnectsWithoutSettingModified)
{
    const uint32_t line = AddLine();
    SetId(line, 42);
    CSetOfVariants set = Named({"A", "B"});
    set[1].m_axes[0].m_entities.Add(StoredEntity(42));
    set[1].m_axes[0].m_entities.Add(StoredEntity(43)); // gone from the drawing
    CCurrentVariation current(set);
    current.Restart();
    // Switching matches the stored ids with the drawing: 42 gets the handle of the line, 43 finds
    // nothing and is dropped. The snapshot reflects the result, so it holds one entity as well.
    current.SwitchTo(1);
    EXPECT_EQ(current.Index(), 1);
    ASSERT_EQ(current.Axes()[0].m_entities.GetSize(), 1);
    EXPECT_EQ(current.Axes()[0].m_entities[0].m_handle, line);
    EXPECT_EQ(current.Snapshot().m_axes[0].m_entities.GetSize(), 1);
    EXPECT_FALSE(set.IsModified());
    // With two variations, 2 is just past the end. The index is rejected before anything changes,
    // so 1 stays current.
    EXPECT_THROW(current.SwitchTo(2), std::invalid_argument);
    EXPECT_EQ(current.Index(), 1);
}

TEST_P(ModelTest, TheModulesSetIsEmptiedWhenTheHostClosesTheDialog)
{
    // This set belongs to the module, not to the test. It is filled first, since a size of 0 would
    // otherwise prove nothing.
    GetSetOfVariants().ResetVariations();
    m_connection->Notify(NOTIFY_Close5, 0);
    EXPECT_EQ(GetSetOfVariants().GetSize(), 0);
}
