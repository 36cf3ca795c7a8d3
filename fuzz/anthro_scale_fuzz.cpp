// Fuzz target: a few operations of the anthropometric test human's scaler decoded from the bytes
// (measurement scaling and checks, body-part scaling, locks, measurements, units, sites moved),
// NaN and infinities among the numbers. Each input starts from the body as it was read. Every call ends, every site
// stays a number and every measurement is a number or -1.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AnthroFuzzHuman.h"
#include "gList.h"
#include "tnAnthroScaleImp.h"
#include "tnFigureImp.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnSegment.h"
#include "tnSite.h"

namespace {

using A = tnAnthroScale;

tnAnthroScale* testScaler()
{
    static tnAnthroScale* scaler = readFuzzHumanScaler("anthro_human.fig");
    return scaler;
}

// Sites the measurements read, moved by the inputs.
const char* const kSites[] = {
    "human.bottom_head.top",     "human.right_foot.normal",        "human.right_toes.toetip",
    "human.right_foot.heel",     "human.l5.front",                 "human.lower_torso.proximal",
    "human.right_lower_arm.elbow", "human.right_finger12.tip",     "human.right_upper_leg.right",
    "human.bottom_head.left",    "human.right_clavicle.acromion",  "human.right_thumb2.tip",
};

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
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
    // A special value, a multiple of base between 1/4 and 4, or any float.
    float number(float base)
    {
        static const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         0.0f, -1.0f, 1.0f, 1.01f, -5.0f, 1e6f, 1e30f};
        const uint8_t kind = byte();
        if (kind < 64)
            return specials[kind % (sizeof specials / sizeof specials[0])];
        if (kind < 224)
            return base * std::exp2(static_cast<float>(byte()) / 32.0f - 2.0f);
        return raw();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

bool numberOrNone(float v) { return v == -1.0f || std::isfinite(v); }

void checkSites(tnFigure* figure)
{
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
            gMatrix m;
            site->getGlobal(m);
            for (int k = 0; k < 3; ++k)
                check(!std::isnan(m.m[3][k]));
        }
}

struct Placed {
    tnSite* site;
    gMatrix location;
};

// Every site where it was read, so that each input starts from the same body.
const std::vector<Placed>& sitesAsRead(tnFigure* figure)
{
    static const std::vector<Placed> placed = [figure] {
        std::vector<Placed> out;
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
            for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
                out.push_back({site, gMatrix()});
                site->getLocation(&out.back().location);
            }
        return out;
    }();
    return placed;
}

// The body, its place, units and locks as they were read; the surfaces keep their scale.
void startOver(tnAnthroScale* scaler, tnFigure* figure)
{
    static const gMatrix place = [figure] {
        gMatrix m;
        figure->getLocation(m);
        return m;
    }();
    figure->setLocation(place);
    for (const Placed& p : sitesAsRead(figure)) {
        gMatrix location = p.location;
        p.site->setLocation(&location);
    }
    scaler->setAnthroDistUnits(tnScene::cm);
    std::vector<A::MEASUREMENT> locked;
    scaler->getLockedMeasurementsList(locked);
    for (A::MEASUREMENT m : locked)
        scaler->unlockMeasurement(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tnAnthroScale* scaler = testScaler();
    check(scaler != nullptr);
    tnFigure* figure = scaler->getHuman()->getFigure();
    startOver(scaler, figure);
    Bytes in(data, size);
    for (int op = 0; op < 6 && in.more(); ++op) {
        const uint8_t code = in.byte();
        const auto m = static_cast<A::MEASUREMENT>(static_cast<int>(in.byte() % 30) - 2);
        switch (code % 8) {
        case 0: {
            const float value = in.number(scaler->getMeasurement(m));
            const bool lock = in.byte() & 1;
            tnSite* anchor = (in.byte() & 1) ? figure->findSite(kSites[in.byte() % 12]) : nullptr;
            const A::ANTHRO_MSG r = scaler->scaleMeasurement(m, value, lock, anchor);
            check(r == A::ANTHRO_OK || r == A::ANTHRO_INVALID_VALUE);
            break;
        }
        case 1: scaler->validateScaleValue(m, in.number(scaler->getMeasurement(m))); break;
        case 2: {
            const auto part = static_cast<A::BODY_PART>(in.byte() % 11);
            // Any float: a factor that would carry the part out of the floats is refused.
            const gVector v(in.number(1), in.number(1), in.number(1));
            tnSite* anchor = (in.byte() & 1) ? figure->findSite(kSites[in.byte() % 12]) : nullptr;
            const A::ANTHRO_MSG r = scaler->scaleBodyPart(part, v, anchor);
            // A part past the last is refused as no value.
            check(r == A::ANTHRO_OK || r == A::ANTHRO_BAD_SCALE_FACTOR ||
                  (part > A::PART_FOOT && r == A::ANTHRO_INVALID_VALUE));
            break;
        }
        case 3:
            if (in.byte() & 1)
                scaler->lockMeasurement(m);
            else
                scaler->unlockMeasurement(m);
            break;
        case 4: {
            // A move that is no number is not made: a site put at NaN would be the input's doing.
            tnSite* site = figure->findSite(kSites[in.byte() % 12]);
            const gVector offset(in.number(2), in.number(2), in.number(2));
            if (!site || !std::isfinite(offset[0]) || !std::isfinite(offset[1]) || !std::isfinite(offset[2]))
                break;
            gMatrix location;
            site->getLocation(&location);
            location.setTranslation(location.getTranslation() + offset);
            site->setLocation(&location);
            break;
        }
        case 5: check(numberOrNone(scaler->getMeasurement(m, static_cast<tnScene::distUnits>(in.byte() % 9 - 1)))); break;
        case 6: scaler->setAnthroDistUnits(static_cast<tnScene::distUnits>(in.byte() % 9 - 1)); break;
        default:
            if (auto* imp = dynamic_cast<tnAnthroScaleImp*>(scaler)) {
                float out[49];
                imp->getScalingMeasurements(out);
                for (float v : out)
                    check(numberOrNone(v));
            }
            break;
        }
        checkSites(figure);
    }
    return 0;
}
