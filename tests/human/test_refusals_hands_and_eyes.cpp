// The hand-shape libraries and the eye and head tracking called with what they cannot use: no
// human, figure, name, path or result, sides out of range, values that are not finite. Each row
// runs in a child of its own.
#include <gtest/gtest.h>

#include <cmath>

#include "support/RefusalRows.h"
#include "support/TestHuman.h"
#include "tnEyeHeadTracking.h"
#include "tnHandShape.h"

namespace {

using refusal::Says;

// An empty library for the rows: made before they run, so that its missing file is not theirs.
class HandAndEyeRefusals : public MadeHumanTest {
protected:
    // Runs in the test process before the rows start, so each child finds the library already
    // made. A row that needs an entry in it has to add one itself.
    void SetUp() override
    {
        // The base set-up has to come first, because the next line already reads the human version
        // from figure.
        MadeHumanTest::SetUp();
        // The named file is not expected to exist; create still gives a library, which starts with
        // no entries. The second argument is a comparison: a human version of 5.0 gives false, and
        // only a higher one gives true.
        library = tnHandShape::create("no_such_hands.data", figure->getHumanVersion() > 5.0f);
    }
    tnHandShape* hands() { return library; }
    // Null until SetUp has run. The fixture only keeps the pointer and never deletes it.
    tnHandShape* library = nullptr;
};

// Static calls come first and need no library; the member calls after them go through hands().
// Sides are tried beyond both ends, such as -1 and 5, with a real human or figure, so that the
// side is what gets refused.
TEST_F(HandAndEyeRefusals, HandShape)
{
    // Says::Nothing marks a row whose refusal is expected to be silent; the other rows leave that
    // field at its default.
    refusal::run({
        {"load null path", [] { return tnHandShape::load(nullptr) == nullptr; }},
        {"load empty path", [] { return tnHandShape::load("") == nullptr; }},
        {"loadDefault null figure", [] { return tnHandShape::loadDefault(nullptr) == nullptr; }},
        {"defaultFileFor null figure", [] { return tnHandShape::defaultFileFor(nullptr) == nullptr; }},
        {"create null path", [] { return tnHandShape::create(nullptr, 1) == nullptr; }},
        {"findLibrary null", [] { return tnHandShape::findLibrary(nullptr) == nullptr; }, Says::Nothing},
        {"getLibraryList null result", [] { return tnHandShape::getLibraryList(nullptr) == 0; }},
        {"estimateThumbAxis null figure", [] { return tnHandShape::estimateThumbAxis(nullptr, 0) == 0; }},
        {"estimateThumbAxis side out of range", [&] { return tnHandShape::estimateThumbAxis(figure, 7) == 0; }},
        {"getEntry null name", [&] { return hands()->getEntry(nullptr) == nullptr; }, Says::Nothing},
        {"getEntryList null result", [&] { return hands()->getEntryList(nullptr) == 0; }},
        {"save empty path", [&] { return hands()->save("") == 0; }},
        {"addEntry null human", [&] { return hands()->addEntry(nullptr, 0, "fist") == 0; }},
        {"addEntry side out of range", [&] { return hands()->addEntry(human, 5, "fist") == 0; }},
        {"addEntry negative side", [&] { return hands()->addEntry(human, -1, "fist") == 0; }},
        {"addEntry null name", [&] { return hands()->addEntry(human, 0, nullptr) == 0; }},
        {"addEntry empty name", [&] { return hands()->addEntry(human, 0, "") == 0; }},
        {"deleteEntry null name", [&] { return hands()->deleteEntry(nullptr) == 0; }},
        {"deleteEntry unknown name", [&] { return hands()->deleteEntry("nosuch") == 0; }, Says::Nothing},
        {"setNeutral null name", [&] { return hands()->setNeutral(nullptr) == 0; }},
        {"apply null human", [&] { return hands()->apply(nullptr, 0, "fist", 100) == 0; }, Says::Nothing},
        {"apply side out of range", [&] { return hands()->apply(human, 9, "fist", 100) == 0; }},
        // Applying reports no missing entry.
        {"apply null name", [&] { return hands()->apply(human, 0, nullptr, 100) == 0; }, Says::Nothing},
        {"apply unknown name", [&] { return hands()->apply(human, 0, "nosuch", 100) == 0; }, Says::Nothing},
        {"apply percent not finite",
         [&] { tnHandShape* h = hands(); h->addEntry(human, 0, "fist");
               // The entry is added first so that the name is found. Without it apply would answer
               // 0 for an unknown name, and the row would pass without the percentage ever
               // mattering.
               return h->apply(human, 0, "fist", std::nanf("")) == 0; }},
        {"applyToFig null figure", [&] { return hands()->applyToFig(nullptr, 0, "fist", 100) == 0; }},
        {"applyToFig side out of range", [&] { return hands()->applyToFig(figure, 3, "fist", 100) == 0; }},
    });
}

TEST_F(HandAndEyeRefusals, EyeHeadTracking)
{
    // Passed as the last two arguments of the aim solvers. The rows judge only the returned value
    // and do not look at these afterwards.
    float a = 0, b = 0;
    // Where an object can be supplied it is real: init_State gets a state with a human when only
    // the figure is null. The state built from two nulls must survive construction and then report
    // neither tracking nor parts.
    refusal::run({
        {"setHeadEyeTrackObject null human",
         [&] { return EyeHeadState::setHeadEyeTrackObject(nullptr, site("pelvis.center")) == 0; }},
        {"init_State null state", [&] { return init_State(nullptr, figure) == 0; }},
        {"init_State null figure",
         [&] { EyeHeadState s(human, nullptr); return init_State(&s, nullptr) == 0; }},
        {"tracktwice null state", [] { return tracktwice(nullptr) == 0; }},
        {"state without human", [] { EyeHeadState s(nullptr, nullptr); return !s.bindTracking() && !s.hasParts(); }},
        {"SolveEyeAim null direction", [&] { return !SolveEyeAim(nullptr, a, b); }},
        {"SolveHeadAim null direction", [&] { return !SolveHeadAim(nullptr, a, b); }},
        {"SolveEyeAim direction not finite",
         [&] { const float d[3] = {std::nanf(""), 0, 1}; return !SolveEyeAim(d, a, b); }},
    });
}

}  // namespace
