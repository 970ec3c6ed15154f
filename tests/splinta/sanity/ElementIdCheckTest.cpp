// The sanity check of element IDs against the real host core: what it reports, which holders of a
// shared ID get new ones, and agreement with the all-pairs comparison on random drawings.

#include "splinta/storage/StorageFixture.h"

#include "host/core/gate/Gate.h"
#include "platform/framework/MessageBox.h"
#include "splinta/engine/ElementIdCheck.h"
#include "splinta/model/AcceptedTypes.h"

#include <optional>
#include <random>
#include <set>

using namespace storagetest;

namespace {

constexpr uint16_t kPointMarker = 2; // a type the explode model does not work with

// The real host's gate, except that reading the one entity named here fails, as for an entity the
// host lists but cannot hand out.
uint32_t g_unreadable = 0;
uint32_t GateRefusingOneRead(void* block, uint32_t context, uint32_t code)
{
    constexpr uint32_t kReadEntity = 0x1E;
    if (code == kReadEntity && *static_cast<const uint32_t*>(block) == g_unreadable)
        return 0;
    return ostrana::Gate::Enter(block, context, code);
}

} // namespace

class ElementIdCheck : public StorageTest {
protected:
    // One line per ID (0 = no ID); returns the handles.
    std::vector<uint32_t> Lines(const std::vector<uint32_t>& ids)
    {
        std::vector<uint32_t> handles;
        for (uint32_t id : ids) {
            const uint32_t handle = Drawing().AddLine({double(handles.size()), 0.0}, {10.0, 5.0});
            if (id != 0)
                SetId(handle, id);
            handles.push_back(handle);
        }
        return handles;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& message : Messages())
            texts.push_back(message.text);
        return texts;
    }
};

TEST_F(ElementIdCheck, ReportsAndCorrectsAsTheCaseRequires)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> ids;
        bool report;
        int64_t doubles;
        std::vector<std::string> messages;
        bool german = false; // the texts are looked up before the number is filled in
    };
    const Case cases[] = {
        {"no IDs, reported", {0, 0}, true, 0, {"Things seem to be okay, 0 elements have IDs"}},
        {"distinct, silent", {11, 12, 13}, false, 0, {}},
        {"distinct, reported", {11, 12, 13}, true, 0, {"Things seem to be okay, 3 elements have IDs"}},
        {"one copy", {11, 12, 11}, false, 1, {"Errors found (1 double ids). Errors have been corrected"}},
        {"three holders", {7, 7, 7}, false, 3, {"Errors found (3 double ids). Errors have been corrected"}},
        {"two pairs and a triple",
         {5, 6, 5, 7, 6, 7, 7},
         true,
         5,
         {"Errors found (5 double ids). Errors have been corrected"}},
        {"distinct, reported in German", {11, 12}, true, 0, {"Alles in Ordnung, 2 Elemente mit IDs"}, true},
        {"one copy, in German", {11, 11}, false, 1, {"Fehler gefunden (1 doppelte IDs)"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing().RemoveAll();
        m_responder.ClearRecords();
        const std::vector<uint32_t> handles = Lines(c.ids);

        std::optional<TranslatedTexts> german;
        if (c.german)
            german.emplace(TranslatedTexts::Texts{
                {"Things seem to be okay, %d elements have IDs", "Alles in Ordnung, %d Elemente mit IDs"},
                {"Errors found (%d double ids). Errors have been corrected",
                 "Fehler gefunden (%d doppelte IDs)"}});
        const ElementIdCheckResult_t result = CheckElementIds(c.report);
        german.reset();
        EXPECT_EQ(result.m_doubleIds, c.doubles);
        EXPECT_EQ(Texts(), c.messages);
        for (const auto& message : Messages())
            EXPECT_EQ(message.type & fw::MB_TYPEMASK, fw::MB_OK);

        // The first holder of each ID keeps it; every other holder now has an ID of its own.
        std::set<uint32_t> seenBefore, after;
        for (std::size_t i = 0; i < handles.size(); ++i) {
            const uint32_t now = IdOf(handles[i]);
            if (c.ids[i] == 0) {
                EXPECT_EQ(now, 0u);
                continue;
            }
            if (seenBefore.insert(c.ids[i]).second)
                EXPECT_EQ(now, c.ids[i]) << "entity " << i;
            else
                EXPECT_NE(now, c.ids[i]) << "entity " << i;
            EXPECT_TRUE(after.insert(now).second) << "entity " << i << " still shares its ID";
        }

        // Once corrected, the silent check has nothing to say.
        m_responder.ClearRecords();
        EXPECT_EQ(CheckElementIds(false).m_doubleIds, 0);
        EXPECT_TRUE(Messages().empty());
    }
}

TEST_F(ElementIdCheck, AnEntityTheHostCannotReadKeepsItsIdAndStillCounts)
{
    const std::vector<uint32_t> handles = Lines({7, 7, 7});
    g_unreadable = handles[2];
    const HostGateFn real = HostGate;
    HostGate = &GateRefusingOneRead;
    const ElementIdCheckResult_t result = CheckElementIds(false);
    HostGate = real;
    EXPECT_EQ(result.m_doubleIds, 3);
    EXPECT_EQ(IdOf(handles[0]), 7u);
    EXPECT_NE(IdOf(handles[1]), 7u);
    EXPECT_EQ(IdOf(handles[2]), 7u);
}

TEST_F(ElementIdCheck, EntitiesOfOtherTypesAreNotLookedAt)
{
    const uint32_t line = Drawing().AddLine({0, 0}, {1, 1});
    const uint32_t marker = Drawing().AddFlat(kPointMarker, {{2, 2}});
    SetId(line, 99);
    SetId(marker, 99);
    const ElementIdCheckResult_t result = CheckElementIds(true);
    EXPECT_EQ(result.m_count, 1);
    EXPECT_EQ(result.m_doubleIds, 0);
    EXPECT_EQ(IdOf(marker), 99u);
}

// The check as the text states it: every pair (i < j) compared, the later one renewed each time.
TEST_F(ElementIdCheck, AgreesWithTheAllPairsComparisonOnRandomDrawings)
{
    std::mt19937 random(20240611);
    for (int drawing = 0; drawing < 25; ++drawing) {
        SCOPED_TRACE("drawing " + std::to_string(drawing));
        Drawing().RemoveAll();
        const int n = std::uniform_int_distribution<int>(0, 400)(random);
        const uint32_t pool = 1 + static_cast<uint32_t>(n) / 3;
        for (int k = 0; k < n; ++k) {
            const bool accepted = random() % 5 != 0;
            const uint32_t handle = accepted ? Drawing().AddLine({double(k), 0}, {double(k), 1})
                                             : Drawing().AddFlat(kPointMarker, {{double(k), 2}});
            if (random() % 6 != 0)
                SetId(handle, 1 + random() % pool);
        }

        // Enumeration order is the host's serial order.
        std::vector<uint64_t> serials;
        std::vector<uint32_t> ids;
        for (const auto& [serial, entity] : Drawing().Entities()) {
            const uint32_t id = IdOf(entity.handle);
            if (IsAcceptedType(entity.type) && id != 0) {
                serials.push_back(serial);
                ids.push_back(id);
            }
        }
        int64_t pairs = 0;
        std::vector<bool> renewed(ids.size(), false);
        for (std::size_t i = 0; i + 1 < ids.size(); ++i)
            for (std::size_t j = i + 1; j < ids.size(); ++j)
                if (ids[i] == ids[j]) {
                    ++pairs;
                    renewed[j] = true;
                }

        const ElementIdCheckResult_t result = CheckElementIds(false);
        EXPECT_EQ(result.m_count, static_cast<int>(ids.size()));
        EXPECT_EQ(result.m_doubleIds, pairs);
        for (std::size_t k = 0; k < ids.size(); ++k) {
            const uint32_t now = IdOf(Drawing().FindSerial(serials[k])->handle);
            EXPECT_EQ(now != ids[k], renewed[k]) << "entity " << k;
        }
    }
}
