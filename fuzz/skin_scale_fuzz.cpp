// Fuzz target: the skin-scaling test human (tests/data/skinscale) carrying the 46 dimension
// properties and "weight" as texts decoded from the bytes (numbers of any size, NaN, infinities,
// signs and junk), as a figure saved by an earlier scaling and edited by hand would. A new scaler
// scales it once to a stature from the bytes, reading its targets from those properties and its
// weight from "weight". Each input starts from the unscaled body. Every call ends with 0 or 5, and
// every skin vertex, segment mass and centre of mass stays a number.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "FileFindingFuzz.h"
#include "TamselFuzz.h"
#include "gList.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnMeshGeometry.h"
#include "tnSegment.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"
#include "tnValue.h"

namespace {

// Opens the original mesh store: a long-lived scaler that records the unscaled body once and puts
// it back before every input.
class StoreKeeper : public tnSmoothSkinAnthroImp {
public:
    explicit StoreKeeper(tnHuman* human) : tnSmoothSkinAnthroImp(human, "ANSUR") {}
    void putBack()
    {
        humanBehaviors snapshot;
        int mode = 0, count = 0;
        tnHuman::supportType support = tnHuman::SEATED;
        std::vector<float> joints(static_cast<size_t>(s_jointBufferSize_(human)));
        s_preScaling_(human, &snapshot, &mode, joints.data(), &count, &support);
        smoothSkin->initializeToMeshState(1);
        smoothSkin->notifyEditsOn();
        _restoreOriginalMeshData_();
        smoothSkin->notifyEditsComplete();
        s_postScaling_(human, snapshot, mode, joints.data(), count, support);
    }
    tnSmoothSkinImpl* skin() { return smoothSkin; }
};

struct Rig {
    tnHuman* human = nullptr;
    std::unique_ptr<StoreKeeper> keeper;
};

Rig& rig()
{
    static Rig r = [] {
        Rig made;
        tamselFuzzReady();
        const std::string data = std::string(TARN_SOURCE_ROOT) + "/tests/data/skinscale";
        check(setinstallationpaths(data.c_str(), TARN_SOURCE_ROOT) != 0);
        tnFigureImp* figure = tnFigureImp::readFromFile((data + "/skinscale_human.fig").c_str(), "human");
        check(figure != nullptr);
        tn.simulationMode = 0;
        int ok = 0;
        made.human = tnHuman::initHuman(figure, &ok);
        check(made.human != nullptr && made.human->getSmoothSkin() != nullptr);
        made.keeper = std::make_unique<StoreKeeper>(made.human);
        made.keeper->putBack();  // the first time records the body
        return made;
    }();
    return r;
}

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    float raw()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = (bits << 8) | byte();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // A property's text: a number near base in "%f", any float in "%g", or a short junk text.
    std::string text(float base)
    {
        static const char* const junk[] = {"", "nan", "inf", "-inf", "abc", "12abc", " 7 ", "1e40", "-0", "0x10"};
        char buffer[64];
        const uint8_t kind = byte();
        if (kind < 32)
            return junk[kind % (sizeof junk / sizeof junk[0])];
        if (kind < 200)
            std::snprintf(buffer, sizeof buffer, "%f", base * std::exp2(static_cast<float>(byte()) / 32.0f - 4.0f));
        else
            std::snprintf(buffer, sizeof buffer, "%g", raw());
        return buffer;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

bool finite(const gVector& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void checkBody(tnFigure* figure, tnSmoothSkinImpl* skin)
{
    for (int i = 0; i < skin->getNumMeshes(); ++i) {
        tnMeshGeometry* mesh = skin->getMeshGeometry(i);
        for (int v = 0; v < mesh->getNumNodes(); ++v) {
            gVector p;
            mesh->getNodeCoords(v, p);
            check(finite(p));
        }
    }
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
        gVector centre;
        segment->getCenterOfMass(centre);
        check(std::isfinite(segment->getMass()) && finite(centre));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Rig& r = rig();
    tnFigure* figure = r.human->getFigure();
    r.keeper->putBack();
    Bytes in(data, size);
    for (int i = 0; i < 46; ++i)
        figure->setProperty(anthroDimensionNames[i], tnValue(in.text(20).c_str()));
    figure->setProperty("weight", tnValue(in.text(70).c_str()));
    const float stature = 100 + in.byte();

    // A new scaler of a figure that carries the properties takes its targets from them.
    tnSmoothSkinAnthroImp scaler(r.human, "ANSUR");
    const tnAnthroScale::ANTHRO_MSG result = scaler.scaleHeight(stature, nullptr);
    check(result == tnAnthroScale::ANTHRO_OK || result == tnAnthroScale::ANTHRO_INVALID_VALUE);
    checkBody(figure, r.keeper->skin());
    return 0;
}
