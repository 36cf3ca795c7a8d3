// Segment masses and centres of mass of the anthropometric test human, beside the regressions
// written out again here in double precision.
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "anthro/AnthroHuman.h"
#include "tnPropertyList.h"
#include "tnPsurf.h"
#include "tnSegPhys.h"
#include "tnValue.h"

namespace {

constexpr int kFields = 25;
constexpr int kEntries = 49;
// The tests read the record by index through a raw copy, which needs 25 floats with no padding; a
// field added to the struct stops the build here.
static_assert(sizeof(massVolMeasurements) == kFields * sizeof(float), "25 packed floats");

// Index i is the i-th float in declaration order, the same order in which model() fills its array,
// so reordering the struct's fields means reordering model() too.
std::array<float, kFields> fields(const massVolMeasurements& m)
{
    std::array<float, kFields> out;
    std::memcpy(out.data(), &m, sizeof m);
    return out;
}

// The segments of each mass entry, in entry order.
const std::vector<std::vector<std::string>> kEntryNames = [] {
    // Entry 0 is the neck and entries 1 to 12 are t1 to t12. The order matters: the masses, their
    // totals and the head and trunk ranges in the tests use these positions as plain indices.
    std::vector<std::vector<std::string>> out = {{"neck"}};
    for (int i = 1; i <= 12; ++i)
        out.push_back({"t" + std::to_string(i)});
    // A paired entry holds the mass of one side, and both named segments receive that full value;
    // it is not split between them.
    auto pair = [](const std::string& s) { return std::vector<std::string>{"right_" + s, "left_" + s}; };
    out.push_back({"l1"});
    out.push_back({"l2"});
    out.push_back(pair("clavicle"));
    out.push_back({"l4"});
    out.push_back({"l5"});
    out.push_back({"lower_torso"});
    for (const char* s : {"foot", "toes", "palm", "thumb0", "thumb1", "thumb2"})
        out.push_back(pair(s));
    for (int f = 0; f < 4; ++f)
        for (int j = 0; j < 3; ++j)
            out.push_back(pair("finger" + std::to_string(f) + std::to_string(j)));
    out.push_back({"bottom_head"});
    out.push_back(pair("eyeball"));
    out.push_back({"ear_right", "ear_left"});
    out.push_back(pair("upper_arm"));
    out.push_back(pair("lower_arm"));
    // l3 stands at entry 42, apart from the other trunk segments at 0 to 18, so trunk sums have to
    // add it by hand.
    out.push_back({"l3"});
    out.push_back(pair("upper_leg"));
    out.push_back(pair("lower_leg"));
    // Entry 45 names no segment. It still needs its place here so that the entries after it keep
    // their indices.
    out.push_back({});
    out.push_back({"eyelid_upper_left", "eyelid_upper_right"});
    out.push_back({"hair"});
    out.push_back({"jewelry"});
    return out;
}();

void expectNear(double expected, double actual, const std::string& what)
{
    // The allowance is 0.001 plus a ten-thousandth of the expected value: 0.011 for 100, and still
    // 0.001 when 0 is expected, where a purely relative tolerance would allow nothing.
    EXPECT_NEAR(expected, actual, 1e-3 + 1e-4 * std::fabs(expected)) << what;
}

struct MassTest : public tnAnthroScaleImpTest {
    void SetUp() override
    {
        // The base fixture has to run first, because the sites and the weight are added to the
        // figure it makes.
        tnAnthroScaleImpTest::SetUp();
        // The sites the test human lacks for the chest depth and the l3 length.
        addSite("t10", "front", trans(10, 0, -3));
        addSite("l3", "proximal", gMatrix());
        addSite("l3", "distal", trans(0, 0, -6));
        // The weight is in kilograms and stored as text. The same 71.5 is passed to masses() by
        // the regression test, so the two must change together.
        figure->setProperty("weight", tnValue("71.5"));
    }

    static gMatrix trans(float x, float y, float z)
    {
        gMatrix m;
        m.setTranslation(gVector(x, y, z));
        return m;
    }

    // A site at that place in the segment's frame, turned as the spine's other sites are.
    void addSite(const char* segment, const char* name, gMatrix place)
    {
        gMatrix turn;
        // The segment must already have a site called "base", as its location is read here without
        // a check.
        site(std::string(segment) + ".base")->getLocation(&turn);
        place.orthoMult(turn);
        auto* added = new tnSiteImp(name, static_cast<tnSegmentImp*>(figure->findSegment(segment)));
        added->setLocation(&place);
    }

    // Gives null for a site the figure lacks; gap and P allow for that, whereas straight uses the
    // result directly and needs names that exist.
    tnSite* find(const std::string& name) { return figure->findSite(full(name).c_str()); }

    // Distances as the model reads them: global (in the frame) or local along an axis, straight.
    double gap(const std::string& a, const std::string& b, int axis, bool local)
    {
        // A missing site gives -1, the same answer as the scaler's own distance calls, so it
        // enters the regressions below as -1 would there.
        tnSite* sa = find(a);
        tnSite* sb = find(b);
        if (!sa || !sb)
            return -1;
        gMatrix ma, mb;
        if (local) {
            sa->getLocation(&ma);
            sb->getLocation(&mb);
        } else {
            sa->getGlobal(ma);
            sb->getGlobal(mb);
        }
        return std::fabs(double(ma.m[3][axis]) - mb.m[3][axis]);
    }
    double gy(const std::string& a, const std::string& b) { return gap(a, b, 1, false); }
    double lx(const std::string& a, const std::string& b) { return gap(a, b, 0, true); }
    double ly(const std::string& a, const std::string& b) { return gap(a, b, 1, true); }
    double lz(const std::string& a, const std::string& b) { return gap(a, b, 2, true); }
    double straight(const std::string& a, const std::string& b)
    {
        gMatrix ma, mb;
        find(a)->getGlobal(ma);
        find(b)->getGlobal(mb);
        double sum = 0;
        for (int k = 0; k < 3; ++k)
            sum += std::pow(double(ma.m[3][k]) - mb.m[3][k], 2);
        return std::sqrt(sum);
    }
    gVector P(const std::string& name)
    {
        gVector p;
        if (tnSite* s = find(name))
            s->getPosition(p);
        return p;
    }
    // The least and greatest node coordinate of a segment's surface along an axis.
    std::pair<double, double> extent(const char* segment, int axis)
    {
        tnPsurf* surface = static_cast<tnSegmentImp*>(figure->findSegment(segment))->getPsurf();
        // The limits start beyond any real coordinate so that the first node replaces both; a
        // surface without nodes would leave them crossed, at 1e30 and -1e30.
        double lo = 1e30, hi = -1e30;
        for (int n = 0; n < surface->getNumNodes(); ++n) {
            gVector p;
            surface->getNodeCoordinates(n, &p);
            lo = std::min(lo, double(p[axis]));
            hi = std::max(hi, double(p[axis]));
        }
        return {lo, hi};
    }

    static double ellipseOf(double depth, double breadth)
    {
        // Approximates an ellipse's girth from its half axes as 2 pi sqrt((a*a + b*b) / 2). Depth
        // and breadth of 10 give the exact circle, 31.4; depth 8 and breadth 12 give 2 pi
        // sqrt(26), about 32.0.
        return 2 * M_PI * std::sqrt((depth * depth / 4 + breadth * breadth / 4) / 2);
    }
    // In a limb's own frame the depth runs along x and the breadth along y. The front site's name
    // is a parameter because the lower leg is measured at its "knee" site.
    double limbGirth(const std::string& s, const char* front)
    {
        return ellipseOf(lx(s + "." + front, s + ".back"), ly(s + ".right", s + ".left"));
    }

    // The 25 measurements of the record, taken in the open frame.
    std::array<double, kFields> model(bool female)
    {
        // Call it only while the frame is open: the gy heights and the chest depth read world
        // axes, which match body directions in the scaling pose. Elements are filled out of order,
        // because 14 to 19 are built from other elements.
        std::array<double, kFields> m;
        m[0] = gy("bottom_head.top", "right_foot.normal");
        m[1] = gy("bottom_head.top", "lower_torso.proximal");
        m[2] = gy("right_clavicle.acromion", "right_lower_arm.elbow");
        m[3] = gy("right_clavicle.acromion", "right_finger12.tip");
        m[4] = gap("t10.front", "t10.back", 2, false);
        // Trunk length: half the neck's height, plus the drop from the neck's lower end to the hip
        // point.
        m[5] = gy("neck.distal", "neck.proximal") / 2 + gy("neck.proximal", "lower_torso.h_point");
        m[6] = gy("t1.distal", "l2.proximal");
        m[7] = gy("l3.distal", "l3.proximal");
        // The chest breadth comes from the extent of t10's surface nodes in the segment's frame,
        // not from a pair of sites.
        const auto chest = extent("t10", 0);
        m[8] = chest.second - chest.first;
        m[9] = 5.28 * ly("right_lower_arm.right", "right_lower_arm.left") / 9.51;
        m[10] = limbGirth("right_upper_arm", "front");
        m[11] = limbGirth("right_lower_arm", "front");
        m[12] = limbGirth("right_upper_leg", "front");
        m[13] = limbGirth("right_lower_leg", "knee");
        m[20] = lx("right_foot.heel", "right_toes.toetip");
        m[21] = lx("right_palm.right", "right_palm.left");
        m[22] = lx("bottom_head.front", "bottom_head.back");
        m[23] = straight("right_eyeball.base", "right_eyeball.sight");
        m[24] = gy("right_lower_leg.distal", "right_lower_leg.proximal");
        const double headBreadth = ly("bottom_head.right", "bottom_head.left");
        // Which local axis runs across the body depends on the segment: x on l5, the foot and the
        // palm, but y on the pelvis and the head. Swapping lx and ly here would silently exchange
        // breadth and depth.
        const double waistB = lx("l5.right", "l5.left"), waistD = lz("l5.front", "l5.back");
        const double hipB = ly("lower_torso.left_side", "lower_torso.right_side");
        const double hipD = lx("lower_torso.front", "lower_torso.butt");
        const double footB = lx("right_foot.right", "right_foot.left");
        // The six girths come last because they read the head depth, chest, hand, forearm and calf
        // values stored above; moving this block up would read elements not yet set.
        if (female) {
            m[14] = 1.763 * m[22] + 1.174 * headBreadth + 4.651;
            m[15] = 1.843 * m[4] + 1.33 * m[8] + 9.386;
            m[16] = 2.017 * waistB + 1.029 * waistD - 2.113;
            m[17] = 1.827 * hipB + 1.123 * hipD + 8.575;
            m[18] = 0.801 * m[21] + 0.218 * m[11] + 3.223;
            m[19] = 0.37 * m[13] + 0.367 * footB + 4.218;
        } else {
            m[14] = 1.667 * m[22] + 1.278 * headBreadth + 4.521;
            m[15] = 1.605 * m[4] + 1.419 * m[8] + 14.471;
            m[16] = 2.001 * waistB + 1.108 * waistD - 2.122;
            m[17] = 1.736 * hipB + 1.454 * hipD + 2.858;
            m[18] = 0.946 * m[21] + 0.183 * m[11] + 3.316;
            m[19] = 0.538 * m[13] + 0.348 * footB + 3.593;
        }
        return m;
    }

    struct Masses {
        std::array<double, kEntries> kg{};
        double H, T;  // the normalised head and trunk regions
        double Vh;
    };
    // W is the body weight in kilograms and S the shoulder to elbow length in centimetres. The
    // regions are regressed first, then scaled to add up to W, and only then divided among the
    // segments, so the shares inside a region cannot disturb the total.
    static Masses masses(const std::array<double, kFields>& m, double W, double S, bool female)
    {
        Masses out;
        double H = 0.104 * m[14] + 0.015 * W - 2.189;
        double T = 0.349 * W + 0.423 * m[5] + 0.229 * m[15] - 35.46;
        double A = 0.007 * W + 0.092 * m[10] + 0.05 * S - 3.101;
        double F = 0.081 * m[18] + 0.052 * m[11] - 1.65;
        double N = 0.029 * m[18] + 0.075 * m[9] + 0.031 * m[21] - 0.746;
        double G = 0.074 * W + 0.138 * m[12] - 4.641;
        double L = 0.141 * m[13] + 0.042 * m[24] - 3.421;
        double Pf = 0.003 * W + 0.048 * m[19] + 0.027 * m[20] - 0.869;
        // A region or trunk part regressed below 0 has no share.
        for (double* region : {&H, &T, &A, &F, &N, &G, &L, &Pf})
            *region = std::max(0.0, *region);
        // The head and trunk count once and the six limb regions twice, for left and right. If the
        // raw sum came to 65 for a weight of 71.5, k would be 1.1 and every region would grow by a
        // tenth.
        const double k = W / (H + T + 2 * (A + F + N + G + L + Pf));
        H *= k, T *= k, A *= k, F *= k, N *= k, G *= k, L *= k, Pf *= k;
        out.H = H, out.T = T;
        auto& kg = out.kg;
        // The neck takes 2.0 of 48.3 parts of the trunk for a woman and 2.5 for a man; the
        // remaining 46.3 or 45.8 parts go to R below, so the two together are exactly T.
        kg[0] = T * (female ? 2.0 : 2.5) / 48.3;
        const double R = T * (female ? 46.3 : 45.8) / 48.3;
        // The trunk volume regressions take the weight in pounds, at 2.2 to the kilogram: 71.5
        // becomes 157.3.
        const double W2 = 2.2 * W;
        const double Vu = std::max(0.0, 75.01 * W2 + 236.12 * m[15] + 316.66 * m[6] - 23943.81);
        const double Vm = std::max(0.0, 290.54 * m[7] + 70.58 * m[16] - 7.97 * W2 - 3803.99);
        const double Vl = std::max(0.0, 362.75 * m[17] - 23179.36);
        // The three volumes serve only as proportions of R. With one of them held at 0 the other
        // two still divide the whole of R, so no mass is lost.
        const double V = Vu + Vm + Vl;
        // The last factor belongs to the clavicles, a pair, and counts twice in the divisor: the
        // fifteen female factors add up to 16.299, and another 1.378 makes 17.677. For a man
        // 19.783 + 1.672 = 21.455.
        const std::vector<double> upper =
            female ? std::vector<double>{0.224, 0.453, 0.518, 0.683, 0.765, 0.771, 0.848, 1.242, 1.419, 1.401,
                                         1.372, 1.702, 1.666, 1.857, 1.378}
                   : std::vector<double>{0.272, 0.55, 0.629, 0.829, 0.929, 0.936, 1.029, 1.508, 1.722, 1.701,
                                         1.665, 2.065, 2.022, 2.254, 1.672};
        for (int i = 0; i < 15; ++i)
            kg[1 + i] = R * Vu / V * upper[i] / (female ? 17.677 : 21.455);
        kg[42] = R * Vm / V;
        // These go to l4, l5 and the lower torso, none of them paired, so the divisor is their
        // plain sum: 1.964 + 2.072 + 8.66 = 12.696, and 15.411 for a man.
        const std::vector<double> lower = female ? std::vector<double>{1.964, 2.072, 8.66}
                                                 : std::vector<double>{2.384, 2.515, 10.512};
        for (int i = 0; i < 3; ++i)
            kg[16 + i] = R * Vl / V * lower[i] / (female ? 12.696 : 15.411);
        // The foot and the toes split Pf completely, as 0.768 + 0.135 = 0.903 for a woman and
        // 0.932 + 0.164 = 1.096 for a man.
        kg[19] = Pf * (female ? 0.768 / 0.903 : 0.932 / 1.096);
        kg[20] = Pf * (female ? 0.135 / 0.903 : 0.164 / 1.096);
        // The palm, then three thumb and twelve finger segments of one hand, in entry order. The
        // factors add up to the divisors 0.389 and 0.472, so one hand weighs exactly N.
        const std::vector<double> hand =
            female ? std::vector<double>{0.167, 0.058, 0.019, 0.012, 0.019, 0.008, 0.004, 0.023,
                                         0.012, 0.008, 0.019, 0.012, 0.004, 0.012, 0.008, 0.004}
                   : std::vector<double>{0.203, 0.071, 0.024, 0.014, 0.024, 0.009, 0.005, 0.028,
                                         0.014, 0.009, 0.024, 0.014, 0.005, 0.014, 0.009, 0.005};
        for (int i = 0; i < 16; ++i)
            kg[21 + i] = N * hand[i] / (female ? 0.389 : 0.472);
        out.Vh = 216.18 * m[14] - 121.84 * m[22] - 5593.6;
        // The eyeball is taken as a sphere whose radius is the distance from its base to its sight
        // site.
        const double Ve = 4 * M_PI * std::pow(m[23], 3) / 3;
        // The head keeps what is left after two eyeballs and two ears of 5.0e-6 each are taken out
        // by volume, so entry 37 plus twice 38 and twice 39 gives H again.
        kg[37] = H * (out.Vh - 2 * Ve - 2 * 5.0e-6) / out.Vh;
        kg[38] = H * Ve / out.Vh;
        kg[39] = H * 5.0e-6 / out.Vh;
        // Entries 45 to 48 are not assigned and keep the 0 they were initialised with.
        kg[40] = A, kg[41] = F, kg[43] = G, kg[44] = L;
        return out;
    }

    void removeWeight() { figure->getPropertyList()->remove("weight"); }

    std::map<std::string, float> segmentMasses()
    {
        std::map<std::string, float> out;
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
            out[s->getName()] = s->getMass();
        return out;
    }
    gVector centre(const char* segment)
    {
        gVector c;
        figure->findSegment(segment)->getCenterOfMass(c);
        return c;
    }
};

}  // namespace

// The measurements, the entries and the masses the segments get, for a woman and a man.
TEST_F(MassTest, MassesFollowTheRegressionsForAWomanAndAMan)
{
    for (S::HUMAN_TYPE type : {S::HUMAN_FEMALE, S::HUMAN_MALE}) {
        SCOPED_TRACE(type == S::HUMAN_FEMALE ? "female" : "male");
        const bool female = type == S::HUMAN_FEMALE;
        // The type is set before anything is measured, because the girths and the mass shares both
        // depend on it.
        setHumanType(type);
        Saved frame;
        open(frame);
        const auto expected = model(female);
        massMeasurements(nullptr);  // no record: nothing happens
        // Expected and actual measurements are taken inside the same open frame, so both read the
        // same pose.
        massVolMeasurements m;
        massMeasurements(&m);
        const auto got = fields(m);
        for (int i = 0; i < kFields; ++i)
            expectNear(expected[i], got[i], "measurement " + std::to_string(i));
        EXPECT_NE(-1.0f, m.chestDepth);
        // Asked for in centimetres explicitly, so the expected arm mass does not depend on the
        // unit the scaler is set to.
        const double S_ = scaler->getMeasurement(S::MEAS_SHOULDER_ELBOW_LENGTH, tnScene::cm);
        close(frame);

        const Masses model = masses(expected, 71.5, S_, female);
        humanSegWeights w;
        segmentWeights(&w);
        double total = 0, head = 0, trunk = 0;
        for (int i = 0; i < kEntries; ++i) {
            expectNear(model.kg[i], w.kg[i], "entry " + std::to_string(i));
            // An entry is the mass of one segment, so a pair is counted twice for the total. The
            // lower bound of 1 keeps entry 45, with its empty name list, in the sum instead of
            // multiplying it by 0.
            const double both = w.kg[i] * double(std::max<size_t>(1, kEntryNames[i].size()));
            total += both;
            if (i >= 37 && i <= 39)
                head += both;
            if (i <= 18 || i == 42)
                trunk += both;
        }
        expectNear(71.5, total, "the entries add up to the weight");
        expectNear(model.H, head, "the head parts add up to the head");
        expectNear(model.T, trunk, "the trunk parts add up to the trunk");
        // An ear's mass in kilograms is far below the 0.001 tolerance, so any tiny value would
        // pass. Multiplying by 1e9 makes the check real: H = 5 and Vh = 4000 would give 6.25
        // instead of 6.25e-9.
        expectNear(model.H * 5.0e-6 / model.Vh * 1e9, w.kg[39] * 1e9, "each ear's share");

        const auto before = segmentMasses();
        scaler->computeAndUpdateSegmentsMass();
        const auto after = segmentMasses();
        // Entries are in kilograms and segment masses in grams, hence the factor 1000. Names the
        // figure lacks are skipped.
        for (int i = 0; i < kEntries; ++i)
            for (const std::string& name : kEntryNames[i])
                if (after.count(name))
                    expectNear(model.kg[i] * 1000, after.at(name), name);
        EXPECT_EQ(before.at("upper_torso"), after.at("upper_torso"));  // named in no entry
        EXPECT_TRUE(errors().empty());
    }
}

TEST_F(MassTest, WomanManAndOtherTypes)
{
    auto run = [&](int type) {
        setHumanType(S::HUMAN_TYPE(type));
        scaler->computeAndUpdateSegmentsMass();
        return segmentMasses();
    };
    // The runs share one figure and happen from left to right, each setting its type before
    // computing. Type 2 is neither woman nor man and is expected to get the man's masses.
    const auto woman = run(S::HUMAN_FEMALE), man = run(S::HUMAN_MALE), other = run(2);
    EXPECT_NE(woman.at("lower_torso"), man.at("lower_torso"));
    EXPECT_NE(woman.at("right_palm"), man.at("right_palm"));
    EXPECT_EQ(man, other);
}

// No weight, or one that reads as no positive weight, gives every segment mass 0.
TEST_F(MassTest, NoPositiveWeightGivesNoMass)
{
    // The first pass takes away the weight SetUp stored, so a missing property is tried as well as
    // text that is no number and a negative one.
    for (const char* weight : {"", "none", "-70"}) {
        if (*weight)
            figure->setProperty("weight", tnValue(weight));
        else
            removeWeight();
        scaler->computeAndUpdateSegmentsMass();
        const auto after = segmentMasses();
        for (const auto& names : kEntryNames)
            for (const std::string& name : names)
                if (after.count(name)) {
                    EXPECT_EQ(0.0f, after.at(name)) << weight << " " << name;
                }
    }
}

// Entries for segments the test human lacks: the eyelids and the hair get 0 on every call, an ear
// its share of the head even when the other ear is missing.
TEST_F(MassTest, EyelidsHairAndAnEarAddedToTheFigure)
{
    for (const char* name : {"eyelid_upper_left", "hair", "ear_right"})
        (new tnSegmentImp(name, figure))->getPhysical();
    for (int pass = 0; pass < 2; ++pass) {
        // The mass is put to 5 before both passes, so a 0 afterwards must have been written by
        // that very call and not left from the one before.
        for (const char* name : {"eyelid_upper_left", "hair"})
            figure->findSegment(name)->setMass(5);
        scaler->computeAndUpdateSegmentsMass();
        humanSegWeights w;
        segmentWeights(&w);
        EXPECT_EQ(0.0f, figure->findSegment("eyelid_upper_left")->getMass());
        EXPECT_EQ(0.0f, figure->findSegment("hair")->getMass());
        EXPECT_GT(w.kg[39], 0.0f);
        EXPECT_FLOAT_EQ(w.kg[39] * 1000, figure->findSegment("ear_right")->getMass());
    }
    EXPECT_TRUE(errors().empty());
}

// The centres of the eyeballs, legs, arms and head, in each segment's frame, the same on both
// sides; no other segment's centre changes.
TEST_F(MassTest, CentresOfMassFollowTheirRegressions)
{
    Saved frame;
    open(frame);
    const auto m = model(true);
    massVolMeasurements record;
    massMeasurements(&record);
    humanSegWeights w;
    segmentWeights(&w);
    // The weights are assigned before the centres, the order this test needs so that the head's
    // centre read next is the one assignCentres will start from.
    assignWeights(w);
    // The head's present centre enters the ear term of headZ, so it has to be read before
    // assignCentres overwrites it.
    const gVector Q = centre("bottom_head");
    // These two have no centre regression and serve as controls: they must compare equal at the
    // end.
    const gVector neck = centre("neck"), palm = centre("right_palm");

    // A scaled calf breadth used in both leg regressions, with a negative factor for the lower leg
    // and a positive one for the upper.
    const double K = 0.939456709367 * ly("right_lower_leg.right", "right_lower_leg.left");
    const double knee = gy("right_lower_leg.proximal", "right_foot.normal");
    const double hip = gy("lower_torso.h_point", "right_foot.normal");
    std::map<std::string, std::pair<double, double>> expected;
    expected["eyeball"] = {0, 0};
    // Each x starts at the segment's back site and adds a fraction of its depth and a constant;
    // each z starts at an upper site and adds length terms. Measurements come from the right side,
    // yet the results are expected on both.
    expected["lower_leg"] = {P("right_lower_leg.back")[0] + 0.503 * lx("right_lower_leg.knee", "right_lower_leg.back") +
                                 0.101 * lz("right_lower_leg.proximal", "right_lower_leg.distal") - 4.688,
                             P("right_lower_leg.proximal")[2] + 0.309 * knee - 0.558 * K + 5.786};
    expected["upper_leg"] = {P("right_upper_leg.back")[0] + 0.595 * lx("right_upper_leg.front", "right_upper_leg.back") -
                                 0.956,
                             P("right_upper_leg.proximal")[2] + 0.214 * hip + 0.902 * K - 11.66};
    expected["upper_arm"] = {P("right_upper_arm.back")[0] + 0.595 * lx("right_upper_arm.front", "right_upper_arm.back") -
                                 0.956,
                             P("right_upper_arm.acromion")[2] +
                                 0.329 * lz("right_upper_arm.proximal", "right_upper_arm.distal") - 0.25 * m[10] +
                                 2.827 * ly("right_lower_arm.right", "right_lower_arm.left") - 6.168};
    expected["lower_arm"] = {P("right_lower_arm.back")[0] + 0.79 * lx("right_lower_arm.front", "right_lower_arm.back") -
                                 2.295,
                             P("right_lower_arm.proximal")[2] +
                                 0.44 * lz("right_lower_arm.proximal", "right_lower_arm.distal") + 0.761 * m[9] -
                                 5.645};
    const double Mh = w.kg[37], Me = w.kg[38], Mr = w.kg[39];
    // The head's height is taken from its top site down to the lowest node of its surface, in the
    // head's own frame.
    const double depth = P("bottom_head.top")[2] - extent("bottom_head", 2).first;
    // No "bottom_head.tragion_right" on the test human: "bottom_head.right" stands for it.
    ASSERT_EQ(nullptr, find("bottom_head.tragion_right"));
    const double headX = P("bottom_head.back")[0] + 0.238 * m[14] - 0.57 * ly("bottom_head.left", "bottom_head.right") + 3.376;
    // The whole head's regressed moment, less those of two eyeballs and two ears, divided by the
    // mass of the head without them, gives the centre of what remains; that distance is measured
    // down from the top.
    const double headZ = P("bottom_head.top")[2] - (Mh * (0.246 * m[14] + 0.159 * depth - 6.711) -
                                                    2 * Me * P("right_eyeball.sight")[0] -
                                                    2 * Mr * (P("bottom_head.right")[0] + Q[0])) /
                                                       Mh;
    assignCentres(record, w);
    close(frame);

    for (const auto& [part, xz] : expected)
        for (const char* side : {"right_", "left_"}) {
            const gVector c = centre((side + part).c_str());
            expectNear(xz.first, c[0], side + part + " x");
            // The regressions give only x and z. The centre lies exactly at y = 0, so it needs no
            // mirroring between left and right.
            EXPECT_EQ(0.0f, c[1]) << side << part;
            expectNear(xz.second, c[2], side + part + " z");
            EXPECT_EQ(1, figure->findSegment((side + part).c_str())->getPhysical()->getCenterofmassFlag());
        }
    const gVector head = centre("bottom_head");
    expectNear(headX, head[0], "head x");
    EXPECT_EQ(0.0f, head[1]);
    expectNear(headZ, head[2], "head z");
    EXPECT_EQ(neck, centre("neck"));
    EXPECT_EQ(palm, centre("right_palm"));
}

// Every call measures afresh: a second call on the same body gives the same masses and centres,
// in whatever unit the scaler answers (the regressions take centimetres; the shoulder-elbow length
// in metres would make an upper arm weigh less than nothing).
TEST_F(MassTest, RepeatedCallsAgree)
{
    auto centres = [&] {
        std::map<std::string, gVector> out;
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
            s->getCenterOfMass(out[s->getName()]);
        return out;
    };
    scaler->computeAndUpdateSegmentsMass();
    const auto masses = segmentMasses();
    const auto first = centres();
    gMatrix location;
    figure->getLocation(location);
    // Changing the unit between the two calls would expose any measurement taken in the scaler's
    // unit and not in centimetres. The masses must then match exactly.
    ASSERT_TRUE(scaler->setAnthroDistUnits(tnScene::m));
    scaler->computeAndUpdateSegmentsMass();
    EXPECT_EQ(masses, segmentMasses());
    for (const auto& [name, c] : centres())
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(first.at(name)[k], c[k], 1e-4) << name << " " << k;
    gMatrix after;
    // Both computations pass through the scaling pose, so the figure's location is checked to show
    // that it was put back.
    figure->getLocation(after);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(location.m[r][c], after.m[r][c]);
}

// A centre whose regression reads a site the figure lacks keeps the value it had; the others are
// still placed.
TEST_F(MassTest, ACentreNeedingAMissingSiteKeepsItsValue)
{
    // A site to hide, a segment whose centre needs it and one whose centre does not. Two cases
    // hide a site on the right and watch the left segment, since both sides are computed from the
    // right.
    struct Case {
        const char* site;
        const char* kept;
        const char* placed;
    };
    const Case cases[] = {{"right_lower_leg.knee", "left_lower_leg", "right_upper_arm"},
                          {"right_upper_arm.acromion", "right_upper_arm", "right_lower_arm"},
                          {"right_lower_arm.distal", "left_lower_arm", "right_upper_leg"},
                          {"bottom_head.front", "bottom_head", "right_lower_leg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        humanSegWeights w;
        // The weights are worked out while the site still has its name, so its absence affects
        // only the centres.
        segmentWeights(&w);
        // Renaming hides the site from lookups and can be undone at the end of the pass, so the
        // next case starts from a complete body.
        site(c.site)->setName("gone");
        Saved frame;
        open(frame);
        massVolMeasurements m;
        massMeasurements(&m);
        // A recognisable value that no regression can produce: placed centres have y = 0, so (1,
        // 2, 3) survives only if the segment was left alone.
        const float given[3] = {1, 2, 3};
        for (const char* name : {c.kept, c.placed})
            figure->findSegment(name)->getPhysical()->setCenterOfMass(given);
        assignCentres(m, w);
        close(frame);
        EXPECT_EQ(gVector(1, 2, 3), centre(c.kept));
        EXPECT_NE(gVector(1, 2, 3), centre(c.placed));
        // Undoes the renaming by splitting at the dot: for "right_lower_leg.knee" it looks up
        // "right_lower_leg.gone" and calls it "knee" again.
        figure->findSite(full(std::string(c.site).substr(0, std::string(c.site).find('.')) + ".gone").c_str())
            ->setName(std::string(c.site).substr(std::string(c.site).find('.') + 1).c_str());
    }
}

namespace {

// The test human, which has no chest-depth or l3 sites, scaled to statures and weights where the
// trunk's volume regressions, unmended, gave segments masses below 0 or above the body's.
class NegativeShareTest : public tnAnthroScaleImpTest,
                          public ::testing::WithParamInterface<std::array<float, 2>> {};

}  // namespace

TEST_P(NegativeShareTest, NoSegmentWeighsLessThanNothingOrMoreThanTheBody)
{
    const float stature = GetParam()[0], weight = GetParam()[1];
    // Messages from the setup are dropped so that the list compared below holds just what the
    // scaling reports, which must be this one warning, given once.
    messages.clear();
    ASSERT_EQ(S::ANTHRO_OK, scaler->scaleHeightNweight(stature, weight, nullptr));
    EXPECT_EQ(std::vector<std::string>{"WARNING: a segment mass regression gives this body a negative share; it "
                                       "is taken as 0 and the others share its whole\n"},
              warnings());
    humanSegWeights w;
    segmentWeights(&w);
    double total = 0;
    for (int i = 0; i < kEntries; ++i) {
        // Both bounds are needed: a negative share in one trunk part would push another above the
        // whole, while the total alone could still come out right.
        EXPECT_GE(w.kg[i], 0.0f) << "entry " << i;
        EXPECT_LE(w.kg[i], weight) << "entry " << i;
        total += w.kg[i] * double(std::max<size_t>(1, kEntryNames[i].size()));
    }
    EXPECT_NEAR(weight, total, 1e-3 * weight);
    // Goes over the figure's segments and not the entries, so segments named in no entry are held
    // to the same limits; these masses are in grams, the entries in kilograms.
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
        EXPECT_GE(segment->getMass(), 0.0f) << segment->getName();
        EXPECT_LE(segment->getMass(), weight * 1000) << segment->getName();
    }
    EXPECT_TRUE(errors().empty());
}

// Pairs of stature in centimetres and weight in kilograms.
INSTANTIATE_TEST_SUITE_P(AnthroMass, NegativeShareTest,
                         ::testing::Values(std::array<float, 2>{163, 63}, std::array<float, 2>{175, 75},
                                           std::array<float, 2>{200, 60}));
