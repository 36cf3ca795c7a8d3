// One full smooth-skin scaling of the skin-scaling test human (tests/data/skinscale): the entry's
// checks, the frame, the measuring, the targets, every body-part scaler, the calf correction, the
// saved properties, the seams and the mass update. Iterations alternate two statures and weights,
// so that every scaling puts the body back to the unscaled rig and reshapes it anew.
#include <benchmark/benchmark.h>

#include <string>

#include "benchHost.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnGlobal.h"
#include "tnHuman.h"
#include "tnSmoothSkinAnthroImp.h"

namespace {

struct ScalingRig {
    std::string failure;
    tnSmoothSkinAnthroImp* scaler = nullptr;  // owned by the human, which the scene keeps

    ScalingRig()
    {
        benchStart();
        const std::string data = std::string(TARN_SOURCE_ROOT) + "/tests/data/skinscale";
        if (!setinstallationpaths(data.c_str(), TARN_SOURCE_ROOT)) {
            failure = "the rig's folder was not taken";
            return;
        }
        tnFigureImp* figure = tnFigureImp::readFromFile((data + "/skinscale_human.fig").c_str(), "human");
        tn.simulationMode = 0;
        int ok = 0;
        tnHuman* human = figure ? tnHuman::initHuman(figure, &ok) : nullptr;
        scaler = human ? dynamic_cast<tnSmoothSkinAnthroImp*>(human->initAnthroscale("ANSUR")) : nullptr;
        if (!scaler)
            failure = "the skin-scaling rig did not read";
    }
};

ScalingRig& rig()
{
    static ScalingRig r;
    return r;
}

void BM_SkinScalingRun(benchmark::State& state)
{
    ScalingRig& r = rig();
    if (!r.failure.empty()) {
        state.SkipWithError(r.failure.c_str());
        return;
    }
    bool tall = false;
    for (auto _ : state) {
        tall = !tall;
        const tnAnthroScale::ANTHRO_MSG result =
            tall ? r.scaler->scaleHeightNweight(186, 88, nullptr) : r.scaler->scaleHeightNweight(164, 58, nullptr);
        if (result != tnAnthroScale::ANTHRO_OK) {
            state.SkipWithError("a scaling was refused");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkinScalingRun)->Unit(benchmark::kMillisecond);

}  // namespace
