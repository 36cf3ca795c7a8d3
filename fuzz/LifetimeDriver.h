#pragma once
// The lifetime driver, shared by the fuzz target lifetime_fuzz and the lifetime tests: a scene
// holding the test human, a plain chain, a second figure, materials, constraints of every kind,
// motions of each family on the timeline, recording channels, glyphs and a product-structure
// document; a byte string read as a sequence of public calls on it that create, delete and rename
// its objects, make and edit paths and takes, split and merge figures, solve, step, play, record
// and write the scene; and the round trip: the scene and its motions written, read into an empty
// scene and written again give the same text and the same surfaces.
//
// Objects are chosen by index into the live lists the library keeps, so a sequence reaches objects
// deleted while others still refer to them. The caller starts file finding through the script
// module first (the human's surfaces are found by name).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gList.h"
#include "gMatrix.h"
#include "gVector.h"
#include "host/ASMXML.h"
#include "humanBehaviors.h"
#include "psurf.h"
#include "tnASMXMLObject.h"
#include "tnBoundChannelSet.h"
#include "tnChannel.h"
#include "tnChannelSet.h"
#include "tnChannelSetMotion.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnFileWriters.h"
#include "tnGenericMotions.h"
#include "tnGlobal.h"
#include "tnGlyph.h"
#include "tnGroupJoints.h"
#include "tnHandle.h"
#include "tnHuman.h"
#include "tnHumanArmMotion.h"
#include "tnHumanBalanceMotion.h"
#include "tnHumanFootMotion.h"
#include "tnHumanFunctions.h"
#include "tnHumanHeadMotion.h"
#include "tnHumanImp.h"
#include "tnHumanMotion.h"
#include "tnHumanPelvisMotion.h"
#include "tnHumanStepMotion.h"
#include "tnHumanUtility.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnJointMotion.h"
#include "tnKeywords.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnMotion.h"
#include "tnMotionGroup.h"
#include "tnMotionText.h"
#include "tnNames.h"
#include "tnObserver.h"
#include "tnPath.h"
#include "tnPathMotion.h"
#include "tnPlatform.h"
#include "tnPsurf.h"
#include "tnPosture.h"
#include "tnReaders.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnTimeline.h"
#include "tnTypeTable.h"
#include "tnWriter.h"

namespace lifetime {

// The input read front to back; past its end every read gives 0.
class Bytes {
public:
    // edges: set when number() hands out an edge of a float.
    Bytes(const uint8_t* data, size_t size, bool* edges = nullptr)
        : m_data(data), m_size(size), m_edges(edges)
    {
        if (m_edges)
            *m_edges = false;
    }
    bool more() const { return m_at < m_size; }
    size_t position() const { return m_at; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int index() { return byte(); }
    // Mostly moderate numbers, now and then the edges of a float: the writer must cope with them.
    float number()
    {
        static const float edges[] = {std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(), 3.4e38f, 1e-45f,
                                      -1e-45f};
        uint8_t kind = byte();
        if (kind >= 250) {
            if (m_edges)
                *m_edges = true;
            return edges[kind - 250];
        }
        int16_t whole = static_cast<int16_t>(byte() | byte() << 8);
        return static_cast<float>(whole) / static_cast<float>(1 + kind % 64);
    }
    // Mostly frame counts, now and then the edges of a long.
    long frames()
    {
        uint8_t kind = byte();
        if (kind >= 252)
            return kind & 1 ? std::numeric_limits<long>::max() - (kind & 2)
                            : std::numeric_limits<long>::min() + (kind & 2);
        return static_cast<long>(kind) - 16;
    }
    // A name: mostly plain, now and then with characters a name cannot hold.
    std::string name()
    {
        static const char* stems[] = {"a", "human", "chain", "seg0", "j1", "red", "base", "x.y",
                                      "two words", "q\"uote", "", "world"};
        uint8_t kind = byte();
        std::string out = stems[kind % (sizeof stems / sizeof *stems)];
        if (kind & 0x80)
            out += std::to_string(byte());
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool* m_edges;
};

template <class T>
T* pick(const std::vector<T*>& items, int index)
{
    return items.empty() ? nullptr : items[static_cast<size_t>(index) % items.size()];
}

// The scene's objects read from text: materials, the chain, a second figure, a path figure, a
// world site, constraints of the goal kinds, a recording take bound to the chain and the motions
// that need text (path, figure path, channel set).
inline const char* sceneText()
{
    return R"(
attribute red { color = (1, 0, 0); }
attribute blue { color = (0, 0, 1); }
figure chain {
    segment seg0 { }
    segment seg1 { }
    segment seg2 { }
    segment seg3 { }
    site seg0.in { }
    site seg0.out { location = trans(10, 0, 0); }
    site seg1.in { }
    site seg1.out { location = trans(10, 0, 0); }
    site seg2.in { }
    site seg2.out { location = trans(10, 0, 0); }
    site seg3.in { }
    site seg3.out { location = trans(10, 0, 0); }
    joint j1 { connect seg0.out to seg1.in; type = R(z); llimit = (-90); ulimit = (90); }
    joint j2 { connect seg1.out to seg2.in; type = R(z) * R(y); }
    joint j3 { connect seg2.out to seg3.in; type = R(z); llimit = (-45); ulimit = (45); }
    root = chain.seg0.in;
}
figure box {
    segment base { }
    segment lid { }
    site base.origin { }
    site base.top { location = trans(0, 5, 0); }
    site lid.hinge { }
    site lid.tip { location = trans(8, 0, 0); }
    joint hinge { connect base.top to lid.hinge; type = R(x); }
    root = box.base.origin;
}
figure walk {
    segment paths { }
    site paths.base { }
    site paths.point { }
    site paths.pnt0 { location = trans(0, 0, 0); }
    site paths.pnt1 { location = trans(10, 0, 0); }
    site paths.pnt2 { location = trans(10, 0, 10); }
    segment paths {
        path = ("spline", 31, (site)point, (site)pnt0, 0.00, 1, (site)pnt1, 0.30, 0, (site)pnt2, 1.00, 1);
    }
}
site world.target { location = trans(30, 10, 0); }
constraint reach { endeffector = (site)chain.seg3.out; goal = (site)world.target;
    type = point_to_point; startjoint = chain.j1; }
constraint grasp { endeffector = (site)chain.seg2.out; goal = (site)box.lid.tip;
    type = (align_frame, point_to_point, 0.5); startjoint = chain.j2; }
constraint line { endeffector = (site)box.lid.tip; goal = (site)chain.seg1.out; type = point_to_line; }
constraint plane { endeffector = (site)chain.seg1.out; goal = (site)world.target; type = point_to_plane; }
constraint look { endeffector = (site)chain.seg3.out; goal = (site)box.base.top; type = aim; }
constraint seen { endeffector = (site)chain.seg2.out; goal = (site)box.base.top; type = view; }
channelset take {
    size = 4;
    fps = 15;
    sharedchannel realtime { type = "realtime"; frame[0] = 0; frame[4] = 0.2667; }
    sharedchannel j1 { type = "joint"; protofiletype = "chain"; object = "j1";
        frame[0] = (0.1); frame[4] = (0.5); }
}
boundchannelset play {
    channelset = "take";
    bindings = ((figure)chain, "chain");
    figures = (chain);
}
motion along { type = "path"; starttime = 0; duration = 4;
    data = ((segment)walk.paths, "reverse"); }
motion carry { figure = (figure)walk; type = "figure path"; starttime = 0; duration = 4;
    data = ((segment)walk.paths, "forward", (figure)box); }
motion replay { type = "channelset"; starttime = 0; data = ("play", "reverse"); }
)";
}

// The printed decimal number starting at text[at] (an optional minus, digits, a point, digits)
// that no name or other number runs into; its length and count of decimals, 0 for none.
inline size_t decimalAt(const std::string& text, size_t at, int* decimals)
{
    if (at > 0) {
        const char before = text[at - 1];
        if (std::isalnum(static_cast<unsigned char>(before)) || before == '_' || before == '.')
            return 0;
    }
    size_t end = at + (text[at] == '-' ? 1 : 0);
    const size_t digits = end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    if (end == digits || end >= text.size() || text[end] != '.')
        return 0;
    const size_t point = ++end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    if (end == point)
        return 0;
    *decimals = static_cast<int>(end - point);
    return end - at;
}

// The rotation written as "xyz(x,y,z)" at text[at], each angle with the same unit word (none,
// "deg" or "rad"); its length, 0 when there is none.
inline size_t rotationAt(const std::string& text, size_t at, float m[4][4], std::string* units)
{
    if (text.compare(at, 4, "xyz(") != 0)
        return 0;
    const char* start = text.c_str() + at;
    const char* p = start + 4;
    float angles[3];
    units->clear();
    for (int n = 0; n < 3; ++n) {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        if (end == p)
            return 0;
        p = end;
        while (std::isalpha(static_cast<unsigned char>(*p)))
            *units += *p++;
        const bool degrees = std::strncmp(end, "deg", 3) == 0;
        angles[n] = static_cast<float>(degrees ? value * M_PI / 180.0 : value);
        if (*p++ != (n < 2 ? ',' : ')'))
            return 0;
    }
    xyztomatrix(m, angles[0], angles[1], angles[2]);
    return static_cast<size_t>(p - start);
}

// Whether two written scenes are the same text, but for printed decimal numbers one unit apart
// in their last digit, or up to 5e-4 apart for finer ones. A place reached again through joints
// whose angles were printed to 1e-4 degrees moves by about that much; everything else must match
// exactly. A scene that holds large coordinates widens that by their float rounding: a place
// composed again through a site 14,592 cm out moves by a float step there, 0.001 cm. Angles are
// compared as the rotation they make: near gimbal lock the first and third angle of one rotation
// rest on entries of the size of the float noise, and a transform composed again can print them
// far apart while they still give the same rotation.
inline bool sameUpToLastDigit(const std::string& a, const std::string& b)
{
    double largest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int decimals = 0;
        if (const size_t n = decimalAt(a, i, &decimals)) {
            largest = std::max(largest, std::fabs(std::strtod(a.c_str() + i, nullptr)));
            i += n - 1;
        }
    }
    const double rounding = largest * std::ldexp(1.0, -20);  // eight float steps at the largest
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        float ma[4][4], mb[4][4];
        std::string ua, ub;
        const size_t ra = rotationAt(a, i, ma, &ua), rb = ra ? rotationAt(b, j, mb, &ub) : 0;
        if (ra && rb && ua == ub) {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    if (std::fabs(ma[r][c] - mb[r][c]) > 1e-5f)
                        return false;
            i += ra;
            j += rb;
            continue;
        }
        int da = 0, db = 0;
        const size_t na = decimalAt(a, i, &da), nb = decimalAt(b, j, &db);
        if (na && nb && da == db) {
            const double unit = std::max({std::pow(10.0, -da), 5e-4, rounding});
            const double x = std::strtod(a.c_str() + i, nullptr), y = std::strtod(b.c_str() + j, nullptr);
            if (std::fabs(x - y) > unit * 1.001)
                return false;
            i += na;
            j += nb;
            continue;
        }
        if (a[i] != b[j])
            return false;
        ++i;
        ++j;
    }
    return i == a.size() && j == b.size();
}

class Driver {
public:
    // The start-up the scene needs, once per process; messages are silenced.
    static void startUp()
    {
        static const bool started = [] {
            auto quiet = [](char*, int) { return 1; };
            seterrorhandler(quiet);
            setwarninghandler(quiet);
            setinfohandler(quiet);
            setfileinfohandler(quiet);
            tnPlatform::Init();
            tnGlobal::setStartValues();
            InitTamselParser();
            tnScene::Init();
            tnTypeTable::Init();
            InitHumanParseTab();
            tn.timeline = new tnTimeline;
            tnChannel::Init();
            InitChannelParseTab();
            InitMotionParseTab();
            tnMotion::Init();
            return true;
        }();
        (void)started;
    }

    // sourceRoot: the repository (for the test human and the document); scratch: a directory
    // of the caller's where the scene and the document copy are written.
    Driver(std::string sourceRoot, std::string scratch)
        : m_root(std::move(sourceRoot)), m_scratch(std::move(scratch))
    {
        startUp();
        m_firstColour = nextColour();
        readSurfaces();
    }

    // Builds the scene, runs the bytes and empties the scene; the round trip is checked where the
    // bytes ask for it (the first four times) and, with roundTripAtEnd, once more after the last
    // call. Empty when every round trip gave the same text, else what differed.
    std::string run(const uint8_t* data, size_t size, bool roundTripAtEnd = false)
    {
        build();
        m_roundTrips = 0;
        Bytes in(data, size, &m_edges);
        std::string problem;
        for (int ops = 0; in.more() && ops < 64 && problem.empty(); ++ops) {
            const size_t at = in.position();
            problem = operation(in);
            note(at, data[at]);
        }
        if (problem.empty() && roundTripAtEnd)
            problem = roundTrip();
        empty();
        settle();
        return problem;
    }

    // What the library holds past a call is let go, so that an input leaves as much allocated as
    // it found and libFuzzer's leak check has no cause to run it again: the reader's pools and
    // records go at the next read, invalidated observers at a purge, and the document library
    // keeps every document it loaded until it unloads them all (none is held once emptied). The
    // timeline's index lets go of motions that left at its next walk, which finds none to apply.
    // The directory a scene written or read set goes too.
    static void settle()
    {
        tnScene::setDirectory(nullptr);
        ReadTamselString("");
        tnObserver::purge();
        ASMXML_unloadAll();
        tn.timeline->applyActiveMotions();
    }

    // With a trace, each call made is noted in it with the counts of the scene's objects after it,
    // so that two runs of one input can be compared.
    void setTrace(std::string* trace) { m_trace = trace; }

    // A figure cut loose goes at its next placement; the scene file has no place for it to hang
    // from, so it goes before the scene is written.
    static void dropLooseFigures()
    {
        std::vector<tnHandle<tnFigureImp>> loose;
        for (tnFigureImp* figure : figures())
            if (!FigureHangsFromASite(figure))
                loose.emplace_back(figure);
        for (const tnHandle<tnFigureImp>& figure : loose)
            if (figure.get())
                tnFigureImp::destroy(figure.get());
    }

    // Loading offers every figure to the human model and deletes one that fails to become a
    // human (tnScene::initHumans): the scene is written as a load would leave it. Offering a
    // figure makes its human's constraints (InitHumanFigureConstraints), as reading does: its
    // support and behaviour lines ask for them. That brings the behaviours of a human made without
    // them, whose controls were set as words only, to their first state before it is written, or
    // the scene read back would hold another human than the one written.
    static void offerFiguresToTheHumanModel()
    {
        std::vector<tnHandle<tnFigureImp>> offered;
        for (tnFigureImp* figure : figures())
            offered.emplace_back(figure);
        for (const tnHandle<tnFigureImp>& figure : offered) {
            int ok = 1;
            if (figure.get())
                tnHuman::initHuman(figure.get(), &ok);
            if (!ok && figure.get())
                tnFigureImp::destroy(figure.get());
        }
    }

    // The scene as written now: the environment, then its motions in the same file.
    std::string written()
    {
        const std::string path = scenePath();
        unlink(path.c_str());
        if (!env->save(path.c_str(), 0) || !env->saveMotions(path.c_str(), "a", 1, 0))
            return "(scene not written)";
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Written, emptied, read back and written again: empty when both texts are the same and the
    // surfaces read back are those written. A value the writer refused counts as a difference,
    // unless the sequence itself handed out the edges of a float; a scene the writer declines
    // whole (a figure without a site) is no round trip.
    std::string roundTrip()
    {
        stopTimeline();
        offerFiguresToTheHumanModel();
        dropLooseFigures();
        const Held held = holdBack();
        const unsigned long refused = tnWriteRefusals();
        const std::string first = written();
        if (tnWriteRefusals() != refused && !m_edges)
            return "the writer refused a value of the scene:\n" + first;
        if (first == "(scene not written)" || tnWriteRefusals() != refused) {
            for (const auto& [motion, timeline] : held)
                timeline->add(motion);
            return std::string();
        }
        const std::string shapes = surfaces();
        const std::string path = scenePath();
        empty(false);
        writeFile(path, first);
        env->load(path.c_str());
        const std::string second = written();
        if (sameUpToLastDigit(first, second) && surfaces() == shapes)
            return std::string();
        return "the scene read back writes differently:\n--- first\n" + first + shapes +
               "--- second\n" + second + surfaces();
    }

    // Empties the scene of everything the driver can make; the takes are the data of files of
    // their own (as the human's surfaces are) and stay while the scene is read back.
    void empty(bool withTakes = true)
    {
        stopTimeline();
        unbindCallbacks();
        m_second.reset();
        m_snapshot.reset();
        tnMotion::destroyAll();
        // destroyAll leaves a motion that joined no group (one of no figure): the next scene must
        // not find it.
        for (tnMotion* motion : tnMotion::all())
            if (!defaultms || motion != defaultms->getGroupMotion())
                tnMotion::destroy(motion);
        for (auto* bound : gList::snapshot<tnBoundChannelSet>(tnBoundChannelSet::globalList))
            tnBoundChannelSet::destroy(bound, 0);
        if (withTakes)
            for (tnChannelSet* set : gList::snapshot<tnChannelSet>(tnChannelSet::globalList))
                tnChannelSet::destroy(set);
        for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
            DeleteChannel(channel);
        gList::destroy(&tarnchannels, nullptr);
        while (tnGlyph* glyph = firstGlyph())
            destroyGlyph(glyph);
        for (tnASMXML* document : gList::snapshot<tnASMXML>(tnASMXML::s_docList))
            delete document;
        DeleteConstraints(1);
        while (env->getFigures())
            DeleteFigure(static_cast<tnFigureImp*>(env->getFigures()->data));
        for (tnSiteImp* site : gList::snapshot<tnSiteImp>(env->getSites()))
            if (site != env->getRootSite())
                DeleteSite(site);
        tnMaterialImp::destroy(env, nullptr);
        tn.currentTime = 0;
    }

    // What a scene leaves in the process and the next would see is put back: new materials take
    // the defined colours in turn, and every scene starts at the turn the driver's first did; a
    // scene read sets the directory that written paths are made relative to.
    void startScene() const
    {
        // A solve cut at the solver's time share would depend on the machine's load: each stops
        // after a count of iterations instead, so that a sequence replays alike anywhere.
        tnSim::setTimeLimit(0);
        tnSim::setTimePerIter(0);
        tnSim::setMaxIters(SOLVER_ITERATIONS);
        for (int turns = 0; turns < 256 && nextColour() != m_firstColour; ++turns) {
        }
        tnScene::setDirectory(nullptr);
    }

    // The defined colour an unnamed material takes next, taken by one made and destroyed; the
    // scene holds no materials of its own here, so the material is named for the colour.
    static std::string nextColour()
    {
        auto* material = static_cast<tnMaterialImp*>(tnMaterial::create(nullptr));
        const std::string name = material->getName() ? material->getName() : "";
        tnMaterialImp::destroy(env, material);
        return name;
    }

    // ---- the scene ----

    void build()
    {
        startScene();
        tnFigureImp* human = readHuman();
        if (human)
            InitHumanFigureConstraints(human);
        ReadTamselString(sceneText());
        tamcleanup();
        tnFigure* chain = env->findFigure("chain");
        tnFigure* box = env->findFigure("box");
        // Rest-angle, limit-spring and hold constraints, and the solver's constraint sets.
        if (tnJoint* j2 = env->findJoint("chain.j2")) {
            float rest[2] = {0.2f, -0.1f};
            SetPreferredAngle(j2, rest, nullptr);
        }
        if (tnJoint* j3 = env->findJoint("chain.j3")) {
            // 10 degrees as the reader converts them: the constraint writes the width in degrees.
            float width[1] = {static_cast<float>(10.0 * 0.017453292)};
            SetJointLimitSpring(j3, width, nullptr);
        }
        CreateHoldConstraint(env->findSite("box.lid.tip"), "hold");
        OrderConstraints(10);
        // Motions of each family.
        if (chain)
            schedule(CreateJointMotion("bend", chain), 0, 6);
        if (box)
            schedule(tnMotion::create(22, "slide", box), 1, 4);
        schedule(tnMotion::create(17, "rest", nullptr), 0, 3);
        if (auto* seg = static_cast<tnSegment*>(env->findSegment("chain.seg1")))
            schedule(new tnScaleSegMotion("grow", seg), 0, 5);
        if (tnMaterialImp* red = tnMaterialImp::find("red", env))
            schedule(new tnColorMotion("fade", red), 0, 5);
        if (human)
            for (int code = 35; code <= 50; ++code)
                schedule(tnMotion::create(code, "act", human), code - 35, 4);
        if (human && box)
            schedule(armMotionHeldTo("box.base"), 2, 5);
        // Recording channels of every joint, figure and group, then the glyphs and the document.
        InitChannels(&tarnchannels, 8);
        if (tnSite* tip = env->findSite("chain.seg3.out"))
            tnSiteGlyph::create(tip);
        if (tnSegment* seg = env->findSegment("chain.seg2"))
            tnSegmentTraceGlyph::create(seg);
        if (box)
            tnGhostGlyph::create(box);
        if (chain)
            tnProjectionGlyph::create(chain);
        if (human && human->getHuman())
            tnViewConeGlyph::create(human->getHuman(), tnViewConeGlyph::LEFT_EYE, 50, 30);
        loadDocument();
        tn.currentTime = 0;
    }

private:
    std::string scenePath() const { return m_scratch + "/scene.env"; }

    void note(size_t at, uint8_t code)
    {
        if (!m_trace)
            return;
        std::ostringstream line;
        line << "byte " << at << " call " << int{code} << ": " << figures().size() << " figures "
             << segments().size() << " segments " << sites().size() << " sites " << joints().size()
             << " joints " << constraints().size() << " constraints " << motions().size()
             << " motions " << channels().size() << " channels " << glyphs().size() << " glyphs "
             << gList::snapshot<tnHuman>(env->getHumans()).size() << " humans\n";
        *m_trace += line.str();
    }
    std::string humanPath() const { return m_root + "/tests/data/human/human.fig"; }

    // A surface read from its file, kept to be copied, and the file name its segment took.
    struct Surface {
        std::unique_ptr<tnPsurf, int (*)(tnPsurf*)> surface{nullptr, freepsurf};
        std::string segmentFile;
    };

    // The test human's surfaces, read once with the human and kept by segment name.
    void readSurfaces()
    {
        tnFigureImp* human = tnFigureImp::readFromFile(humanPath().c_str(), "human");
        if (!human)
            return;
        for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(human->getSegments()))
            if (tnPsurf* surface = segment->getPsurf()) {
                Surface& kept = m_surfaces[segment->getName() ? segment->getName() : ""];
                kept.surface.reset(copypsurf(surface));
                kept.surface->setFileName(surface->filename);
                kept.surface->where = surface->where;
                kept.segmentFile = segment->getFileName() ? segment->getFileName() : "";
            }
        DeleteFigure(human);
    }

    // The test human as its file reads, but for its surfaces: the file is read without them and
    // each segment takes a copy of the one read first, which spares most of the reading. A read
    // that reported errors (a figure whose tree lost a joint fails every check of the scene made
    // while reading) answers null but leaves the figure it made, which takes its surfaces all the
    // same, as the file would have given them.
    tnFigureImp* readHuman()
    {
        env->skipSurfaceFiles = 1;
        tnFigureImp* human = tnFigureImp::readFromFile(humanPath().c_str(), "human");
        env->skipSurfaceFiles = 0;
        tnFigure* made = human ? human : env->findFigure("human");
        if (!made)
            return nullptr;
        auto* figure = static_cast<tnFigureImp*>(made);
        figure->setBeingRead(1);  // as while its file is read: the figure stays unmodified
        for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(figure->getSegments())) {
            const auto kept = m_surfaces.find(segment->getName() ? segment->getName() : "");
            if (kept == m_surfaces.end())
                continue;
            tnPsurf* surface = copypsurf(kept->second.surface.get());
            surface->setFileName(kept->second.surface->filename);
            surface->where = kept->second.surface->where;
            segment->takePsurf(surface);
            segment->setFileName(kept->second.segmentFile.c_str());
        }
        figure->setBeingRead(0);
        return human;
    }

    // Motions that do not read back as the scene stands, taken off their timeline (the scene's or
    // the second one) so that the scene is written without them; the ones taken, with it.
    using Held = std::vector<std::pair<tnMotion*, tnTimeline*>>;
    static Held holdBack()
    {
        Held held;
        std::map<tnFigure*, bool> humans;  // whether each figure reads back as a human: slow to ask
        for (tnMotion* motion : motions())
            if (tnTimeline* timeline = motion->getTimeline())
                if (!readsBack(motion, humans)) {
                    timeline->remove(motion);
                    held.emplace_back(motion, timeline);
                }
        return held;
    }

    // Reading a human foot motion sets its foot's control and hands the support over, and reading a
    // torso motion rebuilds the spine group with its parameters, as making them does: a human
    // changed since reads back changed. A human that lost a body part reads back as a plain figure,
    // which takes no human motion. The writer refuses a support motion whose site went and a
    // motion of a type that drives a figure and has none.
    static bool readsBack(tnMotion* motion, std::map<tnFigure*, bool>& humans)
    {
        const int type = motion->getMotionType();
        if (type == tnHumanMotion::FOOT || type == tnHumanMotion::TORSO)
            return false;
        if (!motion->getFigure() && tnMotion::needsFigure(type))
            return false;
        if (dynamic_cast<tnHumanMotion*>(motion)) {
            const auto known = humans.find(motion->getFigure());
            if (known != humans.end())
                return known->second;
            return humans[motion->getFigure()] = tnHumanImp::canCreate(motion->getFigure());
        }
        if (auto* attach = dynamic_cast<tnTimedAttach*>(motion))
            return attach->getSite() != nullptr;
        return true;
    }

    // Each segment's surface by its node and face counts, in name order: an edit the text lost
    // shows here.
    static std::string surfaces()
    {
        std::vector<std::string> lines;
        for (tnSegmentImp* segment : segments())
            if (tnPsurf* surface = segment->getPsurf())
                lines.push_back(std::string(segment->getFullName() ? segment->getFullName() : "") +
                                " " + std::to_string(surface->nnodes) + " nodes " +
                                std::to_string(surface->nfaces) + " faces\n");
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string& line : lines)
            out += line;
        return out;
    }

    static void writeFile(const std::string& path, const std::string& text)
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
    }

    static void schedule(tnMotion* motion, long start, long duration)
    {
        if (!motion)
            return;
        motion->setStartTime(start);
        motion->setDuration(duration);
        motion->init();
        if (!motion->getTimeline())
            tn.timeline->add(motion);
    }

    // A human arm motion whose goal is held relative to another figure's segment.
    static tnMotion* armMotionHeldTo(const char* segment)
    {
        tnFigure* human = env->findFigure("human");
        if (!human || !human->getHuman())
            return nullptr;
        auto* arm = new tnHumanArmMotion("reach_box", human->getHuman());
        arm->setParams(0, 0, 0, nullptr, gMatrix());
        std::string text = arm->serialize();
        const size_t no = text.find("\"no\"");
        if (no != std::string::npos)
            text.replace(no, 4, std::string("\"yes\", (segment)") + segment);
        arm->parse(text.c_str());
        return arm;
    }

    // A fresh copy each time: a sequence may save the document over it.
    void loadDocument()
    {
        if (m_document.empty()) {
            std::ifstream source(m_root + "/tests/data/asmxml/assembly.asm", std::ios::binary);
            std::stringstream text;
            text << source.rdbuf();
            m_document = text.str();
        }
        const std::string copy = m_scratch + "/assembly.asm";
        writeFile(copy, m_document);
        tnASMXML::load(copy.c_str());
    }

    static void stopTimeline()
    {
        if (tn.playbackOn)
            tn.timeline->playback(0, nullptr, 0, 0);
        if (tn.motionSystemOn)
            tn.timeline->stopTime();
    }

    static tnGlyph* firstGlyph()
    {
        const std::list<tnGlyph*>* glyphs = tnGlyph::getGlyphList();
        if (!glyphs)
            return nullptr;
        for (tnGlyph* glyph : *glyphs)
            if (!dynamic_cast<tnASMXMLOccGlyph*>(glyph))  // a document's own
                return glyph;
        return nullptr;
    }

    static std::vector<tnGlyph*> glyphs()
    {
        std::vector<tnGlyph*> out;
        if (const std::list<tnGlyph*>* list = tnGlyph::getGlyphList())
            for (tnGlyph* glyph : *list)
                if (!dynamic_cast<tnASMXMLOccGlyph*>(glyph))
                    out.push_back(glyph);
        return out;
    }

    static void destroyGlyph(tnGlyph* glyph)
    {
        if (auto* g = dynamic_cast<tnViewConeGlyph*>(glyph))
            tnViewConeGlyph::destroy(g);
        else if (auto* g = dynamic_cast<tnSiteGlyph*>(glyph))
            tnSiteGlyph::destroy(g);
        else if (auto* g = dynamic_cast<tnSegmentTraceGlyph*>(glyph))
            tnSegmentTraceGlyph::destroy(g);
        else if (auto* g = dynamic_cast<tnGhostGlyph*>(glyph))
            tnGhostGlyph::destroy(g);
        else if (auto* g = dynamic_cast<tnProjectionGlyph*>(glyph))
            tnProjectionGlyph::destroy(g);
    }

    // ---- the live lists ----

    static std::vector<tnFigureImp*> figures()
    {
        return gList::snapshot<tnFigureImp>(env->getFigures());
    }
    // The world segment and its base site are the scene's own, never deleted.
    static std::vector<tnSegmentImp*> segments()
    {
        std::vector<tnSegmentImp*> out;
        for (tnSegmentImp* s : gList::snapshot<tnSegmentImp>(env->getSegments()))
            if (s != env->getWorld())
                out.push_back(s);
        return out;
    }
    static std::vector<tnSiteImp*> sites()
    {
        std::vector<tnSiteImp*> out;
        for (tnSiteImp* s : gList::snapshot<tnSiteImp>(env->getSites()))
            if (s != env->getRootSite())
                out.push_back(s);
        return out;
    }
    static std::vector<tnJointImp*> joints()
    {
        return gList::snapshot<tnJointImp>(env->getJoints());
    }
    static std::vector<tnConstraint*> constraints()
    {
        return gList::snapshot<tnConstraint>(env->getConstraints());
    }
    static std::vector<tnMaterialImp*> materials(tnObject* owner)
    {
        gList* list = tnMaterialImp::getMaterials(owner);
        std::vector<tnMaterialImp*> out = gList::snapshot<tnMaterialImp>(list);
        gList::destroy(&list, nullptr);
        return out;
    }
    static std::vector<tnGroupJoints*> groups()
    {
        std::vector<tnGroupJoints*> out;
        for (tnFigureImp* figure : figures())
            for (tnGroupJoints* group : gList::snapshot<tnGroupJoints>(figure->getGroups()))
                out.push_back(group);
        return out;
    }
    static std::vector<tnMotion*> motions() { return tnMotion::all(); }
    static std::vector<tnChannel*> channels() { return gList::snapshot<tnChannel>(tarnchannels); }
    static std::vector<tnASMXML*> documents()
    {
        return gList::snapshot<tnASMXML>(tnASMXML::s_docList);
    }

    // ---- operations ----

    // The sixteen highest codes reach the human's manipulations and set-up, its flat functions,
    // behaviours given back, motions' times and parameters, callbacks that destroy a figure and a
    // second timeline; the others the calls below.
    std::string operation(Bytes& in)
    {
        const uint8_t code = in.byte();
        if (code >= 240)
            return humanOrMotionCall(in, code - 240);
        switch (code % 24) {
        case 0: deleteObject(in); break;
        case 1: deleteObject(in); break;
        case 2: rename(in); break;
        case 3: create(in); break;
        case 4: create(in); break;
        case 5:
            if (tnJointImp* joint = pick(joints(), in.index()))
                SplitFigureAtJoint(joint);
            break;
        case 6: merge(in); break;
        case 7: solve(in); break;
        case 8: step(in.byte() % 4 + 1); break;
        case 9: play(in); break;
        case 10: record(in); break;
        case 11:
            // Each one costs as much as many other calls; a sequence of little else would run
            // for seconds, and the kept sequences ask for four at most.
            if (m_roundTrips >= MOST_ROUND_TRIPS)
                break;
            ++m_roundTrips;
            return roundTrip();
        case 12: setJointValues(in); break;
        case 13: moveSite(in); break;
        case 14: editTimes(in); break;
        case 15: writeFigureFile(in); break;
        case 16: humanControl(in); break;
        case 17: moveDocument(in); break;
        case 18: editSurface(in); break;
        case 19: evaluate(in); break;
        case 20: saveTo(in); break;
        case 21: deleteConstraints(in); break;
        case 22: segmentProperty(in); break;
        default: pathOrTake(in); break;
        }
        return std::string();
    }

    void deleteObject(Bytes& in)
    {
        const int which = in.byte();
        const int index = in.index();
        switch (which % 13) {
        case 0:
            if (tnFigureImp* figure = pick(figures(), index))
                DeleteFigure(figure);
            break;
        case 1:
            if (tnSegmentImp* segment = pick(segments(), index))
                DeleteSegment(segment);
            break;
        case 2:
            if (tnSiteImp* site = pick(sites(), index))
                DeleteSite(site);
            break;
        case 3:
            if (tnJointImp* joint = pick(joints(), index))
                deletejoint(joint);
            break;
        case 4:
            if (tnJointImp* joint = pick(joints(), index))
                tnJoint::destroy(joint);
            break;
        case 5:
            if (tnConstraint* constraint = pick(constraints(), index))
                DeleteConstraint(constraint);
            break;
        case 6: {
            tnObject* owner = in.byte() & 1 ? static_cast<tnObject*>(env)
                                            : pick(figures(), in.index());
            if (tnMaterialImp* material = pick(materials(owner), index))
                tnMaterialImp::destroy(owner, material);
            break;
        }
        case 7:
            if (tnMotion* motion = pick(motions(), index))
                tnMotion::destroy(motion);
            break;
        case 8:
            if (tnChannel* channel = pick(channels(), index)) {
                deletecirclistdata(&tarnchannels, channel, nullptr, nullptr);
                DeleteChannel(channel);
            }
            break;
        case 9:
            if (tnGlyph* glyph = pick(glyphs(), index))
                destroyGlyph(glyph);
            break;
        case 10:
            if (tnASMXML* document = pick(documents(), index))
                delete document;
            break;
        case 11:
            if (tnSegmentImp* segment = pick(segments(), index))
                tnSegment::editRemove(segment);
            break;
        default:
            if (tnFigureImp* figure = pick(figures(), index))
                tnFigureImp::destroy(figure);
            break;
        }
    }

    void rename(Bytes& in)
    {
        const int which = in.byte();
        const int index = in.index();
        const std::string name = in.name();
        tnObject* object = nullptr;
        switch (which % 10) {
        case 0: object = pick(figures(), index); break;
        case 1: object = pick(segments(), index); break;
        case 2: object = pick(sites(), index); break;
        case 3: object = pick(joints(), index); break;
        case 4: object = pick(constraints(), index); break;
        case 5: object = pick(materials(env), index); break;
        case 6: object = pick(groups(), index); break;
        case 7: object = pick(motions(), index); break;
        case 8: object = pick(channels(), index); break;
        default: object = pick(glyphs(), index); break;
        }
        if (object)
            object->setName(name.c_str());
    }

    void create(Bytes& in)
    {
        const int which = in.byte();
        switch (which % 14) {
        case 0: {
            tnFigureImp* figure = NewFigure(in.name().c_str());
            tnSiteImp* root = NewSite("base", NewSegment("body", figure));
            figure->setRootSite(root);
            figure->setBeingRead(0);
            break;
        }
        case 1:
            if (tnFigureImp* figure = pick(figures(), in.index()))
                NewSegment(in.name().c_str(), figure);
            break;
        case 2:
            if (tnSegmentImp* segment = pick(segments(), in.index())) {
                tnSiteImp* site = NewSite(in.name().c_str(), segment);
                gMatrix at;
                at.setTranslation(gVector(in.number(), in.number(), in.number()));
                site->setLocation(&at);
            }
            break;
        case 3: {
            tnSiteImp* from = pick(sites(), in.index());
            tnSiteImp* to = pick(sites(), in.index());
            if (from && to && from != to)
                CreateJoint(from, to);
            break;
        }
        case 4: goalConstraint(in); break;
        case 5:
            if (tnJointImp* joint = pick(joints(), in.index())) {
                float values[6] = {in.number() / 100, in.number() / 100, 0, 0, 0, 0};
                SetPreferredAngle(joint, values, nullptr);
            }
            break;
        case 6:
            if (tnJointImp* joint = pick(joints(), in.index())) {
                float values[6] = {in.number() / 100, in.number() / 100, 0, 0, 0, 0};
                SetJointLimitSpring(joint, values, nullptr);
            }
            break;
        case 7: CreateHoldConstraint(pick(sites(), in.index()), nullptr); break;
        case 8: {
            tnObject* owner = in.byte() & 1 ? static_cast<tnObject*>(env)
                                            : pick(figures(), in.index());
            tnMaterialImp* material = tnMaterialImp::create(in.name().c_str(), owner);
            // Only a segment with a surface writes its materials line.
            tnSegmentImp* segment = pick(segments(), in.index());
            if (segment && segment->getPsurf())
                segment->setMaterial(material);
            break;
        }
        case 9:
            if (tnJointImp* joint = pick(joints(), in.index())) {
                auto* figure = static_cast<tnFigureImp*>(joint->getFigure());
                new tnGroupJoints(in.name().c_str(), 1, figure);  // the figure owns it
            }
            break;
        case 10: motion(in); break;
        case 11: InitChannels(&tarnchannels, in.byte() % 16); break;
        case 12: glyph(in); break;
        default:
            if (documents().size() < 3)
                loadDocument();
            break;
        }
    }

    void goalConstraint(Bytes& in)
    {
        static const int kinds[][2] = {
            {tnConstraint::none, tnConstraint::point_to_point},
            {tnConstraint::align_frame, tnConstraint::point_to_point},
            {tnConstraint::none, tnConstraint::point_to_line},
            {tnConstraint::none, tnConstraint::point_to_plane},
            {tnConstraint::aim, tnConstraint::none},
            {tnConstraint::view, tnConstraint::none},
            {tnConstraint::align_direction, tnConstraint::point_to_point},
            {tnConstraint::planar_direction, tnConstraint::none}};
        tnSiteImp* end = pick(sites(), in.index());
        if (!end)
            return;
        tnConstraint* c = tnConstraint::create(in.name().c_str());
        c->setEndEffectorSite(end);
        const int kind = in.byte();
        c->setObjectiveTypes(kinds[kind % 8][0], kinds[kind % 8][1]);
        switch (in.byte() % 4) {
        case 0: c->setGoalSite(pick(sites(), in.index())); break;
        case 1: {
            gMatrix m;
            m.setTranslation(gVector(in.number(), in.number(), in.number()));
            c->setGoalTransform(&m);
            break;
        }
        case 2:
            if (tnSegmentImp* segment = pick(segments(), in.index())) {
                gMatrix m;
                c->setGoalRelativeSegment(segment, &m);
            }
            break;
        default: break;
        }
        if (in.byte() & 1)
            c->setStartJoint(pick(joints(), in.index()));
        c->setPriority(in.byte() % 3);
        c->addToList();
        if (in.byte() & 1)
            OrderConstraints(10);
    }

    void motion(Bytes& in)
    {
        tnFigureImp* figure = pick(figures(), in.index());
        tnMotion* m = nullptr;
        switch (in.byte() % 7) {
        case 0:
            if (figure) {
                auto* joints =
                    static_cast<tnJointMotion*>(CreateJointMotion(in.name().c_str(), figure));
                if (joints)
                    joints->addFigureJoints(figure, 1);
                m = joints;
            }
            break;
        case 1: m = tnMotion::create(22, in.name().c_str(), figure); break;
        case 2:
            if (tnSegmentImp* segment = pick(segments(), in.index()))
                m = new tnScaleSegMotion(in.name().c_str(), segment);
            break;
        case 3:
            if (tnMaterialImp* material = pick(materials(env), in.index()))
                m = new tnColorMotion(in.name().c_str(), material);
            break;
        case 4:
            if (figure) {
                auto* attach = new tnTimedAttach(in.name().c_str(), figure);
                attach->setParams(pick(sites(), in.index()));
                m = attach;
            }
            break;
        case 5:
            if (figure && figure->getHuman())
                m = tnMotion::create(35 + in.byte() % 16, in.name().c_str(), figure);
            break;
        default:
            if (figure && figure->getHuman()) {
                tnSegmentImp* segment = pick(segments(), in.index());
                if (segment && segment->getFullName())
                    m = armMotionHeldTo(segment->getFullName());
            }
            break;
        }
        schedule(m, in.byte() % 8, in.byte() % 8);
    }

    void glyph(Bytes& in)
    {
        switch (in.byte() % 5) {
        case 0:
            if (tnSiteImp* site = pick(sites(), in.index()))
                tnSiteGlyph::create(site);
            break;
        case 1:
            if (tnSegmentImp* segment = pick(segments(), in.index()))
                tnSegmentTraceGlyph::create(segment);
            break;
        case 2:
            if (tnFigureImp* figure = pick(figures(), in.index()))
                tnGhostGlyph::create(figure);
            break;
        case 3:
            if (tnFigureImp* figure = pick(figures(), in.index()))
                tnProjectionGlyph::create(figure);
            break;
        default:
            for (tnFigureImp* figure : figures())
                if (figure->getHuman()) {
                    tnViewConeGlyph::create(figure->getHuman(), tnViewConeGlyph::RIGHT_EYE, 40, 20);
                    break;
                }
            break;
        }
    }

    void merge(Bytes& in)
    {
        if (in.byte() & 1) {
            tnSiteImp* a = pick(sites(), in.index());
            tnSiteImp* b = pick(sites(), in.index());
            if (a && b && a != b)
                tnJoint::createBetweenSites(a, b);
        } else {
            tnSegmentImp* a = pick(segments(), in.index());
            tnSegmentImp* b = pick(segments(), in.index());
            if (a && b && a != b)
                tnSegment::editMerge(a, b);
        }
    }

    static void solve(Bytes& in)
    {
        if (in.byte() & 1) {
            if (tnConstraint* constraint = pick(constraints(), in.index()))
                tnConstraint::evaluate(constraint, 5, 1);
        } else {
            OrderConstraints(5);
            tnConstraint::evaluateSet(env->getConstraints(), 5, 1);
        }
    }

    static void step(int ticks)
    {
        tn.simulationMode = 1;
        for (int i = 0; i < ticks; ++i)
            tnSim::advance();
    }

    static void play(Bytes& in)
    {
        switch (in.byte() % 3) {
        case 0: tn.timeline->execute(in.byte() & 1); break;
        case 1: tn.timeline->playback(1, "forward", -1, -1); break;
        default: stopTimeline(); break;
        }
        step(in.byte() % 4 + 1);
    }

    static void record(Bytes& in)
    {
        InitChannels(&tarnchannels, 8);
        tn.timeline->setFrame(in.byte() % 8);
        GrabChannels(tarnchannels, in.byte() % 8, 1);
        if (in.byte() & 1)
            tn.timeline->setTime(in.byte() % 8, 1);
    }

    static void setJointValues(Bytes& in)
    {
        tnJointImp* joint = pick(joints(), in.index());
        if (!joint)
            return;
        float values[6];
        for (float& v : values)
            v = in.number();
        switch (in.byte() % 3) {
        case 0: SetJointLimits(joint, values, nullptr); break;
        case 1: SetJointLimits(joint, nullptr, values); break;
        default: SetJointAngles(joint, values, 0); break;
        }
    }

    static void moveSite(Bytes& in)
    {
        if (tnSiteImp* site = pick(sites(), in.index())) {
            gMatrix at;
            at.setTranslation(gVector(in.number(), in.number(), in.number()));
            site->setLocation(&at);
        }
    }

    static void editTimes(Bytes& in)
    {
        if (in.byte() & 1) {
            tn.timeline->insertTime(in.frames(), in.frames());
        } else if (tnMotion* motion = pick(motions(), in.index())) {
            motion->setStartTime(in.frames());
            motion->setDuration(in.frames());
            motion->updatetime();
        }
    }

    // The figure written to a file of its own, which the scene then refers to while it is
    // unmodified.
    void writeFigureFile(Bytes& in)
    {
        if (tnFigureImp* figure = pick(figures(), in.index())) {
            const std::string path = m_scratch + "/figure" + std::to_string(in.byte() % 4) + ".fig";
            WriteFigureFile(figure, path.c_str(), 1, 0, nullptr, 0);
        }
    }

    // The last figure of the scene that carries a human, or null.
    static tnFigureImp* humanFigure()
    {
        tnFigureImp* figure = nullptr;
        for (tnFigureImp* f : figures())
            if (f->getHuman())
                figure = f;
        return figure;
    }

    static gMatrix goal(Bytes& in)
    {
        gMatrix m;
        m.setTranslation(gVector(in.number(), in.number(), in.number()));
        return m;
    }

    static void humanControl(Bytes& in)
    {
        tnFigureImp* figure = humanFigure();
        if (!figure)
            return;
        const int side = in.byte() % 2;
        tnHuman* human = figure->getHuman();
        switch (in.byte() % 12) {
        case 0: SetBalanceControl(figure, in.byte() % 4, 0.5f, 0.5f); break;
        case 1: SetHandControl(figure, in.byte() % 6, side, 0, pick(segments(), in.index())); break;
        case 2: SetFootControl(figure, in.byte() % 4, side, pick(segments(), in.index())); break;
        case 3: SetTorsoControl(figure, in.byte() % 3); break;
        case 4: SetFootSupport(figure, side); break;
        // A figure hanging from nothing is destroyed, with its human, by its next placement.
        case 5: figure->getRootJoint()->assignConnectivity(nullptr, nullptr); break;
        case 6:
            human->setBalanceControl(static_cast<tnHuman::balanceCtrlType>(in.byte() % 6), 0.5f, 0);
            break;
        case 7: human->setSupport(static_cast<tnHuman::supportType>(in.byte() % 4)); break;
        case 8: pose(in, human); break;
        case 9: behaviours(in, human); break;
        case 10: humanMotion(in, figure); break;
        default: stuffBoundSets(in); break;
        }
    }

    static void pose(Bytes& in, tnHuman* human)
    {
        switch (in.byte() % 3) {
        case 0: human->bodyNeutral(); break;
        case 1: human->poseBody("neutral"); break;
        default: {
            gList* postures = human->getFigure()->getPostures();
            human->poseBody(pick(gList::snapshot<tnPosture>(postures), in.index()));
            break;
        }
        }
    }

    // The human's own controls stored and given back with another balance and feet.
    static void behaviours(Bytes& in, tnHuman* human)
    {
        humanBehavior record;
        tnHumanUtility::storeBehaviors(human, &record);
        record.balanceType = static_cast<tnHuman::balanceCtrlType>(in.byte() % 6);
        for (humanBehavior::Foot& foot : record.feet)
            foot.type = static_cast<tnHuman::footCtrlType>(in.byte() % 4);
        tnHumanUtility::applyBehaviors(human, record);
    }

    // A foot motion read: setting it up hands the support to the other foot.
    static void humanMotion(Bytes& in, tnFigureImp* figure)
    {
        const std::string goal = "trans(" + std::to_string(in.byte() % 20) + ",0,0)";
        const std::string text = "motion " + in.name() + " { figure = (figure)" +
                                 std::string(figure->getName()) +
                                 "; type = \"human_foot\"; data = (" + goal + ", " +
                                 std::to_string(in.byte() % 2) + ", 1); }";
        ReadTamselString(text.c_str());
    }

    // Empty, or a call that answered 1 for an object that went under it.
    std::string humanOrMotionCall(Bytes& in, int kind)
    {
        switch (kind % 10) {
        case 0: manipulate(in); break;
        case 1: humanSetUp(in); break;
        case 2: humanFunction(in); break;
        case 3: humanSetter(in); break;
        case 4: restoreBehaviours(in); break;
        case 5: motionTime(in); break;
        case 6: return motionParams(in);
        case 7: destroyingCallback(in); break;
        case 8: secondTimeline(in); break;
        default: return poseAnswered(in);
        }
        return std::string();
    }

    // A body part dragged, which may hand the support over; the drag takes effect at the next step.
    static void manipulate(Bytes& in)
    {
        tnFigureImp* figure = humanFigure();
        if (!figure)
            return;
        tnHuman* human = figure->getHuman();
        const auto side = static_cast<tnHuman::sides>(in.byte() % 2);
        switch (in.byte() % 7) {
        case 0: human->moveHeel(side, goal(in)); break;
        case 1: human->moveFoot(side, goal(in)); break;
        case 2: human->moveBalance(goal(in)); break;
        case 3: human->rotatePelvis(goal(in)); break;
        case 4: human->moveHead(goal(in)); break;
        case 5: human->moveEyes(goal(in)); break;
        default: {
            const auto base = static_cast<tnHuman::armJoint>(in.byte() % 2);
            const auto end = static_cast<tnHuman::armEndEff>(in.byte() % 3);
            human->moveArm(side, base, end, pick(sites(), in.index()), goal(in));
            break;
        }
        }
        if (in.byte() & 1)
            step(1);
    }

    // A figure made a human, with or without its constraints; or the test human read again, made a
    // human without them.
    void humanSetUp(Bytes& in)
    {
        tnFigureImp* figure = pick(figures(), in.index());
        switch (in.byte() % 6) {
        case 0: InitHumanFigure(figure); break;
        case 1: InitHumanFigureConstraints(figure); break;
        case 2: SetFigureSupport(figure, in.byte() % 5); break;
        case 3: tnHuman::initHuman(figure); break;
        case 4: {
            // Loading a scene offers every figure to the human model (tnScene::initHumans).
            const std::string path = m_scratch + "/nothing.env";
            writeFile(path, "\n");
            env->load(path.c_str());
            break;
        }
        default:
            // The file names its parts by the figure's name: it reads only once the human went.
            if (!env->findFigure("human"))
                if (tnFigureImp* again = readHuman())
                    InitHumanFigure(again);
            break;
        }
    }

    // The flat functions that run or ask the human's behaviours, on any figure.
    static void humanFunction(Bytes& in)
    {
        tnFigureImp* figure = pick(figures(), in.index());
        float point[3], left[3], right[3], direction[3];
        gMatrix body;
        switch (in.byte() % 13) {
        case 0: ReleaseBehaviorConstraint(pick(constraints(), in.index())); break;
        case 1: ComputeFootBalancePoint(figure, point, left, right, direction); break;
        case 2: FindFootBalanceInterp(&point[0], &point[1], figure); break;
        case 3: ComputeBodyTrans(figure, &body); break;
        case 4: ExecuteBehaviorFunctions(); break;
        case 5: ExecutePostBehaviorFunctions(); break;
        case 6: BalanceBehavior(figure); break;
        case 7: PelvisBehavior(figure); break;
        case 8: RootBehavior(figure); break;
        case 9: HandBehavior(figure); break;
        case 10: SupportPoly(figure); break;
        case 11: VerticalizeTorso(figure); break;
        default: (in.byte() & 1) ? BalanceSteppingBehavior(figure) : PelvisSteppingBehavior(figure); break;
        }
    }

    // The flat control setters on any figure, a human or not, going or not.
    static void humanSetter(Bytes& in)
    {
        tnFigureImp* figure = pick(figures(), in.index());
        const int side = in.byte() % 3;
        switch (in.byte() % 7) {
        case 0: SetBalanceControl(figure, in.byte() % 7, in.number(), in.number()); break;
        case 1: SetFootControl(figure, in.byte() % 5, side, pick(segments(), in.index())); break;
        case 2: SetFootSupport(figure, side); break;
        case 3: SetHandControl(figure, in.byte() % 7, side, in.byte() % 3, pick(sites(), in.index())); break;
        case 4: SetKneeControl(figure, in.byte() % 4, side); break;
        case 5: SetTorsoControl(figure, in.byte() % 4); break;
        default: SetFigureSupport(figure, in.byte() % 5); break;
        }
    }

    // The human's controls kept in a snapshot, now or earlier in the sequence, and given back as
    // they were or with another balance, feet and arms.
    void restoreBehaviours(Bytes& in)
    {
        tnFigureImp* figure = humanFigure();
        if (!figure)
            return;
        const uint8_t how = in.byte();
        if (!m_snapshot || (how & 1)) {
            m_snapshot = std::make_unique<humanBehaviors>();
            storeHumanBehaviors(figure->getHuman(), m_snapshot.get());
        }
        if (how & 2) {
            m_snapshot->balanceControlType = static_cast<tnHuman::balanceCtrlType>(in.byte() % 6);
            for (legBehavior& leg : m_snapshot->legs)
                leg.footControlType = static_cast<tnHuman::footCtrlType>(in.byte() % 4);
            for (armBehavior& arm : m_snapshot->arms)
                arm.armControlType = static_cast<tnHuman::armCtrlType>(in.byte() % 4);
        }
        restoreHumanBehaviors(figure->getHuman(), *m_snapshot);
    }

    // A motion, or the default group's own motion, brought up to date with its span.
    static void motionTime(Bytes& in)
    {
        if (in.byte() & 1) {
            if (defaultms && defaultms->getGroupMotion())
                defaultms->getGroupMotion()->updatetime();
        } else if (tnMotion* motion = pick(motions(), in.index())) {
            motion->updatetime();
        }
    }

    // A human motion given new parameters, by its kind; one that went under the call must not
    // answer 1.
    static std::string motionParams(Bytes& in)
    {
        tnMotion* m = pick(motions(), in.index());
        const tnHandle<tnMotion> held(m);
        const int answer = setParams(in, m);
        if (m && answer == 1 && !held.get())
            return "setParams answered 1 for a motion that went under it";
        return std::string();
    }

    static int setParams(Bytes& in, tnMotion* m)
    {
        const int side = in.byte() % 3;
        if (auto* foot = dynamic_cast<tnHumanFootMotion*>(m))
            return foot->setParams(side, goal(in));
        if (auto* control = dynamic_cast<tnHumanFootControlMotion*>(m))
            return control->setParams(side, in.byte() % 5, pick(segments(), in.index()));
        if (auto* knee = dynamic_cast<tnHumanKneeControlMotion*>(m))
            return knee->setParams(side, in.byte() % 4);
        if (auto* heel = dynamic_cast<tnHumanHeelMotion*>(m))
            return heel->setParams(side, in.number(), in.number());
        if (auto* arm = dynamic_cast<tnHumanArmMotion*>(m))
            return arm->setParams(side, in.byte() % 3, in.byte() % 3, pick(sites(), in.index()), goal(in));
        if (auto* balance = dynamic_cast<tnHumanBalanceMotion*>(m))
            return balance->setParams(in.byte() % 3, in.number(), in.number(), goal(in));
        if (auto* pelvis = dynamic_cast<tnHumanPelvisMotion*>(m))
            return pelvis->setParams(goal(in));
        if (auto* head = dynamic_cast<tnHumanHeadMotion*>(m))
            return head->setParams(goal(in));
        if (auto* stepping = dynamic_cast<tnHumanStepMotion*>(m))
            return stepping->setParams(side, goal(in), in.number(), in.number(), in.number());
        if (auto* human = dynamic_cast<tnHumanMotion*>(m))
            return human->setParams();
        return 0;
    }

    // A figure posed by a posture of its own (taken now or earlier) or by name, or the human posed
    // from a posture file;
    // a pose that destroyed the figure must not answer 1.
    std::string poseAnswered(Bytes& in)
    {
        tnFigureImp* figure = in.byte() & 1 ? humanFigure() : pick(figures(), in.index());
        if (!figure)
            return std::string();
        const tnHandle<tnFigureImp> held(figure);
        int answer = 0;
        switch (in.byte() % 3) {
        case 0: {
            // A posture taken now holds the figure's location, which places the figure.
            tnPosture* posture = pick(gList::snapshot<tnPosture>(figure->getPostures()), in.index());
            if (!posture || (in.byte() & 1))
                posture = tnPosture::create(figure, "here");
            answer = figure->pose(posture);
            break;
        }
        case 1: answer = figure->pose("neutral"); break;
        default:
            if (tnHuman* human = figure->getHuman()) {
                const std::string file = m_root + "/tests/data/human/seated_erect.post";
                answer = human->poseFromFile("seated_erect", file.c_str());
            }
            break;
        }
        if (answer == 1 && !held.get())
            return "a pose answered 1 although it destroyed its figure";
        return std::string();
    }

    // The callback lists a tick, a step, the timeline or a manipulation fires.
    static const char* callbackList(int index)
    {
        static const char* lists[] = {"manip_pre", "manip_prebehave", "manip_postbehave",
                                      "manip_post_eval_constr", "manip_post", "simulation_pre",
                                      "motion_pre_advance", "motion_post_generate",
                                      "motion_post_advance"};
        return lists[index % (sizeof lists / sizeof *lists)];
    }

    // What a destroying callback holds: the figure it destroys once, and how.
    struct Doomed {
        tnHandle<tnFigureImp> figure;
        bool deleted;  // DeleteFigure, else tnFigureImp::destroy
        std::string list;
    };

    static int destroyFigure(void* data, tnCallback*)
    {
        auto* doomed = static_cast<Doomed*>(data);
        if (tnFigureImp* figure = doomed->figure.get()) {
            doomed->figure = tnHandle<tnFigureImp>();
            if (doomed->deleted)
                DeleteFigure(figure);
            else
                tnFigureImp::destroy(figure);
        }
        return 0;
    }

    // A callback that destroys a figure bound on a list, then a call that fires the list.
    void destroyingCallback(Bytes& in)
    {
        tnFigureImp* figure = in.byte() & 1 ? humanFigure() : pick(figures(), in.index());
        if (!figure)
            return;
        m_doomed.push_back(Doomed{tnHandle<tnFigureImp>(figure), (in.byte() & 1) != 0,
                                  callbackList(in.byte())});
        tnSim::bindCallback(m_doomed.back().list.c_str(), "lifetime", destroyFigure, &m_doomed.back());
        fire(in);
    }

    static void fire(Bytes& in)
    {
        tnFigureImp* figure = humanFigure();
        auto* human = figure ? dynamic_cast<tnHumanImp*>(figure->getHuman()) : nullptr;
        switch (in.byte() % 4) {
        case 0:
            if (human)
                human->execPoseMotion(nullptr);
            break;
        case 1:
            if (human)
                human->moveFoot(static_cast<tnHuman::sides>(in.byte() % 2), goal(in));
            step(1);
            break;
        case 2: tn.timeline->execute(0); step(2); break;
        default: step(in.byte() % 3 + 1); break;
        }
    }

    void unbindCallbacks()
    {
        for (Doomed& doomed : m_doomed)
            while (tnCallback* bound = tnSim::findCallbackByFunction(doomed.list.c_str(), destroyFigure, &doomed))
                tnSim::unbindCallback(bound);
        m_doomed.clear();
        for (const std::string& list : m_deleting)
            while (tnCallback* bound =
                       tnSim::findCallbackByFunction(list.c_str(), deleteSecond, this))
                tnSim::unbindCallback(bound);
        m_deleting.clear();
    }

    // A motion added to a second timeline too, taken off it, or the second timeline run or gone;
    // choices of 240 and up play it, or bind a callback that deletes it, and run a timeline.
    void secondTimeline(Bytes& in)
    {
        if (!m_second)
            m_second = std::make_unique<tnTimeline>();
        tnMotion* motion = pick(motions(), in.index());
        const uint8_t choice = in.byte();
        if (choice >= 240)
            return runWithSecondTimeline(in, choice);
        switch (choice % 4) {
        case 0:
            if (motion)
                m_second->add(motion);
            break;
        case 1:
            if (motion)
                m_second->remove(motion);
            break;
        case 2: m_second->execute(0); break;
        default: m_second.reset(); break;
        }
    }

    // The second timeline or the scene's executed, set to a frame or played frame by frame (the
    // second may play while the scene's is asked to), after a callback that deletes the second
    // timeline was bound where the choice says, then a few ticks.
    void runWithSecondTimeline(Bytes& in, uint8_t choice)
    {
        static const char* types[] = {"forward", "backward", "loop forward", "loop backward",
                                      "swing"};
        static const char* lists[] = {"tnTimeline::setTime", "tnPlayback::terminate",
                                      "motion_pre_advance", "tn_simfunc"};
        if (choice & 1) {
            m_deleting.emplace_back(lists[in.byte() % 4]);
            tnSim::bindCallback(m_deleting.back().c_str(), "lifetime", deleteSecond, this);
        }
        tnTimeline* timeline = choice & 2 ? tn.timeline : m_second.get();
        switch (in.byte() % 3) {
        case 0: timeline->execute(in.byte() & 1); break;
        case 1: timeline->setTime(in.byte() % 8, 1); break;
        default: timeline->playback(1, types[in.byte() % 5], -1, -1); break;
        }
        step(in.byte() % 4 + 1);
    }

    // Deletes the second timeline once, whatever call of it is under way.
    static int deleteSecond(void* data, tnCallback* self)
    {
        auto* driver = static_cast<Driver*>(data);
        if (driver->m_second) {
            driver->m_second.reset();
            tnSim::unbindCallback(self);
        }
        return 1;
    }

    // Each bound channel set stuffs a frame, and the scene's channels another.
    static void stuffBoundSets(Bytes& in)
    {
        const int frame = in.byte() % 8;
        for (auto* bound : gList::snapshot<tnBoundChannelSet>(tnBoundChannelSet::globalList))
            bound->stuff(frame, 0.5f * (in.byte() % 3));
        tn.timeline->setTime(frame, in.byte() & 1);
    }

    static void moveDocument(Bytes& in)
    {
        tnASMXML* document = pick(documents(), in.index());
        if (!document)
            return;
        const int count = std::max(1, document->getNumObjects());
        gList* node = circlistnth(document->getObjects(), in.index() % count);
        if (tnASMXMLObject* object = tnASMXMLObject::resolve(node)) {
            gMatrix m;
            m.setTranslation(gVector(in.number(), in.number(), in.number()));
            object->setLocation(m);
        }
        if (in.byte() & 1)
            document->save();
    }

    // The primitive edits the surface alone: as the segment's own edits do, the caller marks the
    // segment modified, so that the writer saves the surface beside the scene.
    static void editSurface(Bytes& in)
    {
        tnSegmentImp* segment = pick(segments(), in.index());
        tnPsurf* surface = segment ? segment->getPsurf() : nullptr;
        if (surface && deletenode(surface, in.index(), in.byte() & 1))
            segment->setModified(1);
    }

    // A left-leaning expression read while the scene stands. The parser's tests take the very long
    // ones (LongOperatorChains...): here each input stays cheap.
    static void evaluate(Bytes& in)
    {
        const int count = (in.byte() | in.byte() << 8) % 2000;
        const char* op = in.byte() & 1 ? " ^ 1" : " + 1";
        std::string text = "lifetime_value = 1";
        for (int i = 0; i < count; ++i)
            text += op;
        ReadTamselString((text + ";").c_str());
    }

    // The scene written to an awkward path: a symbolic link, a long name, an empty path or one
    // that names a directory.
    void saveTo(Bytes& in)
    {
        std::string path;
        switch (in.byte() % 4) {
        case 0: {
            path = m_scratch + "/link.env";
            unlink(path.c_str());
            symlink("target.env", path.c_str());
            break;
        }
        case 1: path = m_scratch + "/" + std::string(246, 'n') + ".env"; break;
        case 2: path = ""; break;
        default: path = m_scratch + "/x.env/"; break;
        }
        env->save(path.c_str(), 0);
    }

    static void deleteConstraints(Bytes& in)
    {
        switch (in.byte() % 5) {
        case 0: DeleteConstraints(in.byte() & 1); break;
        case 1: DropConstraintsWhere([&](tnConstraint*) { return in.byte() & 1; }); break;
        case 2:
            if (tnFigureImp* figure = pick(figures(), in.index()))
                DeleteFigureConstraints(figure);
            break;
        case 3:
            if (tnFigureImp* figure = pick(figures(), in.index()))
                DeleteStartingConstraints(figure);
            break;
        default: DeleteConstraintSets(); break;
        }
    }

    static std::vector<tnPath*> paths() { return gList::snapshot<tnPath>(tnPath::_list); }

    // A new path, a path edited, or a motion that runs a path or plays a new take.
    static void pathOrTake(Bytes& in)
    {
        tnPath* path = pick(paths(), in.index());
        const int points = path ? path->numPoints() : 0;
        tnSite* point = points ? path->nthPoint(in.index() % points) : nullptr;
        switch (in.byte() % 6) {
        case 0: tnPath::create(in.name().c_str()); break;
        case 1:
            if (path)
                path->newPoint(in.byte() % 4 - 1);
            break;
        case 2:
            if (path && point)
                path->deletePoint(point);
            break;
        case 3:
            if (path && point && (in.byte() & 1))
                path->reverse();
            else if (path && point)
                path->reversepoint(point);
            break;
        case 4: pathMotion(in, path); break;
        default: take(in); break;
        }
    }

    static void pathMotion(Bytes& in, tnPath* path)
    {
        if (!path)
            return;
        tnSegmentImp* segment = path->getSegment();
        const std::string name = in.name();
        tnFigureImp* carried = pick(figures(), in.index());
        tnPathMotion* motion = in.byte() & 1 && carried
                                   ? new tnFigurePathMotion(name.c_str(), segment, carried)
                                   : new tnPathMotion(name.c_str(), segment);
        motion->setParams(in.byte() & 1 ? tnPathMotion::FORWARD : tnPathMotion::REVERSE);
        schedule(motion, in.byte() % 8, in.byte() % 8);
    }

    // A take of a joint and its figure, a few frames grabbed, played by a channel-set motion.
    static void take(Bytes& in)
    {
        tnJointImp* joint = pick(joints(), in.index());
        if (!joint)
            return;
        gList* objects = nullptr;
        appendcirclist(&objects, static_cast<tnObject*>(joint));
        tnBoundChannelSet* bound = tnBoundChannelSet::createEmpty(in.name().c_str(), objects);
        killcirclist(&objects, nullptr);
        bound->resize(in.byte() % 4 + 1);
        for (int frame = 0; frame <= bound->getSize(); ++frame)
            bound->grab(frame);
        tnChannelSetMotion* motion = tnChannelSetMotion::create(in.name().c_str(), bound);
        if (motion)
            motion->setParams(in.byte() & 1);
        schedule(motion, in.byte() % 8, in.byte() % 8);
    }

    static void segmentProperty(Bytes& in)
    {
        if (tnSegmentImp* segment = pick(segments(), in.index()))
            segment->setProperty("load_note", tnValue(in.number()));
    }

    std::string m_root;
    std::string m_scratch;
    std::map<std::string, Surface> m_surfaces;
    std::string m_document;     // the product-structure document's text
    std::string m_firstColour;  // the defined colour the driver took first
    std::unique_ptr<humanBehaviors> m_snapshot;  // behaviours stored earlier in the sequence
    std::list<Doomed> m_doomed;                   // what the destroying callbacks hold
    std::unique_ptr<tnTimeline> m_second;         // the second timeline, once a call made it
    std::vector<std::string> m_deleting;          // lists bound with a callback that deletes it
    static constexpr int MOST_ROUND_TRIPS = 4;  // that a sequence asks for
    static constexpr int SOLVER_ITERATIONS = 100;  // per solve
    int m_roundTrips = 0;
    bool m_edges = false;  // the sequence handed out the edges of a float
    std::string* m_trace = nullptr;
};

}  // namespace lifetime
