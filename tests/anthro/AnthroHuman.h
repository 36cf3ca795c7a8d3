/*
 * Supports tests that scale a test figure and compare it before and after. The fixture reads the
 * figure, turns it into a human and gets a scaler from it; its other methods forward to that
 * scaler or look up sites by name. A test that expects a scaling to be refused builds one
 * BodyState before the call and one after, then compares the two. A test that drives the scaler's
 * inner steps itself brackets them with open() and close(), which share one Saved.
 */
#pragma once
// The anthropometric test human (tests/data/human/anthro_human.fig) made a human with a segmented
// scaler, and the scaler's private operations for the tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anthro/tnAnthroMassRecords.h"
#include "gList.h"
#include "support/TamselText.h"
#include "tnAnthroScaleImp.h"
#include "tnFigureImp.h"
#include "tnGeometry.h"
#include "tnGlobal.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnJoint.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnSiteImp.h"
#include "tnValue.h"

// Every joint's values, joint-list order.
inline std::vector<float> figureJointValues(tnFigure* figure)
{
    std::vector<float> out;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        // The insert below copies v to v + n, so the count getAngles returns has to lie between 0
        // and 6. Joints add different numbers of values, so an index in the result is not a joint
        // index.
        float v[6] = {};
        const int n = joint->getAngles(v, 0);
        out.insert(out.end(), v, v + n);
    }
    return out;
}

// What a refused scaling must leave as it was: exactly every site's place on its segment, every
// segment's surface scale, mass and centre of mass, and the "weight" property; every site's place
// in the scene to rounding, since a measurement's frame puts the figure back by its location.
class BodyState {
public:
    explicit BodyState(tnFigure* figure)
    {
        tnValue weight;
        // A missing property and one that is not a string are both recorded as "(none)".
        m_weight = figure->getProperty("weight", &weight) == 1 && weight.kind == tnValue::V_STRING ? weight.text
                                                                                                 : "(none)";
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
            const std::string name = segment->getName();
            // A segment without geometry keeps the scale (1, 1, 1), so each segment adds seven
            // entries (three scale, three centre, one mass) and the lists of two snapshots line up
            // by index.
            gVector scale(1, 1, 1), centre;
            if (tnGeometry* geometry = segment->getGeometry())
                geometry->getScaleVector(&scale);
            segment->getCenterOfMass(centre);
            add(m_segments, name + " scale", scale);
            add(m_segments, name + " centre", centre);
            m_segments.push_back({name + " mass", segment->getMass()});
            for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
                gMatrix local, global;
                site->getLocation(&local);
                site->getGlobal(global);
                add(m_sites, name + "." + site->getName(), local.getTranslation());
                // Only the translation is kept, here and in m_sites, so a site that merely turns
                // in place compares as unchanged.
                for (int k = 0; k < 3; ++k)
                    m_globals.push_back(global.getTranslation()[k]);
            }
        }
    }

    // The fatal checks inside expectEqual leave only that helper, so a mismatch in sites or
    // segments is reported and the later checks still run. The global positions are different: the
    // first one off by more than 1e-4 ends the comparison.
    void expectSame(const BodyState& now) const
    {
        expectSameSites(now);
        expectEqual(m_segments, now.m_segments);
        // The loop indexes both vectors by the same i, so the sizes must agree first. With three
        // floats per site, i = 7 is the y of site 2, counting from 0 in the order the constructor
        // visited them.
        ASSERT_EQ(m_globals.size(), now.m_globals.size());
        for (size_t i = 0; i < m_globals.size(); ++i)
            ASSERT_NEAR(m_globals[i], now.m_globals[i], 1e-4f) << "site position " << i / 3;
    }

    // The weight property and the sites on their segments alone.
    void expectSameSites(const BodyState& now) const
    {
        EXPECT_EQ(m_weight, now.m_weight) << "the weight property";
        expectEqual(m_sites, now.m_sites);
    }

private:
    using Values = std::vector<std::pair<std::string, float>>;

    static void add(Values& values, const std::string& name, const gVector& v)
    {
        for (int k = 0; k < 3; ++k)
            values.push_back({name + "[" + std::to_string(k) + "]", v[k]});
    }

    // Pairs entries by position and compares only the numbers; the names serve the failure
    // message. Reporting stops after five differences, so one bad scaling does not flood the log.
    static void expectEqual(const Values& was, const Values& now)
    {
        ASSERT_EQ(was.size(), now.size());
        int reported = 0;
        for (size_t i = 0; i < was.size() && reported < 5; ++i)
            if (!(was[i].second == now[i].second)) {
                ADD_FAILURE() << was[i].first << ": " << was[i].second << " became " << now[i].second;
                ++reported;
            }
    }

    std::string m_weight;
    Values m_segments, m_sites;
    std::vector<float> m_globals;
};

// Access to private members granted to this fixture does not pass to the classes TEST_F derives
// from it, so test bodies reach the scaler through these forwarders.
struct tnAnthroScaleImpTest : public TamselTest {
    using S = tnAnthroScaleImp;

    // Each step needs the result of the one before: figure, then human, then scaler. A fatal
    // failure here makes GoogleTest skip the test body, so tests can use the three pointers
    // without checking them.
    void SetUp() override
    {
        TamselTest::SetUp();
        const std::string path = std::string(TARN_TEST_DATA) + "/human/anthro_human.fig";
        figure = tnFigureImp::readFromFile(path.c_str(), "human");
        ASSERT_NE(nullptr, figure) << "the anthropometric test human did not read";
        tn.simulationMode = 0;
        human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
        ASSERT_NE(nullptr, human);
        scaler = static_cast<S*>(human->initAnthroscale("ANSUR"));
        ASSERT_NE(nullptr, scaler);
    }

    // The scaling frame, held open between open() and close().
    struct Saved {
        gMatrix location;
        humanBehaviors behaviors;
        int mode = 0;
        std::vector<float> joints;
        int count = 0;
        tnHuman::supportType support = tnHuman::SEATED;
    };
    void open(Saved& s)
    {
        // Sized before the call because preScaling gets a bare pointer with no length. Using
        // assign also clears values left from an earlier open() with the same Saved.
        s.joints.assign(static_cast<size_t>(scaler->jointSnapshotSize()), 0.0f);
        scaler->preScaling(&s.location, &s.behaviors, &s.mode, s.joints.data(), &s.count, &s.support);
    }
    // Needs the Saved that open() filled; a fresh one would hand over default values and an empty
    // joint array.
    void close(Saved& s) { scaler->postScaling(s.location, s.behaviors, s.mode, s.joints.data(), s.count, s.support); }
    int snapshotSize() { return scaler->jointSnapshotSize(); }

    float link(int l) { return scaler->getLinkMeasurement(static_cast<S::LINK>(l)); }
    void scaleLink(S::LINK l, float current, float target) { scaler->scaleAnthroLink(l, current, target); }
    S::ANTHRO_MSG partScale(S::BODY_PART part, const gVector& v) { return scaler->bodyPartScale(part, v); }
    float measureCM(S::MEASUREMENT m) { return scaler->getMeasurementCM(m); }
    // Names go to the scaler as given, without the "human." that site() adds; full() builds the
    // prefixed form.
    float distance(const std::string& a, const std::string& b, int axis)
    {
        return scaler->site2SiteDistance(a.c_str(), b.c_str(), axis);
    }
    float distance(const std::string& a, const std::string& b) { return scaler->site2SiteDistance(a.c_str(), b.c_str()); }
    float localDistance(const std::string& a, const std::string& b, int axis)
    {
        return scaler->site2SiteLocalAxisDistance(a.c_str(), b.c_str(), axis);
    }
    bool storeAnchor(tnSite* site) { return scaler->storeAnchorSite(site); }
    // Takes no argument, so it depends on an earlier storeAnchor().
    bool restoreAnchor() { return scaler->restoreAnchorSite(); }
    float toUnits(float cm) { return scaler->convertCMtoAnthroDistUnits(cm); }
    float toWeightUnits(float grams) { return scaler->convertGtoAnthroWtUnits(grams); }
    std::vector<tnSegment*> partSegments(S::BODY_PART part)
    {
        gList* list = nullptr;
        scaler->getBodyPartSegments(part, &list);
        // The pointers are copied out before the list is destroyed. They refer to the figure's own
        // segments, so they are good only while the figure exists.
        std::vector<tnSegment*> out = gList::snapshot<tnSegment>(list);
        gList::destroy(&list, nullptr);
        return out;
    }

    // "segment.site" on the human.
    tnSite* site(const std::string& name) { return figure->findSite(("human." + name).c_str()); }
    static std::string full(const std::string& name) { return "human." + name; }
    // The name must match an existing site, since the lookup result is used unchecked; local() and
    // placeSite() rely on the same.
    gMatrix global(const std::string& name)
    {
        gMatrix m;
        site(name)->getGlobal(m);
        return m;
    }
    gMatrix local(const std::string& name)
    {
        gMatrix m;
        site(name)->getLocation(&m);
        return m;
    }

    tnFigureImp* figure = nullptr;
    tnHumanImp* human = nullptr;
    S* scaler = nullptr;

    // The measurement scalers by MEASUREMENT value, the chain operations, and the primitives.
    bool scaleCM(S::MEASUREMENT m, float target, bool checkOnly)
    {
        using Scaler = bool (S::*)(float, bool);
        // Indexed directly by MEASUREMENT value, so the order must follow that enum: 0 calls
        // scaleStature, 25 calls scaleThumbtipReachLength. With the size fixed at 26, a dropped
        // entry still compiles and leaves a null member pointer at the end.
        static const Scaler scalers[26] = {
            &S::scaleStature, &S::scaleAbdominalDepth, &S::scaleAnkleHeight, &S::scaleAcromionHeight,
            &S::scaleArmLength, &S::scaleBiacromialBreadth, &S::scaleBideltoidBreadth, &S::scaleButtockKneeLength,
            &S::scaleElbowRestHeight, &S::scaleElbowFingertipLength, &S::scaleFootBreadth, &S::scaleFootLength,
            &S::scaleHandBreadth, &S::scaleHandLength, &S::scaleHeadBreadth, &S::scaleHeadHeight,
            &S::scaleHeadLength, &S::scaleHipBreadth, &S::scaleInterpupilDistance, &S::scaleShoulderElbowLength,
            &S::scaleSittingAcromialHeight, &S::scaleSittingEyeHeight, &S::scaleSittingHeight,
            &S::scaleSitKneeHeight, &S::scaleThighClearance, &S::scaleThumbtipReachLength,
        };
        return (scaler->*scalers[m])(target, checkOnly);
    }
    // The order must match the ops table in chain(): THIGH is 0 and picks thighLength, THUMB is 8
    // and picks thumbLength.
    enum Chain { THIGH, CALF_ANKLE, THIGH_CALF_ANKLE, ACRO_TORSO_PELVIS, NECK_TORSO_PELVIS, ACROMION, NECK,
                 HEAD_AND_NECK, THUMB };
    bool chain(Chain c, float change, bool checkOnly)
    {
        using Op = bool (S::*)(float, bool);
        static const Op ops[] = {&S::thighLength, &S::calfAnkleHeight, &S::thighCalfAnkleHeight,
                                 &S::acroTorsoPelvisHeight, &S::neckTorsoPelvisHeight, &S::acromionHeight,
                                 &S::neckHeight, &S::headAndNeckHeight, &S::thumbLength};
        return (scaler->*ops[c])(change, checkOnly);
    }
    void deltaDimension(S::BODY_PART part, unsigned int axis, float target, S::MEASUREMENT m)
    {
        scaler->deltaDimension(part, axis, target, m);
    }
    // The type of the last argument, LINK or MEASUREMENT, selects the overload.
    void deltaDimension(S::BODY_PART part, unsigned int axis, float target, S::LINK l)
    {
        scaler->deltaDimension(part, axis, target, l);
    }
    float thumbReach() { return scaler->thumbReach(); }
    void reachPose() { scaler->thumbtipReachPose(); }
    // Moves a site on its segment to a local position.
    void placeSite(const std::string& name, float x, float y, float z)
    {
        gMatrix m;
        // The current location is read first so that setTranslation replaces only the position and
        // the site keeps its orientation.
        site(name)->getLocation(&m);
        m.setTranslation(gVector(x, y, z));
        site(name)->setLocation(&m);
    }
    // Segment masses and centres, and copying.
    void massMeasurements(massVolMeasurements* m) { scaler->computeMeasurementsForMassVolume(m); }
    // The struct written here is what assignWeights() and assignCentres() take, so a test can
    // inspect or alter it between the two steps.
    void segmentWeights(humanSegWeights* w) { scaler->computeSegmentsWeight(w); }
    void assignWeights(const humanSegWeights& w) { scaler->assignSegmentsWeight(w); }
    void assignCentres(const massVolMeasurements& m, const humanSegWeights& w) { scaler->assignSegmentsCOM(m, w); }
    float ellipse(float a, float b) { return scaler->ellipticalCircumference(a, b); }
    // Writes the field directly, so nothing already computed is refreshed.
    void setHumanType(S::HUMAN_TYPE type) { scaler->m_humanType = type; }
    bool copyFromSkin(tnHuman* other) { return scaler->copyFromSmoothSkinHuman(other); }
    // No length is passed, so the array must hold as many values as the scaler reads.
    void scaleToMeasurements(const float* m) { scaler->scaleToScalingMeasurements(m); }
};
