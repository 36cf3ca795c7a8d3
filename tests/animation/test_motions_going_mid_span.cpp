// A motion that goes while its span runs ends as its span would end: for each motion type and each
// way a motion can go, the scene after the motion went mid-span is the scene after the same motion
// ran to its end and then went the same way. Scenes are compared through their digest (joint
// angles and the goals the ticks move aside) with the settings a digest does not show: frozen
// joints, constraints switched on or off, their flags and weights, the humans' flags. Each case
// runs in a child of one fixture process, so that one case leaves nothing to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChainFigure.h"
#include "support/HumanMotionScene.h"
#include "support/PathFigure.h"
#include "support/SceneDigest.h"
#include "tnBoundChannelSet.h"
#include "tnChannelClasses.h"
#include "tnChannelSet.h"
#include "tnChannelSetMotion.h"
#include "tnConstraintFunctions.h"
#include "tnGenericMotions.h"
#include "tnHumanArmMotion.h"
#include "tnHumanBalanceMotion.h"
#include "tnHumanFootMotion.h"
#include "tnHumanHeadMotion.h"
#include "tnHumanPelvisMotion.h"
#include "tnHumanStepMotion.h"
#include "tnHumanTorsoMotion.h"
#include "tnJointMotion.h"
#include "tnMaterialImp.h"
#include "tnMotionGroup.h"
#include "tnPath.h"
#include "tnPathMotion.h"
#include "tnPy.h"
#include "tnTimeline.h"

namespace {

constexpr long SPAN = 10;   // frames of every motion, from frame 0
constexpr int BEFORE = 5;   // ticks before a motion goes mid-span
constexpr int AFTER = 5;    // ticks after it went

// A line of the digest that a tick rewrites whatever the motion does: joint angles and the goals
// the human's and the motions' constraints are moved to.
bool ticking(const std::string& line)
{
    for (const char* word : {" angles ", " ~angles ", " ~displacement ", " displacement ",
                             " ~transform ", " transform "})
        if (line.find(word) != std::string::npos)
            return true;
    // The motion itself goes: what it leaves in the scene is compared, not its own record.
    return line.rfind("motion ", 0) == 0 || line.rfind("motiongroup ", 0) == 0;
}

// Settings the digest does not show, one line each.
void hiddenSettings(std::vector<std::string>& out)
{
    using scenedigest::name;
    for (tnFigure* f : gList::snapshot<tnFigure>(env->getFigures())) {
        for (tnJoint* j : gList::snapshot<tnJoint>(f->getJoints()))
            out.push_back("joint " + name(j) + " frozen " + std::to_string(j->getFrozen()));
        if (tnHuman* h = f->getHuman())
            out.push_back("human " + name(f) + " flags " + std::to_string(h->getHumanFlags()) +
                          " root " + std::to_string(h->getRootControlType()));
    }
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        out.push_back("constraint " + name(c) + " flags " + std::to_string(c->getFlags()) +
                      " moved " + std::to_string(c->getBeingMoved()) + " weight " +
                      scenedigest::num(c->getWeight()));
    // What the script classes of a script motion were last told.
    const char* told = tnPy::evalToString(
        "__import__('sys').modules['clips'].log[-1][0] if 'clips' in __import__('sys').modules "
        "else '-'");
    out.push_back(std::string("script told ") + (told ? told : "-"));
}

std::vector<std::string> sceneState()
{
    std::vector<std::string> lines = scenedigest::lines();
    hiddenSettings(lines);
    lines.erase(std::remove_if(lines.begin(), lines.end(), ticking), lines.end());
    return lines;
}

constexpr char SEPARATOR[] = "----\n";

// The motion system's tick without the solver: the frame advances, the active motions apply,
// the end and start actions of the new frame run.
void tick(int n)
{
    for (int i = 0; i < n; ++i) {
        ++tn.currentTime;
        if (tn.timeline) {
            tn.timeline->applyActiveMotions();
            tn.timeline->updateMotions();
        }
    }
}

struct Way {
    const char* name;
    // Takes the motion (of that figure) away.
    std::function<void(tnMotion*, tnFigure*)> go;
    bool takesFigure = false;
};

const Way ways[] = {
    {"destroy", [](tnMotion* m, tnFigure*) { tnMotion::destroy(m); }},
    {"DeleteMotions", [](tnMotion*, tnFigure*) { DeleteMotions(); }},
    {"its group deleted", [](tnMotion* m, tnFigure*) { DeleteMotionGroup(m->getMotionGroup()); }},
    {"its timeline deleted", [](tnMotion*, tnFigure*) { delete tn.timeline; }},
    {"removed from its timeline", [](tnMotion* m, tnFigure*) { m->getTimeline()->remove(m); }},
    {"its figure deleted", [](tnMotion*, tnFigure* f) { tnFigureImp::destroy(f); }, true},
};

// The lines one text has and the other lacks, for the message.
std::string difference(const std::string& expected, const std::string& actual)
{
    auto split = [](const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> a = split(expected), b = split(actual);
    std::string out;
    for (const std::string& line : a)
        if (std::find(b.begin(), b.end(), line) == b.end())
            out += "  ran to its end: " + line + "\n";
    for (const std::string& line : b)
        if (std::find(a.begin(), a.end(), line) == a.end())
            out += "  went mid-span:  " + line + "\n";
    return out;
}

class GoingMidSpanTest : public HumanMotionTest {
protected:
    void SetUp() override
    {
        HumanMotionTest::SetUp();
        read(walkFigure({"trans(0, 0, 0)", "trans(10, 0, 0)", "trans(10, 0, 10)",
                         "trans(0, 0, 10)"},
                        "path = (\"spline\", 31, (site)point, (site)pnt0, 0.00, 1, (site)pnt1, "
                        "0.20, 0, (site)pnt2, 0.70, 1, (site)pnt3, 1.00, 0);"));
        ASSERT_TRUE(errors().empty()) << errors()[0];
        walk = env->findFigure("walk");
        ASSERT_NE(nullptr, walk);
        box = std::make_unique<Chain>("box", 2);
        paint = tnMaterialImp::create("paint", nullptr);
        paint->setColor(gVector(0.2f, 0.4f, 0.6f));
        // A take of the box's joint j1.
        auto* set = new tnChannelSet("take");
        set->setSize(SPAN);
        set->setFPS(30);
        auto* channel = new tnJointChannel(nullptr, 0, SPAN, "j1");
        for (long k = 0; k <= SPAN; ++k) {
            tnJointChannel::Data value{{0.05f * static_cast<float>(k)}};
            channel->put(k, &value);
        }
        channel->setPrototype("arm");
        channel->setObjectName("j1");
        set->addChannel(channel);
        take = tnBoundChannelSet::create("play", set);
        take->bindToPrototype("arm", box->figure);
        // Another control than the human's, so that the span shows.
        otherPelvisControl = human->getPelvisControlType() == tnHuman::PELVIS_RELEASE
                                 ? tnHuman::PELVIS_HOLD_ORIENTATION
                                 : tnHuman::PELVIS_RELEASE;
        const std::string scripts = std::string(TARN_TEST_DATA) + "/scriptmotion";
        const std::string path = "import sys\nsys.path.insert(0, r'" + scripts + "')";
        ASSERT_EQ(1, tnPy::evalSimple(path.c_str()));
    }

    struct Kind {
        const char* name;
        std::function<tnMotion*(GoingMidSpanTest&)> make;  // with its data, not yet timed
        std::function<tnFigure*(GoingMidSpanTest&)> figure;  // the one "its figure deleted" takes
        // Beginnings of the digest lines that hold what the motion drives from tick to tick.
        std::vector<std::string> driven = {};
    };

    static tnFigure* humanFigure(GoingMidSpanTest& t) { return t.figure; }
    static tnFigure* boxFigure(GoingMidSpanTest& t) { return t.box->figure; }
    static tnFigure* walkFigureOf(GoingMidSpanTest& t) { return t.walk; }

    // A human motion of the class given its parameters.
    template <class M, class... Args>
    static Kind humanKind(const char* name, int code, Args... args)
    {
        return {name,
                [=](GoingMidSpanTest& t) -> tnMotion* {
                    auto* m = t.made<M>(code, t.figure);
                    m->setParams(args...);
                    return m;
                },
                humanFigure};
    }

    static Kind withDriven(Kind kind, std::vector<std::string> driven)
    {
        kind.driven = std::move(driven);
        return kind;
    }

    template <class M>
    M* made(int code, tnFigure* f)
    {
        auto* m = dynamic_cast<M*>(tnMotion::create(code, "going", f));
        EXPECT_NE(nullptr, m);
        return m;
    }

    // Somewhere in front of the human.
    static gMatrix goal()
    {
        gMatrix g;
        g.m[3][0] = 20.0f;
        g.m[3][1] = 90.0f;
        g.m[3][2] = 30.0f;
        return g;
    }

    tnMotion* readPathMotion(const std::string& type, const std::string& data)
    {
        read("motion going {\n    figure = (figure)walk;\n    type = \"" + type +
             "\";\n    data = (" + data + ");\n}\n");
        return defaultms->findMotion("going");
    }

    static std::vector<Kind> kinds();

    // The motion of the kind, on the timeline in a group of its own, from frame 0.
    tnMotion* start(const Kind& kind)
    {
        tnMotion* m = kind.make(*this);
        if (!m)
            return nullptr;
        m->setStartTime(0);
        m->setDuration(SPAN);
        m->activate(1);
        m->setGroup(new tnMotionGroup("alone"));
        m->updatetime();
        if (!tn.timeline)
            tn.timeline = new tnTimeline;
        if (m->getTimeline() != tn.timeline)
            tn.timeline->add(m);
        // As execute leaves it, without the recording channels the table does not use.
        tn.currentTime = -1;
        return m;
    }

    // The scene after the motion ran BEFORE ticks and went the way (midSpan), or ran to its end
    // and went the way; AFTER ticks follow.
    std::string run(const Kind& kind, const Way& way, bool midSpan)
    {
        tnMotion* m = start(kind);
        if (!m)
            return "no motion";
        tick(midSpan ? BEFORE : SPAN + 1);
        way.go(m, kind.figure(*this));
        tick(AFTER);
        if (tn.timeline)
            tn.timeline->stopTime();
        return state(kind);
    }

    static std::string state(const Kind& kind)
    {
        std::string text;
        for (const std::string& line : sceneState()) {
            bool driven = false;
            for (const std::string& start : kind.driven)
                driven = driven || line.rfind(start, 0) == 0;
            if (!driven)
                text += line + "\n";
        }
        return text;
    }

    // In one child: the scene after the motion ran to its end; after it went mid-span each way
    // but with its figure, one after another, the constraints each run made deleted after it;
    // and after the motion ran to its end and its figure went. A way that leaves a change fails
    // its own row and may fail those after it.
    std::vector<std::string> inOneChild(const Kind& kind)
    {
        const std::string text = scenedigest::inChild([&] {
            std::vector<tnHandle<tnConstraint>> before;
            for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
                before.emplace_back(c);
            auto made = [&](tnConstraint* c) {
                return std::none_of(before.begin(), before.end(),
                                    [c](const tnHandle<tnConstraint>& h) { return h.holds(c); });
            };
            auto clean = [&] {
                for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
                    if (made(c))
                        tnConstraint::destroy(c);
            };
            std::string out = run(kind, ways[0], false) + SEPARATOR;
            clean();
            for (const Way& way : ways) {
                if (way.takesFigure)
                    continue;
                out += run(kind, way, true) + SEPARATOR;
                clean();
            }
            return out + run(kind, figureWay(), false) + SEPARATOR;
        });
        std::vector<std::string> states;
        for (size_t from = 0, at; (at = text.find(SEPARATOR, from)) != std::string::npos;
             from = at + std::strlen(SEPARATOR))
            states.push_back(text.substr(from, at - from));
        return states;
    }

    static const Way& figureWay()
    {
        return *std::find_if(std::begin(ways), std::end(ways),
                             [](const Way& w) { return w.takesFigure; });
    }

    // Every way a motion of the kind can go mid-span leaves the scene as its end does.
    void expectEachWayEndsAsTheSpan(const char* name)
    {
        const std::vector<Kind> all = kinds();
        const auto kind = std::find_if(all.begin(), all.end(),
                                       [&](const Kind& k) { return std::string(k.name) == name; });
        ASSERT_NE(all.end(), kind) << name;
        const std::vector<std::string> states = inOneChild(*kind);
        ASSERT_EQ(std::size(ways) + 1, states.size()) << name;
        ASSERT_EQ(std::string::npos, states[0].find("no motion")) << name;
        size_t row = 1;
        for (const Way& way : ways) {
            std::string expected = states[0], actual;
            if (way.takesFigure) {
                expected = states.back();
                actual = scenedigest::inChild([&] { return run(*kind, way, true); });
            } else {
                actual = states[row++];
            }
            EXPECT_TRUE(expected == actual)
                << name << ", " << way.name << ":\n" << difference(expected, actual);
        }
    }

    tnFigure* walk = nullptr;
    std::unique_ptr<Chain> box;
    tnMaterialImp* paint = nullptr;
    int otherPelvisControl = 0;
    tnBoundChannelSet* take = nullptr;
};

std::vector<GoingMidSpanTest::Kind> GoingMidSpanTest::kinds()
{
    using T = GoingMidSpanTest;
    return {
        {"support",
         [](T& t) {
             auto* m = t.made<tnTimedAttach>(17, t.box->figure);
             m->setParams(t.walk->findSite("walk.paths.pnt1"));
             return m;
         },
         boxFigure},
        {"constraint",
         [](T& t) {
             tnConstraint* hold = CreateHoldConstraint(t.box->out[1], "reach");
             auto* m = t.made<tnTimedConstraint>(21, t.box->figure);
             m->parse(("((constraint)" + std::string(hold->getName()) + ");").c_str());
             return m;
         },
         boxFigure},
        // The values driven go from where they are to there: the ticks between change nothing.
        {"figure",
         [](T& t) {
             gMatrix at;
             t.box->figure->getLocation(at);
             auto* m = t.made<tnFigureMotion>(22, t.box->figure);
             m->setParams(at);
             return m;
         },
         boxFigure},
        {"scale",
         [](T& t) {
             gVector s;
             t.box->figure->getScale(&s);
             auto* m = t.made<tnScaleMotion>(31, t.box->figure);
             m->setParams(s);
             return m;
         },
         boxFigure},
        {"segment scale",
         [](T& t) {
             gVector s;
             t.box->segments[1]->getAbsoluteScale(s);
             auto* m = t.made<tnScaleSegMotion>(32, t.box->figure);
             m->setSegment(t.box->segments[1]);
             m->setParams(s);
             return m;
         },
         boxFigure},
        {"colour",
         [](T& t) {
             gVector c;
             t.paint->getColor(c);
             auto* m = new tnColorMotion("going", t.paint);
             m->setParams(c);
             return m;
         },
         boxFigure},
        {"joint",
         [](T& t) {
             auto* m = dynamic_cast<tnJointMotion*>(CreateJointMotion("going", t.box->figure));
             float now[tnJointMotion::ROW] = {};
             t.box->joints[0]->getAngles(now, 0);
             m->addJoint(t.box->joints[0]);
             m->setNthAngle(0, now);
             m->setParams();
             return m;
         },
         boxFigure},
        // The fixture's take, played backwards.
        {"channel set",
         [](T& t) {
             auto* m = tnChannelSetMotion::create("going", t.take);
             m->setParams(tnChannelSetMotion::REVERSE);
             return m;
         },
         boxFigure},
        {"path reverse",
         [](T& t) { return t.readPathMotion("path", "(segment)walk.paths, \"reverse\""); },
         walkFigureOf, {"site walk.paths.point at "}},
        {"figure path reverse",
         [](T& t) {
             return t.readPathMotion("figure path",
                                     "(segment)walk.paths, \"reverse\", (figure)box");
         },
         boxFigure, {"site walk.paths.point at ", "figure box at "}},
        // Told its steps through the script class's PreAction, Update and PostAction.
        {"script",
         [](T& t) {
             t.read("motion going {\n    type = \"script\";\n    class = \"clips.Clip\";\n"
                    "    tarnscript = 1;\n    data = (\"1, 2\");\n}\n");
             return defaultms->findMotion("going");
         },
         boxFigure},
        humanKind<tnHumanArmMotion>("arm without wrist", 35, 0, tnHuman::ARM_SHOULDER,
                                    tnHuman::WITHOUT_WRIST, nullptr, goal()),
        humanKind<tnHumanArmControlMotion>("arm control", 36, 0, tnHuman::ARM_HIPS,
                                           tnHuman::ARM_SHOULDER, nullptr),
        withDriven(humanKind<tnHumanTorsoMotion>("torso", 37, tnHuman::CURL_FROM_NECK,
                                                 gVector(0.2f, 0.0f, 0.0f), 1, 17, 1, 17, 100.0f,
                                                 1),
                   {"human human couple spine "}),
        humanKind<tnHumanTorsoControlMotion>("torso control", 38, tnHuman::TORSO_HOLD_ORIENTATION,
                                             2, 15, 15, 2, 50.0f, 1, 1),
        humanKind<tnHumanPelvisMotion>("pelvis", 39, goal()),
        {"pelvis control",
         [](T& t) {
             auto* m = t.made<tnHumanPelvisControlMotion>(40, t.figure);
             m->setParams(t.otherPelvisControl);
             return m;
         },
         humanFigure},
        humanKind<tnHumanFootMotion>("foot", 41, 0, goal()),
        humanKind<tnHumanHeadMotion>("head", 42, goal()),
        humanKind<tnHumanEyeMotion>("eye", 43, goal()),
        humanKind<tnHumanBalanceMotion>("balance", 44, tnHuman::HOLD_POSITION, 0.5f, 0.5f,
                                        goal()),
        humanKind<tnHumanBalanceControlMotion>("balance control", 45, tnHuman::HOLD_POSITION,
                                               0.3f, 0.7f),
        humanKind<tnHumanFootControlMotion>("foot control", 46, 0, tnHuman::FOOT_HOLD_REL_WORLD,
                                            nullptr),
        {"head control",
         [](T& t) {
             auto* m = t.made<tnHumanHeadControlMotion>(47, t.figure);
             m->setParams(tnHuman::HEAD_FIXATE, t.box->out[1], nullptr, 0);
             return m;
         },
         humanFigure},
        humanKind<tnHumanKneeControlMotion>("knee control", 48, 0, tnHuman::KNEE_KEEP_VERTICAL),
        humanKind<tnHumanHeelMotion>("heel", 49, 0, 5.0f, 1.0f),
        humanKind<tnHumanStepMotion>("step", 50, 0, goal(), 5.0f, 1.0f, 1.0f),
    };
}

}  // namespace

// Each test takes a family, so that the table's cases run side by side.
TEST_F(GoingMidSpanTest, MotionsOfSceneObjectsEndWhenTheyGoMidSpan)
{
    for (const char* kind : {"support", "constraint", "figure", "scale", "segment scale", "colour",
                             "joint", "channel set"})
        expectEachWayEndsAsTheSpan(kind);
}

TEST_F(GoingMidSpanTest, PathAndScriptMotionsEndWhenTheyGoMidSpan)
{
    for (const char* kind : {"path reverse", "figure path reverse", "script"})
        expectEachWayEndsAsTheSpan(kind);
}

TEST_F(GoingMidSpanTest, ArmTrunkAndHeadMotionsEndWhenTheyGoMidSpan)
{
    for (const char* kind : {"arm without wrist", "arm control", "torso", "torso control", "pelvis",
                             "pelvis control", "head", "eye", "head control"})
        expectEachWayEndsAsTheSpan(kind);
}

TEST_F(GoingMidSpanTest, LegAndBalanceMotionsEndWhenTheyGoMidSpan)
{
    for (const char* kind : {"foot", "foot control", "knee control", "heel", "step", "balance",
                             "balance control"})
        expectEachWayEndsAsTheSpan(kind);
}

