// The motion data writers given numbers that are not finite: each is refused with an error and
// counted, so that the motion's text is not written. Each row runs in a child.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gMatrix.h"
#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "tnMotionText.h"
#include "tnWriter.h"

namespace {

class MotionTextRefusals : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

TEST_F(MotionTextRefusals, NumbersThatAreNotFinite)
{
    std::vector<refusal::Row> rows;
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
        // The value joins the writer's name, as in " inf" or " -inf", so the five writes for three
        // values give fifteen rows that can be told apart.
        const std::string text = " " + std::to_string(bad);
        const std::vector<std::pair<std::string, std::function<void(char**)>>> writes = {
            {"RecordArgumentFloat", [bad](char** c) { RecordArgumentFloat(c, bad); }},
            {"RecordArgumentVector",
             [bad](char** c) {
                 const float v[3] = {1, bad, 2};
                 RecordArgumentVector(c, v, 3);
             }},
            {"RecordArgumentPartialVector",
             [bad](char** c) {
                 const float v[3] = {1, 2, bad};
                 // Each of the three flags is set, so the bad last value counts as given.
                 const int given[3] = {1, 1, 1};
                 RecordArgumentPartialVector(c, v, given, 3);
             }},
            {"RecordArgumentTransform translation",
             [bad](char** c) {
                 gMatrix m;
                 // Only this element is changed; the rest of the matrix stays as constructed.
                 m.m[3][1] = bad;
                 RecordArgumentTransform(c, &m);
             }},
            {"RecordArgumentTransform rotation",
             [bad](char** c) {
                 gMatrix m;
                 m.m[0][1] = bad;
                 RecordArgumentTransform(c, &m);
             }},
        };
        for (const auto& w : writes) {
            // Each row keeps its own copy of the pair, because the table it comes from is gone
            // when run calls the rows after the loops.
            rows.push_back({w.first + text, [w] {
                                // The text starts with an open bracket and the cursor stands on
                                // the terminator after it, where a first argument would go.
                                char buffer[4096] = "(";
                                char* cursor = buffer + 1;
                                // Only a rise counts, so refusals from before this call cannot
                                // pass the row.
                                const unsigned long before = tnWriteRefusals();
                                w.second(&cursor);
                                return tnWriteRefusals() > before;
                            }});
        }
    }
    refusal::run(rows);
}

} // namespace
