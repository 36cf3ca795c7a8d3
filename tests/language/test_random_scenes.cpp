// Seeded random scenes of every block kind (materials, world sites, figures of segments, sites and
// joints with limits and physics, paths, postures, constraints, properties of every value kind
// with nested and empty lists and references to objects written later or to world sites,
// the test human with behaviours and joint couples, motions of every type, channel sets of every
// channel type), each taken through tarn three times from folder to folder: the three texts agree
// and the scene read from each holds what the source held.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/FreshTrips.h"
#include "support/MotionHuman.h"
#include "support/NamedHumans.h"
#include "support/StartUp.h"
#include "tnChannelSet.h"
#include "tnHumanFunctions.h"
#include "tnKeywords.h"
#include "tnMotion.h"
#include "tnTimeline.h"
#include "tnTypeTable.h"

namespace randomscenes {

// The motion types with a class, each with the data its class writes for a new motion on the
// test human (a type whose class writes none has an empty text), as "type\ndata" pairs.
std::vector<std::pair<std::string, std::string>> motionTypesHere()
{
    tnFigureImp* human = motionHuman();
    std::vector<std::pair<std::string, std::string>> types;
    std::list<const char*> names;
    tnMotion::getMotionTypeTable()->getNameList(names);
    for (const char* name : names) {
        std::string data;
        if (newMotionData(tnMotion::getMotionTypeTable()->findToken(name), human, data)) {
            std::replace(data.begin(), data.end(), '\n', ' ');  // one line each
            types.emplace_back(name, data);
        }
    }
    return types;
}

// Taken in a child process, so that the human made there stays out of this one.
std::vector<std::pair<std::string, std::string>> motionTypes()
{
    const std::string text = scenedigest::inChild([] {
        std::string all;
        for (const auto& type : motionTypesHere())
            all += type.first + "\n" + type.second + "\n";
        return all;
    });
    std::vector<std::pair<std::string, std::string>> types;
    std::istringstream in(text);
    for (std::string name, data; std::getline(in, name) && std::getline(in, data);)
        types.emplace_back(name, data);
    return types;
}

class SceneMaker {
public:
    explicit SceneMaker(unsigned seed) : rng(seed) {}

    std::string make(const std::vector<std::pair<std::string, std::string>>& motionTypes)
    {
        std::string text;
        const int materials = between(1, 3);
        for (int m = 0; m < materials; ++m)
            text += "attribute mat" + std::to_string(m) + " {\n    color = " + triple(0, 1) +
                    ";\n    glossiness = " + std::to_string(between(0, 40)) + ";\n" +
                    (m ? properties(1) : "") + "}\n";
        const int targets = between(1, 3);
        for (int t = 0; t < targets; ++t)
            text += "site world.target" + std::to_string(t) + " { location = trans" + triple(-50, 50) +
                    "; }\n";
        const int figures = between(1, 3);
        for (int f = 0; f < figures; ++f)
            text += figure("fig" + std::to_string(f), materials);
        constraints = between(0, 3);
        for (int c = constraints; c > 0; --c)
            text += constraint(c, figures, targets);
        text += "include [\"human.fig\"];\n" + human();
        text += channelSet();
        std::vector<std::pair<std::string, std::string>> types;
        for (const auto& type : motionTypes)
            if (!needsAGoal(type.first))
                types.push_back(type);
        for (int m = between(4, 12), n = 0; n < m && !types.empty(); ++n)
            text += motion(n, types[static_cast<size_t>(between(0, static_cast<int>(types.size()) - 1))]);
        return text + laterReferences(figures);
    }

private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    const std::string& pick(const std::vector<std::string>& from)
    {
        return from[static_cast<size_t>(between(0, static_cast<int>(from.size()) - 1))];
    }
    // A number of two decimals at most, as a user would type it.
    std::string number(int low, int high)
    {
        const int hundredths = between(low * 100, high * 100);
        char text[32];
        std::snprintf(text, sizeof text, "%g", hundredths / 100.0);
        return text;
    }
    std::string triple(int low, int high)
    {
        return "(" + number(low, high) + ", " + number(low, high) + ", " + number(low, high) + ")";
    }

    // Properties of every value kind, some of them; the references name what the scene has when
    // the property is read (the figure's own parts, the scene's materials, and the world's sites
    // from blocks outside a figure).
    std::string properties(int level, const std::string& figure = "", bool world = false)
    {
        const std::string in(static_cast<size_t>(level) * 4, ' ');
        std::vector<std::string> values = {
            number(-100, 100),
            "\"text " + std::to_string(between(0, 99)) + "\"",
            "(" + number(0, 9) + ", (" + number(0, 9) + ", \"inner\"), " + number(0, 9) + ")",
            "trans" + triple(-9, 9),
            "R(x) * T(y)",
            "(attribute)mat0",
        };
        // Inside a figure's block too: a two-part site name there names the world's when the
        // figure has no such segment.
        if (world || !figure.empty())
            values.push_back("(site)world.target0");
        for (const char* list : {"()", "((), 1)", "(())", "(1, ((2, ()), \"x\"))"})
            values.push_back(list);
        if (!figure.empty()) {
            values.push_back("(figure)" + figure);
            values.push_back("(segment)" + figure + ".seg0");
            values.push_back("(site)" + figure + ".seg0.in");
        }
        std::string text;
        for (int p = between(0, 3); p > 0; --p)
            text += in + "prop" + std::to_string(p) + " = " +
                    values[static_cast<size_t>(between(0, static_cast<int>(values.size()) - 1))] + ";\n";
        return text;
    }

    // Properties that name objects of any figure, constraint, material or world site, set after
    // every object as statements: a writer that put them back inside their owners' blocks would
    // name objects that are read later.
    std::string laterReferences(int figures)
    {
        std::vector<std::string> owners = {"attribute mat0", "site world.target0"};
        std::vector<std::string> named = {"(site)world.target0", "(attribute)mat0",
                                          "(figure)human"};
        for (int f = 0; f < figures; ++f) {
            const std::string fig = "fig" + std::to_string(f);
            owners.insert(owners.end(), {"figure " + fig, "segment " + fig + ".seg0",
                                         "site " + fig + ".seg1.out", "joint " + fig + ".j0"});
            named.insert(named.end(), {"(figure)" + fig, "(segment)" + fig + ".seg1",
                                       "(site)" + fig + ".seg0.in", "(joint)" + fig + ".j0"});
        }
        for (int c = 1; c <= constraints; ++c) {
            owners.push_back("constraint reach" + std::to_string(c));
            named.push_back("(constraint)reach" + std::to_string(c));
        }
        std::string text;
        for (int p = between(0, 6); p > 0; --p) {
            const std::string& owner = pick(owners);
            const std::string& first = pick(named);
            const std::string& second = pick(named);
            text += owner + "->later" + std::to_string(p) + " = " +
                    (between(0, 1) ? first : "(" + first + ", (" + second + ", ()))") + ";\n";
        }
        return text;
    }

    std::string dofType()
    {
        static const char* const types[] = {"R(x)", "R(y) * R(z)", "T(x)", "R(x) * R(y) * R(z)", "T(y) * R(z)"};
        return types[between(0, 4)];
    }

    static int dofCount(const std::string& type) { return 1 + static_cast<int>(std::count(type.begin(), type.end(), '*')); }

    std::string values(int n, int low, int high)
    {
        std::string text = "(";
        for (int i = 0; i < n; ++i)
            text += (i ? ", " : "") + number(low, high);
        return text + ")";
    }

    std::string figure(const std::string& name, int materials)
    {
        std::string text = "figure " + name + " {\n";
        const int parts = between(2, 4);
        for (int s = 0; s < parts; ++s) {
            const std::string seg = "seg" + std::to_string(s);
            text += "    segment " + seg + " {\n";
            const bool surfaced = between(0, 1);
            if (surfaced)
                surfaces.push_back(name + "." + seg);
            if (surfaced)
                text += "        psurf = \"box.pss\";\n        attribute = (mat" +
                        std::to_string(between(0, materials - 1)) + ", mat" +
                        std::to_string(between(0, materials - 1)) + ");\n";
            if (between(0, 1))
                text += "        mass = " + number(1, 9) + ";\n";
            text += properties(2, s ? name : "") + "    }\n";
            text += "    site " + seg + ".in { }\n";
            text += "    site " + seg + ".out {\n        location = trans" + triple(-20, 20) + ";\n" +
                    properties(2) + "    }\n";
        }
        std::vector<std::string> joints;
        for (int j = 0; j + 1 < parts; ++j) {
            const std::string type = dofType();
            const int n = dofCount(type);
            const std::string joint = "j" + std::to_string(j);
            joints.push_back(joint + ":" + std::to_string(n));
            text += "    joint " + joint + " {\n        connect seg" + std::to_string(j) + ".out to seg" +
                    std::to_string(j + 1) + ".in;\n        type = " + type + ";\n";
            if (between(0, 1))
                text += "        llimit = " + values(n, -90, -50) + ";\n        ulimit = " +
                        values(n, 50, 90) + ";\n";
            if (between(0, 1))
                text += "        stiffness = " + values(n, 0, 1) + ";\n";
            text += "        displacement = " + values(n, -40, 40) + ";\n" + properties(2, name) + "    }\n";
        }
        if (between(0, 1)) {
            text += "    segment track { }\n    site track.root { }\n    site track.mover { }\n";
            text += "    site track.p0 { location = trans" + triple(-9, 9) + "; }\n";
            text += "    site track.p1 { location = trans" + triple(-9, 9) + "; }\n";
            text += "    site track.p2 { location = trans" + triple(-9, 9) + "; }\n";
            text += "    segment track {\n        path = (\"" + std::string(between(0, 1) ? "spline" : "linear") +
                    "\", 31, (site)mover, (site)p0, 0, 1, (site)p1, 0." + std::to_string(between(1, 9)) +
                    ", " + std::to_string(between(0, 1)) + ", (site)p2, 1, 1);\n    }\n";
            text += "    joint hold {\n        connect seg0.in to track.root;\n        displacement = trans" +
                    triple(-9, 9) + ";\n    }\n";
        }
        if (between(0, 1))
            text += light();
        text += "    root = " + name + ".seg0.in;\n    location = trans" + triple(-50, 50) + ";\n";
        for (int p = between(0, 2); p > 0; --p) {
            text += "    posture pose" + std::to_string(p) + " {\n";
            for (const std::string& joint : joints) {
                const size_t colon = joint.find(':');
                text += "        joint " + joint.substr(0, colon) + "->displacement = " +
                        values(std::stoi(joint.substr(colon + 1)), -30, 30) + ";\n";
            }
            text += "    }\n";
        }
        return text + properties(1, name) + "}\n";
    }

    // A light of every setting; its concentration small, so that 1 comes up.
    std::string light()
    {
        return "    light lamp {\n        intensity = " + number(0, 3) + ";\n        attenuation = (" +
               number(0, 2) + ", " + number(0, 2) + ");\n        concentration = " +
               std::to_string(between(0, 3)) + ";\n        color = " + triple(0, 1) +
               ";\n        ambient = " + triple(0, 1) + ";\n    }\n";
    }

    // A goal of any kind the reader takes: a world site, a node or a face of a segment with a
    // surface, a segment, or a fixed transform.
    std::string goal(int targets)
    {
        switch (between(0, 4)) {
        case 1:
            if (!surfaces.empty())
                return "(node)" + pick(surfaces) + "." + std::to_string(between(1, 8));
            break;
        case 2:
            if (!surfaces.empty())
                return "(face)" + pick(surfaces) + "." + std::to_string(between(1, 6));
            break;
        case 3: return "(segment)" + (surfaces.empty() ? std::string("fig0.seg0") : pick(surfaces));
        case 4: return "trans" + triple(-50, 50);
        default: break;
        }
        return "(site)world.target" + std::to_string(between(0, targets - 1));
    }

    std::string constraint(int index, int figures, int targets)
    {
        static const char* const types[] = {"point_to_point", "aim", "point_to_line", "orientation"};
        const std::string figure = "fig" + std::to_string(between(0, figures - 1));
        // The end a site or, on a segment with a surface, a node.
        const std::string end = !surfaces.empty() && between(0, 1)
                                    ? "(node)" + pick(surfaces) + "." + std::to_string(between(1, 8))
                                    : "(site)" + figure + ".seg1.out";
        return "constraint reach" + std::to_string(index) + " {\n    endeffector = " + end +
               ";\n    goal = " + goal(targets) + ";\n    type = " + types[between(0, 3)] +
               ";\n    weight = " + number(1, 9) + ";\n    priority = " + std::to_string(between(0, 3)) +
               ";\n" + properties(1, figure, true) + "}\n";
    }

    // A fixation of the head or the eyes on a site with a turned and shifted offset.
    std::string siteFixation(const char* part)
    {
        static const char* const sites[] = {"human.neck.top", "world.target0", "human.lower_torso.h_point"};
        return std::string("(\"") + part + "\", \"fixate\", \"" + sites[between(0, 2)] + "\", xyz(" +
               number(-30, 30) + "deg, " + number(-30, 30) + "deg, " + number(-30, 30) + "deg) * trans" +
               triple(-9, 9) + ")";
    }

    // Limits for every couple group of the test human, the bounds in degrees.
    std::string coupleLimits()
    {
        std::string text;
        for (const char* group : {"spine", "left_shoulder", "right_shoulder"})
            text += std::string("    jointcouple ") + group + "->limit = ((1, 0, 0, " +
                    std::to_string(between(5, 60)) + "), (0, -1, 0, " + std::to_string(between(5, 60)) +
                    "), (0, 1, 1, " + std::to_string(between(5, 60)) + "));\n";
        return text;
    }

    // A turn and a move, as a site or figure frame holds it; angles away from the poles, where
    // the written angles would not tell the turn to the digest's precision.
    std::string transform()
    {
        return "xyz(" + number(-60, 60) + "deg, " + number(-60, 60) + "deg, " + number(-60, 60) +
               "deg) * trans" + triple(-20, 20);
    }

    // One block of the set: keys from frame 0 or 1 in steps of one to three, the last before the
    // set's end, so that frames before, between and after the keys are the reader's to fill.
    template <typename Value>
    std::string channel(int size, const std::string& name, const std::string& type,
                        const std::string& object, Value value)
    {
        std::string text = "    sharedchannel " + name + " {\n        type = \"" + type + "\";\n";
        if (!object.empty())
            text += "        object = \"" + object + "\";\n        protofiletype = \"tarn\";\n";
        for (int k = between(0, 1); k < size; k += between(1, 3))
            text += "        frame[" + std::to_string(k) + "] = " + value() + ";\n";
        return text + "    }\n";
    }

    // A channel set of every type the reader builds, each frame away from the channel's default,
    // and the constraint its constraint lists name.
    std::string channelSet()
    {
        const int size = between(4, 8);
        std::string text = "constraint take_hold {\n    endeffector = (site)fig0.seg0.in;\n"
                           "    goal = (site)world.target0;\n}\n";
        text += "channelset take {\n    size = " + std::to_string(size) + ";\n    count = 2;\n    fps = 15;\n";
        text += channel(size, "j1", "joint", "human.left_elbow",
                        [&] { return "(" + number(-1, 1) + ", " + number(-1, 1) + ")"; });
        float seconds = 0;
        text += channel(size, "clock", "realtime", "", [&] {
            seconds += static_cast<float>(between(1, 30)) / 100.0f;
            return std::to_string(seconds);
        });
        text += channel(size, "fig0", "figure", "fig0",
                        [&] { return "(\"seg" + std::to_string(between(0, 1)) + ".in\", " + transform() + ")"; });
        text += channel(size, "spine", "groupjoint", "spine", [&] { return triple(-1, 1); });
        text += channel(size, "out", "site", "seg0.out", [&] { return transform(); });
        text += channel(size, "seg1", "visibility", "seg1", [&] {
            return "(" + std::to_string(between(1, 4)) + ", " + std::to_string(between(0, 1)) + ")";
        });
        text += channel(size, "holds", "conslist", "", [&] {
            std::string entries;
            for (int e = between(1, 2); e > 0; --e)
                entries += std::string(entries.empty() ? "" : ", ") + "(\"take_hold\", " + transform() +
                           ", " + number(0, 3) + ")";
            return "(" + entries + ")";
        });
        return text + "}\n";
    }

    // The test human with random behaviours, and then what every scene sets away from its
    // default: stepping, the root disabled, head and eyes fixating sites with offsets, limits on
    // every couple group. Two more humans (whose controls exclude the first's) track a site with
    // the neck centred, and fixate bare points.
    std::string human()
    {
        static const char* const behaviours[] = {
            "(\"balance\", \"release\")",
            "(\"balance\", \"hold current position\")",
            "(\"pelvis\", \"release\")",
            "(\"knees\", \"left\", \"release\")",
            "(\"torso\", \"release\", 1, 17, 17, 1, 100, 1)",
            "(\"torso\", \"keep vertical\", 2, 15, 5, 10, 50, 0)",
            "(\"torso\", \"centered\", 1)",
            "(\"arm\", \"left\", \"hold rel. to world\", \"shoulder\")",
            "(\"arm\", \"right\", \"release\")",
            "(\"foot\", \"left\", \"hold rel. to human\")",
            "(\"foot\", \"right\", \"release\")",
            "(\"head\", \"fixate\", \"world.target0\")",
            "(\"eyes\", \"release\")",
            "(\"neck\", \"centered\", 1)",
            "(\"balance\", \"follow feet\", 0.3, 0.6)",
            "(\"balance\", \"hold current elevation\")",
            "(\"arm\", \"left\", \"hold rel. to object\", \"waist\", \"human.lower_torso\")",
            "(\"arm\", \"right\", \"site\", \"shoulder\", \"world.target0\")",
            "(\"foot\", \"left\", \"hold rel. to object\", \"human.lower_torso\")",
            "(\"foot\", \"right\", \"hold rel. to world\")",
            "(\"step_balance\", \"off\")",
            "(\"root\", \"enable\")",
        };
        static const char* const supports[] = {"left foot", "right foot", "seated", "center of mass"};
        const int count = static_cast<int>(std::size(behaviours));
        std::string text = "figure human {\n    support = \"" + std::string(supports[between(0, 3)]) + "\";\n";
        for (int b = between(1, 5); b > 0; --b)
            text += "    behavior = " + std::string(behaviours[between(0, count - 1)]) + ";\n";
        text += "    behavior = (\"step_balance\", \"take step before losing balance\");\n"
                "    behavior = (\"root\", \"disable\");\n"
                "    behavior = " + siteFixation("head") + ";\n    behavior = " + siteFixation("eyes") + ";\n";
        text += "    jointcouple spine { displacement = (" + number(-1, 1) + "/5, " + number(-1, 1) +
                "/5, " + number(-1, 1) + "/5); }\n";
        if (between(0, 1))
            text += "    jointcouple left_shoulder { displacement = " + triple(0, 1) + "; }\n";
        text += coupleLimits() + "}\n";
        text += namedHuman("tracker") + namedHuman("gazer");
        text += "figure tracker {\n    support = \"" + std::string(supports[between(0, 3)]) + "\";\n";
        for (int b = between(0, 3); b > 0; --b)
            text += "    behavior = " + std::string(behaviours[between(0, 10)]) + ";\n";
        text += "    behavior = (\"head_eye_tracking\", \"" +
                std::string(between(0, 1) ? "human.neck.top" : "world.target0") +
                "\");\n    behavior = (\"neck\", \"centered\", 1);\n}\n";
        text += "figure gazer {\n    behavior = (\"head\", \"fixate\", trans(" + number(-50, 50) + ", " +
                number(100, 180) + ", " + number(-50, 50) + "));\n    behavior = (\"eyes\", \"fixate\", trans(" +
                number(-50, 50) + ", " + number(100, 180) + ", " + number(20, 80) + "));\n}\n";
        return text;
    }

    // A number of three decimals at most: the motions' numbers are written with two where two
    // read back.
    std::string fine(int low, int high)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", between(low * 1000, high * 1000) / 1000.0);
        return text;
    }
    std::string side() { return between(0, 1) ? "\"left\"" : "\"right\""; }
    std::string goalTransform() { return "trans(" + number(-20, 20) + "cm," + number(80, 160) + "cm," + number(-20, 20) + "cm)"; }

    // Data of random values for the types whose class reads numbers, sides and goals; empty for
    // the others, which keep their class's own.
    std::string motionData(const std::string& type)
    {
        if (type == "human_arm" || type == "hand")
            return "(" + side() + ",\"" + (between(0, 1) ? "include wrist" : "without wrist") +
                   "\",(site)human.neck.top," + goalTransform() + ",\"no\"," + fine(0, 5) + "," +
                   std::to_string(between(0, 1)) + ")";
        if (type == "human_pelvis" || type == "pelvis")
            return "(" + goalTransform() + "," + fine(0, 5) + ")";
        if (type == "human_balance" || type == "center of mass")
            return "(\"between feet\"," + fine(0, 1) + "," + fine(0, 1) + "," + fine(0, 5) + ")";
        if (type == "human_balance_control" || type == "balance control")
            return "(\"follow feet\"," + fine(0, 1) + "," + fine(0, 1) + ")";
        if (type == "human_foot")
            return "(" + goalTransform() + "," + std::to_string(between(0, 1)) + "," + fine(0, 5) + ")";
        if (type == "human_head" || type == "human_eye" || type == "eye")
            return "(" + fine(0, 5) + "," + goalTransform() + ")";
        if (type == "human_step" || type == "foot")
            return "(" + side() + "," + goalTransform() + "," + fine(1, 9) + "," + fine(0, 1) + "," + fine(0, 5) + ")";
        if (type == "human_heel" || type == "heel")
            return "(" + side() + "," + fine(0, 20) + "," + fine(0, 5) + ")";
        if (type == "human_torso" || type == "torso")
            return "(" + std::to_string(between(1, 5)) + "," + std::to_string(between(10, 17)) + "," +
                   std::to_string(between(1, 5)) + "," + std::to_string(between(10, 17)) + "," +
                   fine(0, 100) + ",\"" + (between(0, 1) ? "yes" : "no") + "\"," + triple(-30, 30) + ")";
        if (type == "human_torso_control" || type == "torso control")
            return "(\"release\"," + std::to_string(between(1, 5)) + "," + std::to_string(between(10, 17)) +
                   "," + std::to_string(between(1, 5)) + "," + std::to_string(between(10, 17)) + "," +
                   fine(0, 100) + "," + std::to_string(between(0, 1)) + (between(0, 1) ? ",\"center\"" : "") + ")";
        if (type == "figure")
            return "(" + goalTransform() + ")";
        if (type == "scale")
            return "(" + triple(0, 3) + ")";
        if (type == "scaleseg")
            return "(\"human.left_forearm\"," + triple(0, 3) + ")";
        if (type == "joint")
            return "(1,(joint)human.left_elbow,(" + number(-30, 30) + "deg," + number(-30, 30) + "deg))";
        if (type == "support")
            return "((site)human.lower_torso.h_point)";
        if (type == "color")
            return "(\"mat0\"," + triple(0, 1) + ")";
        return "";
    }

    // Types whose class's own data names nothing a random scene holds (a path segment, a bound
    // channel set, a script class): the field table reads those.
    static bool needsAGoal(const std::string& type)
    {
        return type == "path" || type == "figure path" || type == "channelset" || type == "script";
    }

    std::string motion(int index, const std::pair<std::string, std::string>& type)
    {
        static const char* const velocities[] = {"constant", "accelerate", "decelerate", "ease in/ease out"};
        std::string text = "motion mot" + std::to_string(index) + " {\n    figure = (figure)human;\n    type = \"" +
                           type.first + "\";\n    starttime = " + number(0, 3) + "sec;\n    duration = " +
                           number(1, 3) + "sec;\n    velocitycontrol = \"" + velocities[between(0, 3)] + "\";\n";
        const std::string random = motionData(type.first);
        // A constraint motion's own data names the constraint it made under its own name.
        const std::string data = !random.empty() ? random : type.first == "constraint" ? "" : type.second;
        if (!data.empty())
            text += "    data = " + data + ";\n";
        return text + "}\n";
    }

    std::mt19937 rng;
    int constraints = 0;
    // The segments with a surface, "figure.segment": their nodes and faces can be ends and goals.
    std::vector<std::string> surfaces;
};

// The random scene of the seed through three fresh trips.
void expectSceneReadsBack(unsigned seed)
{
    const std::string source = SceneMaker(seed).make(motionTypes());
    FreshTrips trips({"blocks/box.pss", "human/human.fig", "human/part.pss"});
    ASSERT_TRUE(trips.run(source)) << source << (trips.messages.empty() ? "" : trips.messages.back());
    for (int i = 0; i < FreshTrips::TRIPS; ++i)
        EXPECT_EQ("", FreshTrips::complaints(trips.messages[static_cast<size_t>(i)]))
            << "reading the text of trip " << i << "; the source:\n" << source;
    EXPECT_EQ(trips.texts[1], trips.texts[2]) << "seed " << seed;
    EXPECT_EQ(trips.texts[2], trips.texts[3]) << "seed " << seed;
    std::vector<std::vector<std::string>> objects;
    for (int i = 0; i <= FreshTrips::TRIPS; ++i)
        objects.push_back(trips.digest(i));
    EXPECT_EQ("", FreshTrips::changed(objects[0], objects[1]))
        << "seed " << seed << ": the objects read from the first copy (+) and from the source (-)";
    for (int i = 2; i <= FreshTrips::TRIPS; ++i)
        EXPECT_EQ("", FreshTrips::difference(objects[static_cast<size_t>(i - 1)], objects[static_cast<size_t>(i)]))
            << "seed " << seed << ": the objects read from copy " << i << " (+) and copy " << i - 1 << " (-)";
}

}  // namespace randomscenes

TEST(RandomScenes, FirstSeedReadsBackInFreshProcesses) { randomscenes::expectSceneReadsBack(1); }
TEST(RandomScenes, SecondSeedReadsBackInFreshProcesses) { randomscenes::expectSceneReadsBack(2); }
