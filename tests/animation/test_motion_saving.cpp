// A scene's motions saved with it: the global motion list holds every motion, so the motion
// writer finds them, and a scene read back has the same motions and writes the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gList.h"
#include "support/ChannelScene.h"
#include "support/ScratchDir.h"
#include "tnBoundChannelSet.h"
#include "tnChannelSet.h"
#include "tnChannelSetMotion.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnGenericMotions.h"
#include "tnJointMotion.h"
#include "tnMaterialImp.h"
#include "tnPathMotion.h"
#include "tnScene.h"

namespace {

const char* const sceneText = R"(
figure arm {
    segment upper { }
    segment lower { }
    site upper.base { }
    site upper.elbow { location = trans(10, 0, 0); }
    site lower.elbow { }
    site lower.hand { location = trans(8, 0, 0); }
    joint elbow { connect upper.elbow to lower.elbow; type = R(z); }
    root = arm.upper.base;
}
figure cart {
    segment body { }
    site body.base { }
    site body.top { location = trans(0, 4, 0); }
    root = cart.body.base;
}
)";

class MotionSaving : public ChannelTest {
protected:
    ScratchDir dir;

    std::string path() const { return dir.path() + "/scene.env"; }

    // The environment, then the motions appended to the same file.
    std::string written()
    {
        EXPECT_EQ(1, env->save(path().c_str(), 0));
        EXPECT_EQ(1, env->saveMotions(path().c_str(), "a", 1, 0));
        std::ifstream file(path());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static void schedule(tnMotion* m, long start, long duration)
    {
        ASSERT_NE(nullptr, m);
        m->setStartTime(start);
        m->setDuration(duration);
        m->init();
        if (!m->getTimeline())
            tn.timeline->add(m);
    }

    // "name type start duration" of every motion but group motions, in list order.
    static std::vector<std::string> motions()
    {
        std::vector<std::string> out;
        for (tnMotion* m : tnMotion::all())
            if (m->getMotionType() != 1)
                out.push_back(std::string(m->getName()) + " " + std::to_string(m->getMotionType()) +
                              " " + std::to_string(m->getStartTime()) + " " +
                              std::to_string(m->getDuration()));
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(MotionSaving, EveryMotionIsInTheGlobalList)
{
    auto* m = new tnMotion("one", 22);
    ASSERT_NE(nullptr, tn.motions);
    EXPECT_EQ(m, gList::snapshot<tnMotion>(tn.motions).back());
    const size_t before = gList::snapshot<tnMotion>(tn.motions).size();
    delete m;
    std::vector<tnMotion*> after = gList::snapshot<tnMotion>(tn.motions);
    EXPECT_EQ(before - 1, after.size());
    EXPECT_EQ(after.end(), std::find(after.begin(), after.end(), m));
    EXPECT_EQ(after, tnMotion::all());
}

TEST_F(MotionSaving, ASceneWithMotionsReadsBackWithThem)
{
    read(sceneText);
    tnFigure* arm = env->findFigure("arm");
    tnFigure* cart = env->findFigure("cart");
    ASSERT_NE(nullptr, arm);
    ASSERT_NE(nullptr, cart);
    gMatrix to;
    to.m[3][0] = 25.0f;
    auto* slide = static_cast<tnFigureMotion*>(tnMotion::create(22, "slide", cart));
    ASSERT_NE(nullptr, slide);
    slide->setParams(to);
    schedule(slide, 3, 30);
    tnMotion* bend = CreateJointMotion("bend", arm);
    static_cast<tnJointMotion*>(bend)->addFigureJoints(static_cast<tnFigureImp*>(arm), 1);
    schedule(bend, 0, 45);
    auto* grow = new tnScaleSegMotion("grow", env->findSegment("arm.lower"));
    grow->setParams(gVector(2, 1, 1));
    schedule(grow, 10, 15);
    auto* rest = static_cast<tnTimedAttach*>(tnMotion::create(17, "rest", cart));
    ASSERT_NE(nullptr, rest);
    rest->setParams(env->findSite("cart.body.top"));
    schedule(rest, 60, 30);
    auto* lift = static_cast<tnFigureMotion*>(tnMotion::create(22, "lift", arm));
    lift->setParams(to);
    lift->setGroup(new tnMotionGroup("moves"));
    schedule(lift, 30, 60);
    ASSERT_TRUE(errors().empty());

    const std::vector<std::string> before = motions();
    ASSERT_EQ(5u, before.size());
    const std::string first = written();
    for (const char* name : {"motion slide {", "motion bend {", "motion grow {", "motion rest {",
                             "motiongroup moves {"})
        EXPECT_NE(std::string::npos, first.find(name)) << name;

    env->clear();
    tnMotion::destroyAll();
    DeleteMotionGroups();
    ASSERT_TRUE(motions().empty());
    ASSERT_EQ(1, env->load(path().c_str()));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(before, motions());
    EXPECT_EQ(first, written());
}

// Motions of what the same file defines read back: a colour motion of a material that a figure
// uses and of one that only the motion names (renamed to a name the file writes legalised), a take
// of joint channels alone played by a channel-set motion made through the API, and one of a bound
// set that binds no figure.
TEST_F(MotionSaving, MotionsOfWhatTheFileDefinesReadBack)
{
    read(std::string("attribute red { color = (1, 0, 0); }\n"
                     "attribute blue { color = (0, 0, 1); }\n") +
         sceneText +
         "segment arm.upper { attribute = red; }\n"
         "channelset take { size = 2; fps = 30;\n"
         "    sharedchannel realtime { type = \"realtime\"; frame[0] = 0; frame[2] = 0.0667; }\n"
         "    sharedchannel elbow { type = \"joint\"; protofiletype = \"arm\"; object = \"elbow\";\n"
         "        frame[0] = (0.1); frame[2] = (0.5); } }\n");
    ASSERT_TRUE(errors().empty()) << errors().front();
    tnMaterial* red = tnMaterialImp::find("red", nullptr);
    tnMaterial* blue = tnMaterialImp::find("blue", nullptr);
    tnChannelSet* take = tnChannelSet::find("take");
    ASSERT_TRUE(red && blue && take);
    blue->setName("light blue");
    schedule(new tnColorMotion("fade", red), 0, 20);
    schedule(new tnColorMotion("tint", blue), 5, 20);
    tnBoundChannelSet* played = tnBoundChannelSet::create("played", take);
    ASSERT_EQ(tnBoundChannelSet::BIND_OK, played->bindToPrototype("arm", env->findFigure("arm")));
    schedule(tnChannelSetMotion::create("replay", played), 0, 2);
    schedule(tnChannelSetMotion::create("idle", tnBoundChannelSet::create("unbound", take)), 0, 2);

    const std::vector<std::string> before = motions();
    ASSERT_EQ(4u, before.size());
    const std::string first = written();
    env->clear();
    tnMotion::destroyAll();
    tnMaterialImp::destroy(env, nullptr);
    ASSERT_EQ(1, env->load(path().c_str())) << first;
    EXPECT_TRUE(errors().empty()) << errors().front() << first;
    EXPECT_EQ(before, motions());
    EXPECT_EQ(first, written());
    tnBoundChannelSet* back = tnBoundChannelSet::find("played");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(2, back->numBindings());  // the realtime channel and the elbow
}

// Motion text beyond any fixed room: a group of 260 joint motions over 128 joints each (about a
// megabyte), saved by the scene and as the group's template file, and a figure motion whose
// figure's name is the longest a name may be. Every block is written whole.
TEST_F(MotionSaving, MotionTextBeyondAMegabyteIsWrittenWhole)
{
    auto countOf = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    };
    auto fileText = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    Chain chain("long", 129);
    auto* group = new tnMotionGroup("many");
    for (int i = 0; i < 260; ++i) {
        auto* m = static_cast<tnJointMotion*>(CreateJointMotion(("m" + std::to_string(i)).c_str(),
                                                                chain.figure));
        ASSERT_EQ(1, m->addFigureJoints(chain.figure, 1));
        ASSERT_EQ(128, m->getNumberOfJoints());
        m->setGroup(group);
        schedule(m, i, 10);
    }
    const std::string name(tnObject::NAME_MAX_LENGTH, 'n');
    Chain tall(name.c_str(), 1);
    ASSERT_EQ(name, tall.figure->getName());
    schedule(tnMotion::create(22, "slide", tall.figure), 0, 10);
    ASSERT_TRUE(errors().empty()) << errors().front();

    const std::string scene = dir.path() + "/motions.env";
    ASSERT_EQ(1, env->saveMotions(scene.c_str(), "w", 0, 0));
    const std::string saved = fileText(scene);
    EXPECT_GT(saved.size(), name.size() + (size_t(1) << 20));
    EXPECT_EQ(261u, countOf(saved, "motion "));  // the group's members and the slide
    EXPECT_EQ(260u * 128u, countOf(saved, "(joint)long.j"));
    EXPECT_NE(std::string::npos, saved.find("    figure = (figure)" + name + ";\n"));
    EXPECT_EQ("\n}\n\n", saved.substr(saved.size() - 4));

    const std::string file = dir.path() + "/many.mot";
    ASSERT_EQ(1, group->save(file.c_str()));
    const std::string templated = fileText(file);
    EXPECT_GT(templated.size(), size_t(1) << 20);
    EXPECT_EQ(260u, countOf(templated, "figure = fig;\n"));
    EXPECT_EQ(260u * 128u, countOf(templated, "(joint)long.j"));
    EXPECT_EQ("\n}\n", templated.substr(templated.size() - 3));
}

namespace {

// The names a scene's parts get: every one short, or every one 300 characters long.
struct TripNames {
    std::string figure, cart, material, take, bound, group;
};

TripNames tripNames(size_t length)
{
    if (length == 0)
        return {"arm", "cart", "red", "take", "played", "walk"};
    auto name = [length](char first) { return std::string(1, first) + std::string(length - 1, 'x'); };
    return {name('a'), name('c'), name('r'), name('t'), name('p'), name('w')};
}

std::string tripScene(const TripNames& n)
{
    return "attribute " + n.material + " { color = (1, 0, 0); }\n" +
           "figure " + n.figure + " {\n"
           "    segment upper { }\n    segment lower { }\n    segment paths { }\n"
           "    site upper.base { }\n    site upper.elbow { location = trans(10, 0, 0); }\n"
           "    site lower.elbow { }\n    site lower.hand { location = trans(8, 0, 0); }\n"
           "    site paths.point { }\n    site paths.pnt0 { }\n"
           "    site paths.pnt1 { location = trans(10, 0, 0); }\n"
           "    joint elbow { connect upper.elbow to lower.elbow; type = R(z); }\n"
           "    root = " + n.figure + ".upper.base;\n"
           "    segment paths { path = (\"spline\", 31, (site)point, (site)pnt0, 0.00, 1, "
           "(site)pnt1, 1.00, 0); }\n}\n"
           "figure " + n.cart + " {\n    segment body { }\n    site body.base { }\n"
           "    site body.top { location = trans(0, 4, 0); }\n"
           "    root = " + n.cart + ".body.base;\n}\n"
           "channelset " + n.take + " { size = 2; fps = 30;\n"
           "    sharedchannel realtime { type = \"realtime\"; frame[0] = 0; frame[2] = 0.0667; }\n"
           "    sharedchannel elbow { type = \"joint\"; protofiletype = \"arm\"; object = \"elbow\";\n"
           "        frame[0] = (0.1); frame[2] = (0.5); } }\n";
}

// What a motion is: its frame, the objects it drives and its data text.
std::string picture(tnMotion* m)
{
    std::ostringstream out;
    out << m->getMotionType() << " " << m->getName() << " in "
        << (m->getMotionGroup() ? m->getMotionGroup()->getName() : "") << " of "
        << (m->getFigure() ? m->getFigure()->getName() : "") << " " << m->getStartTime() << "+"
        << m->getDuration() << " v" << m->getVelocityControl() << " w" << m->getWeightFunction()
        << " " << m->serialize();
    return out.str();
}

// Every motion but the groups' own, by picture.
std::vector<std::string> pictures()
{
    std::vector<std::string> out;
    for (tnMotion* m : tnMotion::all())
        if (m->getMotionType() != 1)
            out.push_back(picture(m));
    std::sort(out.begin(), out.end());
    return out;
}

void clearAll()
{
    env->clear();
    tnMotion::destroyAll();
    DeleteMotionGroups();
    tnMaterialImp::destroy(env, nullptr);
}

struct TripParts {
    tnFigure* figure;
    tnFigure* cart;
    tnMaterial* material;
    tnBoundChannelSet* bound;
    std::string groupFile;
    const TripNames& names;
};

struct TripRow {
    const char* kind;
    std::function<tnMotion*(TripParts&)> make;
};

tnMotion* madeOfType(int code, tnFigure* figure) { return tnMotion::create(code, "m", figure); }

// A timed constraint over a new hold constraint on the figure's hand.
tnMotion* holdMotion(TripParts& p, const char* constraint)
{
    tnSite* hand = p.figure->findSite((p.names.figure + ".lower.hand").c_str());
    tnConstraint* hold = CreateHoldConstraint(hand, constraint);
    tnMotion* m = madeOfType(21, p.figure);
    m->parse(("((constraint)" + std::string(hold->getName()) + ");").c_str());
    return m;
}

const std::vector<TripRow>& tripRows()
{
    static const std::vector<TripRow> table = {
        {"figure",
         [](TripParts& p) {
             auto* m = static_cast<tnFigureMotion*>(madeOfType(22, p.cart));
             gMatrix to;
             to.m[3][0] = 25.0f;
             m->setParams(to);
             return static_cast<tnMotion*>(m);
         }},
        {"scale",
         [](TripParts& p) {
             auto* m = static_cast<tnScaleMotion*>(madeOfType(31, p.cart));
             gVector end(2, 1, 1);
             m->setParams(end);
             return static_cast<tnMotion*>(m);
         }},
        {"scaleseg",
         [](TripParts& p) {
             auto* m = new tnScaleSegMotion("m", p.figure->findSegment("lower"));
             m->setParams(gVector(3, 1, 1));
             return static_cast<tnMotion*>(m);
         }},
        {"color",
         [](TripParts& p) {
             auto* m = new tnColorMotion("m", p.material);
             gVector end(0, 1, 0);
             m->setParams(end);
             return static_cast<tnMotion*>(m);
         }},
        // Its material keeps the name given; the motion names it as the scene's block does.
        {"color of a material named with a dot",
         [](TripParts&) {
             auto* m = new tnColorMotion("m", tnMaterial::create("x.y"));
             gVector end(0, 0, 1);
             m->setParams(end);
             return static_cast<tnMotion*>(m);
         }},
        {"support",
         [](TripParts& p) {
             auto* m = static_cast<tnTimedAttach*>(madeOfType(17, p.cart));
             m->setParams(p.cart->findSite((p.names.cart + ".body.top").c_str()));
             return static_cast<tnMotion*>(m);
         }},
        {"constraint", [](TripParts& p) { return holdMotion(p, "reach"); }},
        // Not the class's own weight function.
        {"constraint weighing none",
         [](TripParts& p) {
             tnMotion* m = holdMotion(p, "hold");
             m->setWeightFunction(tnMotion::WF_NONE);
             return m;
         }},
        {"joint",
         [](TripParts& p) {
             auto* m = static_cast<tnJointMotion*>(madeOfType(19, p.figure));
             m->addFigureJoints(p.figure, 1);
             return static_cast<tnMotion*>(m);
         }},
        {"path",
         [](TripParts& p) {
             auto* m = new tnPathMotion("m", p.figure->findSegment("paths"));
             m->setFigure(p.figure);
             m->setParams(tnPathMotion::REVERSE);
             return static_cast<tnMotion*>(m);
         }},
        {"figure path",
         [](TripParts& p) {
             auto* m = new tnFigurePathMotion("m", p.figure->findSegment("paths"), p.cart);
             m->setFigure(p.figure);
             m->init();
             return static_cast<tnMotion*>(m);
         }},
        {"channelset",
         [](TripParts& p) { return static_cast<tnMotion*>(tnChannelSetMotion::create("m", p.bound)); }},
        {"motiongroup",
         [](TripParts& p) {
             auto* group = new tnMotionGroup(p.names.group.c_str());
             auto* m = static_cast<tnFigureMotion*>(madeOfType(22, p.figure));
             gMatrix to;
             m->setParams(to);
             m->setGroup(group);
             return static_cast<tnMotion*>(m);
         }},
    };
    return table;
}

}  // namespace

// Every kind of motion that can be written, made through the API over parts with short names and
// with names of 300 characters, among them a hold constraint and a group saved to its own file:
// each returns with the same frame and data text, and the file is written again the same.
TEST_F(MotionSaving, EveryKindReadsBackWithShortAndLongNames)
{
    for (size_t length : {size_t(0), size_t(300)}) {
        SCOPED_TRACE("names of " + std::to_string(length) + " characters");
        const TripNames names = tripNames(length);
        read(tripScene(names));
        ASSERT_TRUE(errors().empty()) << errors().front();
        tnBoundChannelSet* bound = tnBoundChannelSet::create(
            names.bound.c_str(), tnChannelSet::find(names.take.c_str()));
        TripParts parts{env->findFigure(names.figure.c_str()),
                        env->findFigure(names.cart.c_str()),
                        tnMaterialImp::find(names.material.c_str(), nullptr),
                        bound,
                        dir.path() + "/group.mot",
                        names};
        ASSERT_TRUE(parts.figure && parts.cart && parts.material);
        ASSERT_EQ(tnBoundChannelSet::BIND_OK, bound->bindToPrototype("arm", parts.figure));

        std::map<std::string, std::string> made;
        long start = 0;
        for (const TripRow& row : tripRows()) {
            tnMotion* m = row.make(parts);
            schedule(m, start, 30);
            made[row.kind] = picture(m);
            start += 5;
        }
        tnMotionGroup* group = FindMotionGroup(motiongroups, names.group.c_str());
        ASSERT_NE(nullptr, group);
        ASSERT_EQ(1, group->save(parts.groupFile.c_str()));
        ASSERT_TRUE(errors().empty()) << errors().front();

        const std::vector<std::string> before = pictures();
        const std::string first = written();
        clearAll();
        ASSERT_TRUE(pictures().empty());
        ASSERT_EQ(1, env->load(path().c_str())) << (errors().empty() ? "" : errors().front());
        EXPECT_TRUE(errors().empty()) << errors().front();
        const std::vector<std::string> after = pictures();
        for (const auto& [kind, seen] : made)
            EXPECT_NE(after.end(), std::find(after.begin(), after.end(), seen))
                << kind << ": " << seen;
        EXPECT_EQ(before, after);
        EXPECT_EQ(first, written());
        clearAll();
        messages.clear();
    }
}

namespace {

// A figure motion of the figure in the group, scheduled.
tnMotion* groupMember(const char* name, tnFigure* figure, tnMotionGroup* group, long start)
{
    auto* m = static_cast<tnFigureMotion*>(tnMotion::create(22, name, figure));
    gMatrix to;
    to.m[3][0] = 25.0f;
    m->setParams(to);
    m->setGroup(group);
    m->setStartTime(start);
    m->setDuration(30);
    m->init();
    tn.timeline->add(m);
    return m;
}

// A scene's groups saved to their own files.
class GroupSaving : public MotionSaving {
protected:
    // Written, read into a scene emptied of everything (materials too) and written again: the same
    // motions and text; the text written.
    std::string expectReadsBack(const char* what)
    {
        SCOPED_TRACE(what);
        const std::vector<std::string> before = pictures();
        const std::string first = written();
        clearAll();
        EXPECT_EQ(1, env->load(path().c_str())) << first;
        EXPECT_TRUE(errors().empty()) << errors().front() << first;
        EXPECT_EQ(before, pictures());
        EXPECT_EQ(first, written());
        return first;
    }
};

}  // namespace

// A group saved to its own file is written as a reference to it over the one figure its motions
// drive. A group of two figures' motions is not saved (its template binds one figure) and is
// written whole; a figure renamed after the save is named as it is called when the scene is
// written; once the figure went the members left are written whole. Each reads back as it was.
TEST_F(GroupSaving, AGroupSavedToItsFileReadsBackOverItsOwnFigure)
{
    read(sceneText);
    auto* walk = new tnMotionGroup("walk");
    groupMember("lift", env->findFigure("arm"), walk, 0);
    tnMotion* slide = groupMember("slide", env->findFigure("cart"), walk, 10);
    const std::string file = dir.path() + "/group.mot";
    EXPECT_EQ(0, walk->save(file.c_str()));
    EXPECT_EQ(1u, errors().size());
    EXPECT_EQ(nullptr, walk->getFile());
    EXPECT_FALSE(std::filesystem::exists(file));
    messages.clear();
    delete slide;
    EXPECT_EQ(std::string::npos, expectReadsBack("two figures").find("motiongroup ["));

    walk = FindMotionGroup(motiongroups, "walk");
    ASSERT_NE(nullptr, walk);
    tnFigure* cart = env->findFigure("cart");
    ASSERT_NE(nullptr, cart);
    // Not the group's own figure: it stays as it is called.
    cart->setName("wagon");
    groupMember("reach", env->findFigure("arm"), walk, 20);
    ASSERT_EQ(1, walk->save(file.c_str()));
    env->findFigure("arm")->setName("limb");
    const std::string renamed = expectReadsBack("renamed");
    // Named relative to the scene's file, beside it.
    EXPECT_NE(std::string::npos, renamed.find("motiongroup [\"group.mot\"] ((figure)limb, 0sec, "));
    walk = FindMotionGroup(motiongroups, "walk");
    ASSERT_NE(nullptr, walk);
    ASSERT_EQ(3, walk->size());
    EXPECT_EQ(env->findFigure("limb"), walk->findMotion("reach")->getFigure());
    env->findFigure("limb")->setName("arm");
    EXPECT_NE(std::string::npos, expectReadsBack("read, renamed back").find("((figure)arm, "));

    tnFigure::destroy(env->findFigure("arm"));
    walk = FindMotionGroup(motiongroups, "walk");
    ASSERT_NE(nullptr, walk);
    EXPECT_EQ(1, walk->size());
    EXPECT_NE(std::string::npos, expectReadsBack("figure gone").find("motiongroup walk {"));
    EXPECT_NE(nullptr, FindMotionGroup(motiongroups, "walk"));
}

// A group's file is named between quotes in the reference: a name the reference cannot give back
// is refused where the group is saved; any other reads back.
TEST_F(GroupSaving, AGroupFileNameReadsBackOrIsRefused)
{
    read(sceneText);
    const struct {
        const char* name;
        bool saved;
    } cases[] = {
        {"a \"quoted\" name.mot", false},
        {"back\\slash.mot", false},
        {"ends in a backslash\\", false},
        {"blanks, [brackets]; {braces}, 'single' and #hash.mot", true},
        {"plain.mot", true},
    };
    std::filesystem::create_directory(dir.path() + "/sub");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* group = new tnMotionGroup(("g" + std::to_string(n)).c_str());
        groupMember("lift", env->findFigure("arm"), group, 5 * n++);
        const std::string file = dir.path() + "/sub/" + c.name;
        EXPECT_EQ(c.saved ? 1 : 0, group->save(file.c_str()));
        EXPECT_EQ(c.saved ? 0u : 1u, errors().size());
        EXPECT_EQ(c.saved, std::filesystem::exists(file));
        EXPECT_EQ(c.saved, group->getFile() != nullptr);
        messages.clear();
    }
    // A save that fails leaves the group referring to the file it had, as it had.
    tnMotionGroup* plain = FindMotionGroup(motiongroups, "g4");
    const std::string reference = plain->referenceArgumentText();
    EXPECT_EQ(0, plain->save("/nonexistent-dir/sub/walk.mot"));
    EXPECT_EQ(1u, errors().size());
    EXPECT_EQ(reference, plain->referenceArgumentText());
    messages.clear();
    expectReadsBack("every name");
    for (n = 0; n < 5; ++n) {
        tnMotionGroup* group = FindMotionGroup(motiongroups, ("g" + std::to_string(n)).c_str());
        ASSERT_NE(nullptr, group);
        EXPECT_EQ(cases[n].saved, group->getFile() != nullptr) << cases[n].name;
    }
}

// A group read through a reference relative to its scene's file is written relative to the file
// it is saved into: read from another folder it still opens.
TEST_F(GroupSaving, AGroupReferenceReadsBackFromAnotherFolder)
{
    read(sceneText);
    auto* walk = new tnMotionGroup("walk");
    groupMember("lift", env->findFigure("arm"), walk, 0);
    std::filesystem::create_directories(dir.path() + "/a");
    std::filesystem::create_directories(dir.path() + "/b/c");
    ASSERT_EQ(1, walk->save((dir.path() + "/a/grp.mot").c_str()));
    clearAll();
    const std::string from = dir.write(
        "a/scene.env", std::string(sceneText) + "motiongroup [\"grp.mot\"] ((figure)arm, 0sec, 1sec) walk;\n");
    ASSERT_EQ(1, env->load(from.c_str()));
    ASSERT_NE(nullptr, FindMotionGroup(motiongroups, "walk"));
    const std::string to = dir.path() + "/b/c/scene.env";
    ASSERT_EQ(1, env->save(to.c_str(), 0));
    ASSERT_EQ(1, env->saveMotions(to.c_str(), "a", 1, 0));
    clearAll();
    ASSERT_EQ(1, env->load(to.c_str()));
    EXPECT_TRUE(errors().empty()) << errors().front();
    walk = FindMotionGroup(motiongroups, "walk");
    ASSERT_NE(nullptr, walk);
    EXPECT_NE(nullptr, walk->findMotion("lift"));
}
