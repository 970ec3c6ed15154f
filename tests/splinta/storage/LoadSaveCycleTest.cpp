// Saving and loading again: what one load makes of the data, every further save and load keeps,
// byte for byte, and data the module wrote itself come back exactly as written.

#include "splinta/storage/StorageFixture.h"

#include "splinta/engine/AutoPercentages.h"
#include "splinta/model/ExplodeAxis.h"

#include <functional>
#include <string>
#include <vector>

using namespace storagetest;

namespace {

// Builds sets of variations in memory, turns them into bytes with Written, and sends those bytes
// through repeated loads and saves to compare the results. Each test puts the drawing elements in
// place before the first load, because loading looks up stored element IDs in the drawing. Cycles
// feeds every save into the next load, so a change that only shows on a later pass is caught as
// well. Two tests demand the original bytes back, and the table test also takes data that the
// first load may change once.
constexpr uint32_t kPathId = 0x51A7;
constexpr uint32_t kBodyId = 0x51B0;

// The standard flag, path ID, length and entities keep their constructor values, so a caller that
// needs a path sets m_pathId and m_length itself.
CExplodeAxis UserAxis(const std::string& name, CVector3D vector, int32_t kind = KIND_AXIS)
{
    CExplodeAxis axis;
    axis.m_name = name;
    axis.m_vector = vector;
    axis.m_kind = kind;
    return axis;
}

// Sets no drawing handle. A handle found on such an entity after a load therefore came from
// looking up its ID.
CExplodingEntity StoredEntity(uint32_t id, double percentage = 40.0)
{
    CExplodingEntity entity;
    entity.SetElementId(static_cast<int32_t>(id));
    entity.m_percentage = percentage;
    return entity;
}

// Keeps the order of the set, so comparing the result checks the position of each axis as well as
// its name.
std::vector<std::string> AxisNames(const CSetOfAxes& axes)
{
    std::vector<std::string> names;
    for (const CExplodeAxis& axis : axes)
        names.push_back(axis.m_name);
    return names;
}

} // namespace

class LoadSaveCycle : public StorageTest {
protected:
    // Loads the bytes and saves them again, cycles times; the saves, and the last set read.
    std::vector<std::vector<uint8_t>> Cycles(std::vector<uint8_t> bytes, int cycles, CSetOfVariants& read)
    {
        // The input is not among the saves: saves[0] is what the first load made of it, saves[1]
        // what the second load made of saves[0].
        std::vector<std::vector<uint8_t>> saves;
        for (int i = 0; i < cycles; ++i) {
            // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
            // returns a value. ReadInto resets the set first, so reusing it carries nothing over
            // from the previous pass.
            EXPECT_TRUE(ReadInto(read, bytes)) << "load " << i;
            bytes = Written(read);
            saves.push_back(bytes);
        }
        return saves;
    }
};

TEST_F(LoadSaveCycle, APathAxisKeepsItsPathWhenThePolylineIsAlsoAnEntityOfAnEarlierAxis)
{
    // A window selection of the whole assembly onto the X axis took the path polyline along.
    const uint32_t path = Drawing().AddPolyline({{0, 0, 0}, {0, 10, 0}, {0, 10, 10}});
    SetId(path, kPathId);
    AddLineWithId(kBodyId);
    CSetOfVariants variants;
    variants.ResetVariations();
    CSetOfAxes& axes = variants[0].m_axes;
    // The polyline's ID is now stored twice, here as an entity of axis 0 and below as the path of
    // the axis at index 6. Neither use may take the element away from the other.
    axes[0].m_entities.Add(StoredEntity(kPathId));
    axes[0].m_entities.Add(StoredEntity(kBodyId));
    CExplodeAxis lift = UserAxis("Lift", {0, 0, 1}, KIND_POLYLINE);
    lift.m_pathId = static_cast<int32_t>(kPathId);
    lift.m_length = 120.0;
    lift.m_entities.Add(StoredEntity(kBodyId + 1));
    axes.Add(lift);
    // Gives the entity of the Lift axis an element in the drawing before anything is loaded.
    AddLineWithId(kBodyId + 1, 30.0);
    const std::vector<uint8_t> original = Written(variants);

    CSetOfVariants read;
    const std::vector<std::vector<uint8_t>> saves = Cycles(original, 2, read);
    // Six standard axes plus Lift. It has to be an ASSERT, since index 6 is read next.
    ASSERT_EQ(read[0].m_axes.GetSize(), 7);
    const CExplodeAxis& back = read[0].m_axes[6];
    EXPECT_EQ(back.m_kind, KIND_POLYLINE);
    EXPECT_EQ(back.m_pathId, static_cast<int32_t>(kPathId));
    // The builder above set only the path ID, so the right handle shows that the load resolved it.
    EXPECT_EQ(back.m_pathHandle, path);
    EXPECT_EQ(back.m_length, 120.0);
    EXPECT_EQ(read[0].m_axes[0].m_entities[0].m_handle, path);
    for (const std::vector<uint8_t>& save : saves)
        EXPECT_TRUE(SameBytes(save, original));
}

TEST_F(LoadSaveCycle, EveryLoadAfterTheFirstChangesNothing)
{
    // The cases share one drawing; these two lines are the elements behind the entities stored in
    // the first and the last case.
    AddLineWithId(kBodyId + 100);
    AddLineWithId(kBodyId + 101, 20.0);

    const struct {
        const char* name;
        // Receives the axes of variation 0 just after ResetVariations, with the six standard axes
        // at indices 0 to 5.
        std::function<void(CSetOfAxes&)> build;
        // Data the module itself wrote come back as written; older or odd data are changed once.
        bool writtenAsIs;
        std::vector<std::string> axesAfter;
    } cases[] = {
        {"user axes along -X, -Y and -Z after the standard ones",
         [](CSetOfAxes& axes) {
             axes.Add(UserAxis("Down", {0, 0, -1}));
             axes.Add(UserAxis("Back", {0, -1, 0}));
             axes.Add(UserAxis("Left", {-1, 0, 0}));
             // Index 6 is "Down", the first axis added after the standard six.
             axes[6].m_entities.Add(StoredEntity(kBodyId + 100));
         },
         true,
         {"X-Axis", "Y-Axis", "Z-Axis", "Negative X-Axis", "Negative Y-Axis", "Negative Z-Axis", "Down",
          "Back", "Left"}},
        // Without an axis against Z, the next load would add one, and so on at every change.
        {"a standard Z axis of kind Polyline whose path is gone, no axis against it",
         [](CSetOfAxes& axes) {
             axes[2].m_kind = KIND_POLYLINE;
             // No element placed in this drawing is given this ID, so the path cannot be found.
             axes[2].m_pathId = 0x0DEAD;
             // Takes the place of the standard axis against Z. The load is expected to put
             // "Negative Z-Axis" back at index 5 and move "Centre" to index 6.
             axes[5] = UserAxis("Centre", {0, 0, 5}, KIND_POINT);
         },
         false,
         {"X-Axis", "Y-Axis", "Z-Axis", "Negative X-Axis", "Negative Y-Axis", "Negative Z-Axis", "Centre"}},
        {"older data: a lost path where the Z axis stands, the axis against it first",
         [](CSetOfAxes& axes) {
             // Three axes go in and six come out: "Down" moves from index 0 to index 5, and an
             // axis named "Negative Z-Axis" stands at index 0 instead.
             axes.RemoveAll();
             axes.Add(UserAxis("Down", {0, 0, -1}));
             axes.Add(UserAxis("Left", {-1, 0, 0}));
             axes.Add(UserAxis("Path", {1, 0, 0}, KIND_POLYLINE));
         },
         false,
         {"Negative Z-Axis", "Left", "Path", "Negative X-Axis", "Negative Y-Axis", "Down"}},
        {"older data: two axes against X, another axis where the first belongs",
         [](CSetOfAxes& axes) {
             // Leaves X, Y and Z, so the added axes land at 3, 4 and 5. After the load "Far left",
             // the later of the two against X, holds index 3, while "Centre" and "Left" follow the
             // six at 6 and 7.
             axes.SetSize(3);
             for (int i = 0; i < 3; ++i)
                 axes[i].m_standard = false;
             axes.Add(UserAxis("Centre", {0, 0, 5}, KIND_POINT));
             axes.Add(UserAxis("Left", {-1, 0, 0}));
             axes.Add(UserAxis("Far left", {-1, 0, 0}));
             axes[0].m_entities.Add(StoredEntity(kBodyId + 101, -30.0));
         },
         false,
         {"X-Axis", "Y-Axis", "Z-Axis", "Far left", "Negative Y-Axis", "Negative Z-Axis", "Centre", "Left"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSetOfVariants variants;
        variants.ResetVariations();
        c.build(variants[0].m_axes);
        const std::vector<uint8_t> original = Written(variants);

        CSetOfVariants read;
        const std::vector<std::vector<uint8_t>> saves = Cycles(original, 3, read);
        // The set holds the result of the third load, so this also shows that axes were not added
        // or moved again after the first one.
        EXPECT_EQ(AxisNames(read[0].m_axes), c.axesAfter);
        // Compared with the first save, not with the original, because the first load is allowed
        // to change older data.
        EXPECT_TRUE(SameBytes(saves[1], saves[0])) << "the second load changed the data";
        EXPECT_TRUE(SameBytes(saves[2], saves[0])) << "the third load changed the data";
        if (c.writtenAsIs) {
            EXPECT_TRUE(SameBytes(saves[0], original));
        }
    }
}

TEST_F(LoadSaveCycle, AutomaticPercentagesDownToZeroStayOnTheirAxis)
{
    // Start 100, end 0 over four levels: the last level is 0 exactly, not a residue below it that
    // the next load would read as an entity meant to move the other way.
    CSetOfVariants variants;
    variants.ResetVariations();
    CExplodeAxis& x = variants[0].m_axes[0];
    // The boxes start 20 apart along X, at 0, 20, 40 and 60, which gives the four levels.
    for (int i = 0; i < 4; ++i) {
        const uint32_t body =
            Drawing().AddBody(ostrana::MakeBox(10, 10, 10), ostrana::Mat4::Translation({20.0 * i, 0, 0}));
        x.m_entities.Add(support::EntityFromDrawing(body));
    }
    AssignPercentages(x, 100.0, 0.0);
    ASSERT_EQ(x.m_entities[3].m_percentage, 0.0);
    const std::vector<uint8_t> original = Written(variants);

    CSetOfVariants read;
    const std::vector<std::vector<uint8_t>> saves = Cycles(original, 2, read);
    EXPECT_EQ(read[0].m_axes[0].m_entities.GetSize(), 4);
    // Index 3 is the axis against X, where an entity read as moving the other way would turn up.
    EXPECT_EQ(read[0].m_axes[3].m_entities.GetSize(), 0);
    EXPECT_TRUE(SameBytes(saves[0], original));
    EXPECT_TRUE(SameBytes(saves[1], original));
}
