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
#include "tnGlobal.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnJoint.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnSiteImp.h"

struct tnAnthroScaleImpTest : public TamselTest {
    using S = tnAnthroScaleImp;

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
        s.joints.assign(static_cast<size_t>(scaler->jointSnapshotSize()), 0.0f);
        scaler->preScaling(&s.location, &s.behaviors, &s.mode, s.joints.data(), &s.count, &s.support);
    }
    void close(Saved& s) { scaler->postScaling(s.location, s.behaviors, s.mode, s.joints.data(), s.count, s.support); }
    int snapshotSize() { return scaler->jointSnapshotSize(); }

    float link(int l) { return scaler->getLinkMeasurement(static_cast<S::LINK>(l)); }
    void scaleLink(S::LINK l, float current, float target) { scaler->scaleAnthroLink(l, current, target); }
    S::ANTHRO_MSG partScale(S::BODY_PART part, const gVector& v) { return scaler->bodyPartScale(part, v); }
    float measureCM(S::MEASUREMENT m) { return scaler->getMeasurementCM(m); }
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
    bool restoreAnchor() { return scaler->restoreAnchorSite(); }
    float toUnits(float cm) { return scaler->convertCMtoAnthroDistUnits(cm); }
    float toWeightUnits(float grams) { return scaler->convertGtoAnthroWtUnits(grams); }
    std::vector<tnSegment*> partSegments(S::BODY_PART part)
    {
        gList* list = nullptr;
        scaler->getBodyPartSegments(part, &list);
        std::vector<tnSegment*> out = gList::snapshot<tnSegment>(list);
        gList::destroy(&list, nullptr);
        return out;
    }

    // "segment.site" on the human.
    tnSite* site(const std::string& name) { return figure->findSite(("human." + name).c_str()); }
    static std::string full(const std::string& name) { return "human." + name; }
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

    // Segment masses and centres, and copying.
    void massMeasurements(massVolMeasurements* m) { scaler->computeMeasurementsForMassVolume(m); }
    void segmentWeights(humanSegWeights* w) { scaler->computeSegmentsWeight(w); }
    void assignWeights(const humanSegWeights& w) { scaler->assignSegmentsWeight(w); }
    void assignCentres(const massVolMeasurements& m, const humanSegWeights& w) { scaler->assignSegmentsCOM(m, w); }
    float ellipse(float a, float b) { return scaler->ellipticalCircumference(a, b); }
    void setHumanType(S::HUMAN_TYPE type) { scaler->m_humanType = type; }
    bool copyFromSkin(tnHuman* other) { return scaler->copyFromSmoothSkinHuman(other); }
    void scaleToMeasurements(const float* m) { scaler->scaleToScalingMeasurements(m); }
};
