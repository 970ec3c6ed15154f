/*
 * Checks the file name proposed for an export and the folder taken from a path, first as plain
 * string work and then through the host's current drawing.
 */
#include "splinta/engine/ExportState.h"

#include <gtest/gtest.h>

namespace {

// The folder test reuses it for a path and its folder.
struct NameCase {
    const char* drawing;
    const char* proposed;
};

TEST(ExportName, InsertsBeforeTheLastDotOfTheFileName)
{
    const NameCase cases[] = {
        {"/work/gear.prt", "/work/gear-Expl.prt"},
        {"Splinta.prt", "Splinta-Expl.prt"},
        {"/rev.2/model", "/rev.2/model-Expl"}, // a dotted folder is not the extension
        {"/rev.2/model.v1.prt", "/rev.2/model.v1-Expl.prt"},
        {"model", "model-Expl"},
        {"./prt/test.prt", "./prt/test-Expl.prt"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(ExportNameFrom(c.drawing), c.proposed) << c.drawing;
}

TEST(ExportName, StartingFolderIsTheFolderOfTheLastFile)
{
    // Slashes before the file name go, doubled ones too, but the root keeps its own.
    const NameCase cases[] = {
        {"./prt/test.prt", "./prt"},
        {"/home/me/out/a.prt", "/home/me/out"},
        {"/home/me/out//a.prt", "/home/me/out"},
        {"/a.prt", "/"},
        {"a.prt", ""},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(FolderOf(c.drawing), c.proposed) << c.drawing;
}

} // namespace

#include "EngineFixture.h"

namespace {

class DefaultExportNameTest : public EngineTest {};

TEST_P(DefaultExportNameTest, ProposesTheDrawingsOwnNameOrSplinta)
{
    // Asked before the first SetFileName, while the drawing has no name of its own and the
    // proposal is built on Splinta.
    EXPECT_EQ(DefaultExportName(), "Splinta-Expl.prt");
    Drawing().SetFileName("/work/gear.prt");
    EXPECT_EQ(DefaultExportName(), "/work/gear-Expl.prt");
    Drawing().SetFileName("/rev.2/model");
    EXPECT_EQ(DefaultExportName(), "/rev.2/model-Expl");
}

} // namespace

SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(DefaultExportNameTest);
