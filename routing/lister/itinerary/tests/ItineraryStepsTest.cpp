// The lister's own route-list steps: setting the map folder reads the vocabulary of the
// folder's "Rtg.ini" (in any letter case), and the lister's language is answered by it.

#include "routing/lister/itinerary/ItinerarySteps.h"

#include "platform/com/TextConvert.h"
#include "routing/lister/core/RouteLister.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/ScriptedRouter.h"
#include "testing/writers/RoutingFileDamage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using rtg::CRouteLister;

class ItineraryStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        rtg::SetRouterPortProvider([this] { return &router; });
        rtg::InstallItinerarySteps();
        lister = ComPtr<CRouteLister>(new CRouteLister());
        ASSERT_EQ(lister->FinalConstruct(), S_OK);
    }
    void TearDown() override {
        lister.Reset();
        rtg::SetRouterPortProvider({});
        rtg::SetRouteListSteps(nullptr);
    }
    void WriteIni(const char* fileName, const char* text) {
        std::ofstream(folder.Path() + "/" + fileName) << text;
    }
    void SetPath() { ASSERT_EQ(lister->put_Path(ExtBSTR(folder.Path().c_str()).Get()), S_OK); }

    listerfakes::ScriptedRouter router{false};
    ComPtr<CRouteLister> lister;
    ScratchFolder folder{"itinerary-steps"};
};

TEST_F(ItineraryStepsTest, LanguagesOfTheMapFolderAnswerTheListersLanguage) {
    struct Case {
        const char* fileName;
        const char* text;
        USHORT language;
        HRESULT expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, 9, S_OK},
        {nullptr, nullptr, 0x0407, S_FALSE},
        {"Rtg.ini", "[NewDescription1]\nLanguageID=7.1\n", 0x0407, S_OK},
        {"Rtg.ini", "[NewDescription1]\nLanguageID=7.1\n", 0x040C, S_FALSE},
        {"Rtg.ini", "[NewDescription1]\nLanguageID=7.1\n", 9, S_OK},
        {"rtg.ini", "[NewDescription1]\nLanguageID=12\n", 12, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + " " + (c.fileName ? c.fileName : "no file"));
        std::filesystem::remove(folder.Path() + "/Rtg.ini");
        std::filesystem::remove(folder.Path() + "/rtg.ini");
        if (c.fileName != nullptr) {
            WriteIni(c.fileName, c.text);
        }
        SetPath();
        EXPECT_EQ(lister->put_ActualLanguageID(c.language), c.expected);
        EXPECT_EQ(lister->LanguageId(), static_cast<int16_t>(c.language));
    }
}

// The tables of the map folder's file are read by the keys they may hold: a key no table lists
// is ignored without a word, and the language stays offered. A damaged "LanguageID" ends the
// description tables there, as a table without one does.
TEST_F(ItineraryStepsTest, KeysNoTableListsLeaveTheLanguagesOffered) {
    const char* ini = "[NewDescription]\nleft=left\nright=right\n"
                      "[NewDescription1]\nLanguageID=7.1\nhalf=halb\nleft=links\nright=rechts\n"
                      "comment=x\n"
                      "[NewDescription2]\nLanguageID=12\nhalf=demi\nleft=gauche\nright=droite\n"
                      "[ParseText]\nASnoname=Anschluss\n";
    struct Case {
        const char* damagedKey; // null: the file as written
        bool german;            // 0x0407 offered
        bool french;            // 12 offered
    };
    const Case cases[] = {
        {nullptr, true, true},
        {"left", true, true}, // the first "left=" line
        {"LanguageID", false, false},
        {"ASnoname", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damagedKey != nullptr ? c.damagedKey : "undamaged");
        WriteIni("Rtg.ini", ini);
        if (c.damagedKey != nullptr) {
            fixtures::DamageIniKey(folder.Path() + "/Rtg.ini", c.damagedKey);
        }
        SetErrorInfo(0, nullptr);
        SetPath();
        const auto error = fixtures::TakeThreadError();
        EXPECT_FALSE(error.present) << com::ToUtf8(error.description);
        EXPECT_EQ(lister->put_ActualLanguageID(0x0407), c.german ? S_OK : S_FALSE);
        EXPECT_EQ(lister->put_ActualLanguageID(12), c.french ? S_OK : S_FALSE);
    }
}

TEST_F(ItineraryStepsTest, EachListerKeepsItsOwnVocabulary) {
    WriteIni("Rtg.ini", "[NewDescription1]\nLanguageID=7.1\n");
    SetPath();
    ComPtr<CRouteLister> other(new CRouteLister());
    ASSERT_EQ(other->FinalConstruct(), S_OK);
    EXPECT_EQ(lister->put_ActualLanguageID(0x0407), S_OK);
    EXPECT_EQ(other->put_ActualLanguageID(0x0407), S_FALSE);
    other.Reset();
}

} // namespace
