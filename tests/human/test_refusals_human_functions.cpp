// The human's balance calls with null results and inputs, as a caller in a hurry would make them:
// a null result is skipped, a null input refused. Each row runs in a child under the sanitizers.
#include "gMatrix.h"
#include "support/RefusalRows.h"
#include "support/TestHuman.h"

namespace {

// The result buffers start at zero, so a nonzero entry after a call shows that the call wrote
// there.
class HumanBalanceRefusals : public MadeHumanTest {
protected:
    float p[3] = {0, 0, 0}, l[3] = {0, 0, 0}, r[3] = {0, 0, 0}, d[3] = {0, 0, 0};
    float x = 0.0f, z = 0.0f;
};

TEST_F(HumanBalanceRefusals, NullResultsAreSkipped)
{
    // Goes into each row here because leaving out a result is ordinary use: the call must still
    // return 1. The refused inputs of the next test return 0 and omit this argument.
    const auto quiet = refusal::Says::Nothing;
    refusal::run({
        {"ComputeFootBalancePoint all",
         [&] { return ComputeFootBalancePoint(figure, nullptr, nullptr, nullptr, nullptr) == 1; },
         quiet},
        {"ComputeFootBalancePoint point",
         [&] { return ComputeFootBalancePoint(figure, nullptr, l, r, d) == 1 && l[1] != 0.0f; },
         quiet},
        {"ComputeFootBalancePoint direction",
         [&] { return ComputeFootBalancePoint(figure, p, l, r, nullptr) == 1 && p[1] != 0.0f; },
         quiet},
        {"FindFootBalanceInterp both",
         [&] { return FindFootBalanceInterp(nullptr, nullptr, figure) == 1; }, quiet},
        {"FindFootBalanceInterp z",
         [&] {
             // A value other than zero is planted first, since zero could be a genuine result. Any
             // change from -7 shows that the remaining result was still written.
             x = -7.0f;
             return FindFootBalanceInterp(&x, nullptr, figure) == 1 && x != -7.0f;
         },
         quiet},
        {"tnHuman::findFootBalanceInterp",
         [&] { return human->findFootBalanceInterp(nullptr, &z) == 1; }, quiet},
        {"ComputeBodyTrans", [&] { return ComputeBodyTrans(figure, nullptr) == 1; }, quiet},
    });
}

TEST_F(HumanBalanceRefusals, ANullPointIsRefusedAndTheStoredOneKept)
{
    // The components are copied before the call, so the row compares with the earlier state.
    const float before[3] = {human->getBalancePoint()[0], human->getBalancePoint()[1],
                             human->getBalancePoint()[2]};
    refusal::run({
        {"tnHuman::setBalancePoint",
         [&] {
             // Exact float equality is right here: a refused call must leave the point untouched,
             // not recompute it.
             return human->setBalancePoint(nullptr) == 0 &&
                    human->getBalancePoint()[0] == before[0] &&
                    human->getBalancePoint()[1] == before[1] &&
                    human->getBalancePoint()[2] == before[2];
         }},
        {"tnHuman::setFixationPoint", [&] { return human->setFixationPoint(nullptr) == 0; }},
    });
}

} // namespace
