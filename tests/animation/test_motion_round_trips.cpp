// Every kind of motion that can be written, made through the API over parts with short names and
// with names of 300 characters: saved with the scene's motions, cleared and read back, each motion
// returns with the same data text and the same frame, and the file is written again the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// The names a scene's parts get: every one short, or every one 300 characters long.
struct TripNames {
    std::string figure, cart, material, take, bound, group;
};

TripNames tripNames(size_t length)
{
    // Zero asks for the short names. It must be answered here, because length - 1 below would wrap
    // around for an unsigned zero.
    if (length == 0)
        return {"arm", "cart", "red", "take", "played", "walk"};
    // A length of 300 gives the letter and 299 x's, so the six names differ in their first
    // character alone.
    auto name = [length](char first) { return std::string(1, first) + std::string(length - 1, 'x'); };
    return {name('a'), name('c'), name('r'), name('t'), name('p'), name('w')};
}

std::string tripScene(const TripNames& n)
{
    // The paths segment appears twice: its path names the sites point, pnt0 and pnt1, so it is
    // given only after they are declared. The protofiletype stays "arm" whatever the figure is
    // called, and the test binds with that same word.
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

class MotionRoundTrip : public ChannelTest {
protected:
    ScratchDir dir;

    std::string scenePath() const { return dir.path() + "/scene.env"; }

    std::string written()
    {
        // The scene goes first and the motions are appended to the same file with mode "a", so
        // that one load brings back both the parts and the motions that name them.
        EXPECT_EQ(1, env->save(scenePath().c_str(), 0));
        EXPECT_EQ(1, env->saveMotions(scenePath().c_str(), "a", 1, 0));
        std::ifstream file(scenePath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static void schedule(tnMotion* m, long start, long duration)
    {
        // A gtest ASSERT needs a function returning void, which is why schedule hands nothing
        // back; a failure here leaves schedule, not the whole test.
        ASSERT_NE(nullptr, m);
        m->setStartTime(start);
        m->setDuration(duration);
        m->init();
        // A motion that already has a timeline by now is not added a second time.
        if (!m->getTimeline())
            tn.timeline->add(m);
    }

    // What a motion is: its frame, the objects it drives and its data text.
    static std::string picture(tnMotion* m)
    {
        std::ostringstream out;
        // A motion without a group or a figure gets an empty text in that place, so motions of
        // every kind can be pictured and a lost group or figure shows as a difference.
        out << m->getMotionType() << " " << m->getName() << " in "
            << (m->getMotionGroup() ? m->getMotionGroup()->getName() : "") << " of "
            << (m->getFigure() ? m->getFigure()->getName() : "") << " " << m->getStartTime()
            << "+" << m->getDuration() << " v" << m->getVelocityControl() << " w"
            << m->getWeightFunction() << " " << m->serialize();
        return out.str();
    }

    // Every motion but the groups' own, by picture.
    static std::vector<std::string> pictures()
    {
        std::vector<std::string> out;
        for (tnMotion* m : tnMotion::all())
            if (m->getMotionType() != 1)
                out.push_back(picture(m));
        // Sorting makes the comparison independent of the order in which the motions were created
        // or read. Equal pictures are kept, so a motion read twice still shows.
        std::sort(out.begin(), out.end());
        return out;
    }

    void clearAll()
    {
        // Scene, motions, motion groups and materials are emptied by separate calls. Anything left
        // behind could be mistaken for something the load brought back.
        env->clear();
        tnMotion::destroyAll();
        DeleteMotionGroups();
        tnMaterialImp::destroy(env, nullptr);
    }
};

struct TripParts {
    tnFigure* figure;
    tnFigure* cart;
    tnMaterial* material;
    tnBoundChannelSet* bound;
    std::string groupFile;
    // Held by reference, so the names must outlive the parts; the test declares them first in the
    // same loop pass.
    const TripNames& names;
};

struct TripRow {
    // Serves as the key of the map of expected pictures, so it must be unique: a repeated kind
    // would overwrite the earlier picture.
    const char* kind;
    // Builds the motion and whatever it needs besides the shared parts, such as a constraint or a
    // group. Times and init are left to schedule.
    std::function<tnMotion*(TripParts&)> make;
};

// The rows cast the result with static_cast, which checks nothing, so the code and the class must
// be changed together: 22 with tnFigureMotion, 31 with tnScaleMotion, 17 with tnTimedAttach, 19
// with tnJointMotion.
tnMotion* madeOfType(int code, tnFigure* figure) { return tnMotion::create(code, "m", figure); }

const std::vector<TripRow>& tripRows()
{
    // Built once and used for both name lengths. The lambdas capture nothing and take the parts as
    // an argument, so no row holds on to objects of an earlier pass.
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
        {"support",
         [](TripParts& p) {
             auto* m = static_cast<tnTimedAttach*>(madeOfType(17, p.cart));
             // The site is looked up by its full name, "cart.body.top" in the short pass, so the
             // text has to be built from the current names.
             m->setParams(p.cart->findSite((p.names.cart + ".body.top").c_str()));
             return static_cast<tnMotion*>(m);
         }},
        {"constraint",
         [](TripParts& p) {
             tnSite* hand = p.figure->findSite((p.names.figure + ".lower.hand").c_str());
             tnConstraint* reach = CreateHoldConstraint(hand, "reach");
             tnMotion* m = madeOfType(21, p.figure);
             // The constraint is handed over as argument text, "((constraint)reach);" when its
             // name is reach. The name is asked of the constraint itself, so the text follows
             // whatever it is really called.
             m->parse(("((constraint)" + std::string(reach->getName()) + ");").c_str());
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
             // The figure set here is the one that owns the path segment; the cart is given to the
             // constructor instead.
             m->setFigure(p.figure);
             m->init();
             return static_cast<tnMotion*>(m);
         }},
        {"channelset",
         [](TripParts& p) { return static_cast<tnMotion*>(tnChannelSetMotion::create("m", p.bound)); }},
        {"motiongroup",
         [](TripParts& p) {
             // The group is not returned or kept in the parts; the test finds it again by name in
             // motiongroups.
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

TEST_F(MotionRoundTrip, EveryKindReadsBackWithShortAndLongNames)
{
    for (size_t length : {size_t(0), size_t(300)}) {
        SCOPED_TRACE("names of " + std::to_string(length) + " characters");
        const TripNames names = tripNames(length);
        read(tripScene(names));
        ASSERT_TRUE(errors().empty()) << errors().front();
        tnBoundChannelSet* bound = tnBoundChannelSet::create(names.bound.c_str(), tnChannelSet::find(names.take.c_str()));
        TripParts parts{env->findFigure(names.figure.c_str()), env->findFigure(names.cart.c_str()),
                    tnMaterialImp::find(names.material.c_str(), nullptr), bound,
                    dir.path() + "/group.mot", names};
        ASSERT_TRUE(parts.figure && parts.cart && parts.material);
        // The argument is the protofiletype from the scene text, not the figure's name, so it is
        // "arm" in the long pass too. The binding comes before the rows because one of them plays
        // this set.
        ASSERT_EQ(tnBoundChannelSet::BIND_OK, bound->bindToPrototype("arm", parts.figure));

        std::map<std::string, std::string> made;
        long start = 0;
        for (const TripRow& row : tripRows()) {
            tnMotion* m = row.make(parts);
            schedule(m, start, 30);
            // Pictured as text straight after scheduling, since the motion itself is destroyed
            // before the comparison.
            made[row.kind] = picture(m);
            // The eleven rows start at 0, 5, 10 and so on up to 50, so each is given a start of
            // its own although every motion is named m.
            start += 5;
        }
        tnMotionGroup* group = FindMotionGroup(motiongroups, names.group.c_str());
        ASSERT_NE(nullptr, group);
        // The group's file lies beside the scene file and is saved before the scene is written;
        // clearAll does not remove it, so it is still there for the load.
        ASSERT_EQ(1, group->save(parts.groupFile.c_str()));
        ASSERT_TRUE(errors().empty()) << errors().front();

        const std::vector<std::string> before = pictures();
        const std::string first = written();
        // From here on the pointers in parts, bound and group must not be used; only the names and
        // the texts taken above remain valid.
        clearAll();
        ASSERT_TRUE(pictures().empty());
        // The load can fail without a recorded error, so the message looks at the list before
        // taking its first entry.
        ASSERT_EQ(1, env->load(scenePath().c_str())) << (errors().empty() ? "" : errors().front());
        EXPECT_TRUE(errors().empty()) << errors().front();
        const std::vector<std::string> after = pictures();
        // Looking up each kind by itself lets a failure name the kind that was lost or changed;
        // the comparison of the full lists below also catches extra motions.
        for (const auto& [kind, seen] : made)
            EXPECT_NE(after.end(), std::find(after.begin(), after.end(), seen))
                << kind << ": " << seen;
        EXPECT_EQ(before, after);
        EXPECT_EQ(first, written());
        // The next pass must start with no parts, motions or messages of this one, or its error
        // checks and lists would include them.
        clearAll();
        messages.clear();
    }
}
