// The motions' rows of the calls made on a figure cut loose (GoingFigureCalls.h): each motion
// kind's setParams, init, updatetime and actions, motion groups, the timeline and channels.
#include <functional>
#include <string>

#include "gList.h"
#include "human/GoingFigureCalls.h"
#include "tnBoundChannelSet.h"
#include "tnChannel.h"
#include "tnChannelSetMotion.h"
#include "tnFigureImp.h"
#include "tnGenericMotions.h"
#include "tnGlobal.h"
#include "tnHumanArmMotion.h"
#include "tnHumanBalanceMotion.h"
#include "tnHumanFootMotion.h"
#include "tnHumanHeadMotion.h"
#include "tnHumanImp.h"
#include "tnHumanPelvisMotion.h"
#include "tnHumanStepMotion.h"
#include "tnHumanTorsoMotion.h"
#include "tnJointMotion.h"
#include "tnMotionGroup.h"
#include "tnPosture.h"
#include "tnPy.h"
#include "tnReaders.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnTimeline.h"

namespace going {

namespace {

using Human = tnHumanImp*;

// The row's motion, made while the figure still hangs (each row runs in a child of its own).
tnMotion* made = nullptr;

// The figure is looked up by name instead of through a kept pointer, because a pointer to it would
// dangle once the figure is destroyed.
bool figureWent() { return env->findFigure("human") == nullptr; }

// A call whose placement destroyed the figure answers a failure; most calls of a figure that
// stays answer as usual, which the motions' own tests cover.
bool answered(int result) { return !figureWent() || result == 0; }

// Row 3 of the matrix holds the translation, so the goal is palm site 0 as it stands now, raised
// by 5 in y. It is read from the current pose each time, which keeps the goal close to the hand
// but different from where it already is.
gMatrix palmGoal(Human h)
{
    gMatrix m;
    h->getPalmSite(0)->getGlobal(m);
    m.m[3][1] += 5.0f;
    return m;
}

// The same idea as palmGoal for the toes of the given side, shifted by 10 along z so that the foot
// has somewhere to go.
gMatrix footGoal(Human h, int side)
{
    gMatrix m;
    h->getToesSite(side)->getGlobal(m);
    m.m[3][2] += 10.0f;
    return m;
}

// A motion kind: its code and its setParams with values that make it move the human.
struct Kind {
    const char* name;
    // This code chooses the class that tnMotion::create makes. It has to agree with the class the
    // params lambda casts to, because nothing checks the pair.
    int code;
    std::function<int(tnMotion*, Human)> params;
};

// A static_cast does no check at run time, so a kind whose code makes some other class would have
// its setParams called on the wrong type.
template <class M>
M* as(tnMotion* m)
{
    return static_cast<M*>(m);
}

// Each entry here yields six rows in addKindRows. Those rows keep pointers to the entries, so the
// table must have static storage. The goals inside the lambdas are worked out when params is
// called, from the pose at that moment.
const Kind kinds[] = {
    {"balance", 44,
     [](tnMotion* m, Human) { return as<tnHumanBalanceMotion>(m)->setParams(0, 0.9f, 0.1f, gMatrix()); }},
    {"balance control", 45,
     [](tnMotion* m, Human) {
         return as<tnHumanBalanceControlMotion>(m)->setParams(tnHuman::HOLD_POSITION, 0.5f, 0.0f);
     }},
    {"step", 50,
     [](tnMotion* m, Human h) {
         return as<tnHumanStepMotion>(m)->setParams(1, footGoal(h, 1), 5.0f, 0.3f, 1.0f);
     }},
    {"foot", 41, [](tnMotion* m, Human h) { return as<tnHumanFootMotion>(m)->setParams(0, footGoal(h, 0)); }},
    {"foot control", 46,
     [](tnMotion* m, Human) {
         return as<tnHumanFootControlMotion>(m)->setParams(2, tnHuman::FOOT_RELEASE, nullptr);
     }},
    {"knee control", 48,
     [](tnMotion* m, Human) {
         return as<tnHumanKneeControlMotion>(m)->setParams(2, tnHuman::KNEE_KEEP_VERTICAL);
     }},
    {"heel", 49, [](tnMotion* m, Human) { return as<tnHumanHeelMotion>(m)->setParams(0, 5.0f, 2.0f); }},
    {"arm", 35,
     [](tnMotion* m, Human h) {
         return as<tnHumanArmMotion>(m)->setParams(0, tnHuman::ARM_WAIST, 1, nullptr, palmGoal(h));
     }},
    {"arm control", 36,
     [](tnMotion* m, Human) {
         return as<tnHumanArmControlMotion>(m)->setParams(2, tnHuman::ARM_RELEASE, tnHuman::ARM_WAIST,
                                                          nullptr);
     }},
    {"head", 42, [](tnMotion* m, Human) { return as<tnHumanHeadMotion>(m)->setParams(gMatrix()); }},
    {"eye", 43, [](tnMotion* m, Human) { return as<tnHumanEyeMotion>(m)->setParams(gMatrix()); }},
    {"head control", 47,
     [](tnMotion* m, Human h) {
         return as<tnHumanHeadControlMotion>(m)->setParams(tnHuman::HEAD_FIXATE, h->getPalmSite(0),
                                                           nullptr, 0);
     }},
    {"torso", 37,
     [](tnMotion* m, Human) {
         return as<tnHumanTorsoMotion>(m)->setParams(3, gVector(0.2f, 0.1f, 0.0f), 2, 15, 3, 14,
                                                     50.0f, 0);
     }},
    {"torso control", 38,
     [](tnMotion* m, Human) {
         return as<tnHumanTorsoControlMotion>(m)->setParams(tnHuman::TORSO_RELEASE, 2, 15, 3, 14,
                                                            30.0f, 0, 0);
     }},
    {"pelvis", 39, [](tnMotion* m, Human) { return as<tnHumanPelvisMotion>(m)->setParams(gMatrix()); }},
    {"pelvis control", 40,
     [](tnMotion* m, Human) {
         return as<tnHumanPelvisControlMotion>(m)->setParams(tnHuman::PELVIS_RELEASE);
     }},
    {"figure", 22,
     [](tnMotion* m, Human) {
         gMatrix end;
         end.m[3][0] = 20.0f;
         return as<tnFigureMotion>(m)->setParams(end);
     }},
    {"scale", 31,
     [](tnMotion* m, Human) {
         gVector end(1.1f, 1.1f, 1.1f);
         return as<tnScaleMotion>(m)->setParams(end);
     }},
    {"joint", 19,
     [](tnMotion* m, Human h) {
         auto* joints = as<tnJointMotion>(m);
         // The joints go in before setParams. Both calls sit in params, so the setParams row makes
         // both of them in act, while the preaction, apply and postaction rows make them in
         // prepare.
         joints->addFigureJoints(h->getFigure(), 1);
         return joints->setParams();
     }},
    {"support", 17,
     [](tnMotion* m, Human h) { return as<tnTimedAttach>(m)->setParams(h->getPalmSite(1)); }},
};

// Listed in the order a motion goes through them. prepare brings the motion up to the named step
// and act then makes that one call.
enum class Step { Params, Init, Updatetime, Pre, Apply, Post };

// Before the cut: the motion is made, and given its values unless the row calls setParams or init.
void prepare(const Kind& k, Step step, Human h)
{
    made = tnMotion::create(k.code, k.name, h->getFigure());
    // The updatetime row stops here too, so in these three rows the motion has no values from
    // params when prepare returns.
    if (!made || step == Step::Params || step == Step::Init || step == Step::Updatetime)
        return;
    k.params(made, h);
    if (step == Step::Pre)
        return;
    // The apply and postaction rows both need a motion that has begun. The postaction row also
    // gets one apply at the start time, so that it ends a motion that has already moved.
    made->preaction();
    if (step == Step::Post)
        made->apply(made->getStartTime());
}

bool act(const Kind& k, Step step, Human h)
{
    // A motion that could not be made fails the row here instead of being called through a null
    // pointer.
    if (!made)
        return false;
    switch (step) {
    case Step::Params:
        return answered(k.params(made, h));
    case Step::Init:
        return answered(made->init());
    case Step::Updatetime:
        // No result is looked at, so this row passes when the call returns at all.
        made->updatetime();
        return true;
    case Step::Pre:
        return answered(made->preaction());
    case Step::Apply:
        // One past the start time. This is the motion's first apply in the row, since prepare
        // stopped after preaction.
        return answered(made->apply(made->getStartTime() + 1));
    case Step::Post:
        return answered(made->postaction());
    }
    // All six steps return inside the switch, so this is reached just for a value outside the
    // enum.
    return false;
}

// Crosses the 20 kinds with the 6 steps, giving 120 rows with titles such as "balance motion's
// setParams".
void addKindRows(std::vector<Call>& calls)
{
    const std::pair<Step, const char*> steps[] = {
        {Step::Params, "setParams"}, {Step::Init, "init"},     {Step::Updatetime, "updatetime"},
        {Step::Pre, "preaction"},    {Step::Apply, "apply"},   {Step::Post, "postaction"}};
    for (const Kind& k : kinds)
        for (const auto& [step, what] : steps) {
            // The lambdas run after this function has returned, so they must not refer to its
            // locals. They capture a pointer into the static table and a copy of the step.
            const Kind* kind = &k;
            const Step s = step;
            calls.push_back({std::string(k.name) + " motion's " + what,
                             [kind, s](Human h, Stance) { prepare(*kind, s, h); },
                             [kind, s](Human h, Stance) { return act(*kind, s, h); }});
        }
}

// A foot motion on the timeline, in the default group, starting at frame 1: its set-up places the
// figure.
void footOnTimeline(Human h, Stance)
{
    // The motion gets a start and a duration but no setParams. Starting at 1 and lasting 3, it
    // covers time 2, which several timeline rows set as the current time. It joins both the
    // default group and the timeline, so calls on either one can reach it.
    made = tnMotion::create(41, "lift", h->getFigure());
    made->setStartTime(1);
    made->setDuration(3);
    defaultms->add(made);
    tn.timeline->add(made);
}

// A call of the timeline, group or channels that answers 1 whatever the motions did.
Call passRow(const char* what, std::function<void(Human, Stance)> before, std::function<long()> call)
{
    // The number the call returns is dropped. Such a row checks that the call comes back, not what
    // it answers.
    return {what, std::move(before), [call](Human, Stance) {
                call();
                return true;
            }};
}

// A script motion whose printed arguments read a foot motion of the human, ahead of the human's own
// foot motion in the default group: writing the group places the figure between two members.
void printerAheadOfTheFoot(Human h, Stance s)
{
    // PyDLL keeps the interpreter's lock, which the reader's own script calls need.
    tnPy::evalSimple("import ctypes\n"
                     "class PlacingPrinter:\n"
                     "    def __init__(self, *args, **kwargs):\n"
                     "        self.duration = 1.0\n"
                     "    def _printArgs(self):\n"
                     "        ctypes.PyDLL(None)._Z16ReadTamselStringPKc(b'motion s { figure = (figure)human; "
                     "type = \"human_foot\"; data = (trans(1,0,0), 0, 1); }')\n"
                     "        return ''\n");
    // The class has to be defined by the script above before this motion names it.
    ReadTamselString("motion printer { type = \"script\"; tarnscript = 1; class = \"PlacingPrinter\"; "
                     "data = (\"\"); }");
    // Added after the printer, so the foot motion is still waiting to be written when the
    // printer's arguments place the figure. In the other order its text would already be finished.
    footOnTimeline(h, s);
}

void addTimelineRows(std::vector<Call>& calls)
{
    // Points at the global's own pointer and is followed when a row runs, so a timeline set after
    // the rows were built is still the one called.
    tnTimeline* const* line = &tn.timeline;
    // Sets frame 0, one before the foot motion's start, while still in the set-up. The calls of
    // these rows then begin from a timeline that has been given a frame.
    const auto recorded = [](Human h, Stance s) {
        footOnTimeline(h, s);
        tn.timeline->setFrame(0);
    };
    // The comma drops whatever updatetime gives and supplies the long that passRow expects.
    calls.push_back(passRow("the default group's updatetime", footOnTimeline,
                            [] { return (defaultms->getGroupMotion()->updatetime(), 1L); }));
    // Moves the group to start 4 and duration 6, away from the 1 and 3 its foot motion was given.
    // The sum merely joins two calls in one expression.
    calls.push_back(passRow("a group re-timed", footOnTimeline,
                            [] { return defaultms->startFrame(4) + defaultms->duration(6); }));
    calls.push_back(passRow("timeline execute", footOnTimeline, [line] { return (*line)->execute(0); }));
    calls.push_back(passRow("timeline ticks", footOnTimeline, [line] {
        (*line)->execute(0);
        // Stops as soon as the motion system is off, and after six ticks at the latest, so the row
        // ends even if the system stays on.
        for (int i = 0; i < 6 && tn.motionSystemOn; ++i)
            tnSim::advance();
        return 1L;
    }));
    calls.push_back(passRow("timeline updateMotions", footOnTimeline, [line] {
        // The current time is written directly, at the foot motion's own start, so that
        // updateMotions is the first timeline call to meet the motion there.
        tn.currentTime = 1;
        return static_cast<long>((*line)->updateMotions());
    }));
    calls.push_back(passRow("timeline executePreActions", footOnTimeline, [line] {
        // Time 2 is past the start at 1, so the motion is already due when its preaction is asked
        // for.
        tn.currentTime = 2;
        return static_cast<long>((*line)->executePreActions());
    }));
    calls.push_back(passRow("timeline startTime", footOnTimeline, [line] {
        tn.currentTime = 2;
        return static_cast<long>((*line)->startTime(0));
    }));
    calls.push_back(passRow("timeline applyActiveMotions and executePostActions", footOnTimeline, [line] {
        // Runs the stages by hand in playing order: preactions, apply, postactions, then stopTime.
        // A figure lost in an early stage is thus followed by the later ones.
        tn.currentTime = 2;
        (*line)->executePreActions();
        (*line)->applyActiveMotions();
        return static_cast<long>((*line)->executePostActions() + (*line)->stopTime());
    }));
    calls.push_back(passRow("timeline setTime", recorded, [line] { return (*line)->setTime(0, 1); }));
    calls.push_back(passRow("timeline step", recorded, [line] { return (*line)->step(-1); }));
    calls.push_back(passRow("timeline setRealtime", recorded,
                            [line] { return (*line)->setRealtime(0.0f, 0, 1); }));
    calls.push_back(passRow("the recording channels stuffed", recorded, [] {
        StuffChannels(tarnchannels, 0, 1);
        return 1L;
    }));
    // Not a passRow, because the answer counts here: if writing the group destroyed the figure,
    // sprintmotiongroup must return 0.
    calls.push_back({"the default group written", printerAheadOfTheFoot, [](Human, Stance) {
                         std::string text;
                         return answered(sprintmotiongroup(text, defaultms, 0, 0));
                     }});
}

tnMotion* placer = nullptr;

// A script motion of the human whose steps read a foot motion of the human: each step places the
// figure, under the script motion's own call.
void placingScript(Human, Stance)
{
    // All three hooks are the same _place, so preaction, apply and postaction can each trigger the
    // placement. The class must exist before the motion that names it is read.
    tnPy::evalSimple("import ctypes\n"
                     "class PlacingScript:\n"
                     "    def __init__(self, *args, **kwargs):\n"
                     "        self.duration = 1.0\n"
                     "    def _place(self, *args):\n"
                     "        ctypes.PyDLL(None)._Z16ReadTamselStringPKc(b'motion s { figure = (figure)human; "
                     "type = \"human_foot\"; data = (trans(1,0,0), 0, 1); }')\n"
                     "    PreAction = Update = PostAction = _place\n");
    ReadTamselString("motion placer { figure = (figure)human; type = \"script\"; tarnscript = 1; "
                     "class = \"PlacingScript\"; data = (\"\"); }");
    // Cleared first, so a motion that was not found leaves null and the rows fail on their placer
    // test. The search does not stop at a match, so the last motion of that name wins.
    placer = nullptr;
    for (tnMotion* motion : tnMotion::all())
        if (motion->getName() && std::string(motion->getName()) == "placer")
            placer = motion;
}

// Each row makes its one call on a newly read motion. The apply and postaction rows make no
// preaction first.
void addScriptRows(std::vector<Call>& calls)
{
    calls.push_back({"script motion's preaction", placingScript,
                     [](Human, Stance) { return placer && answered(placer->preaction()); }});
    calls.push_back({"script motion's apply", placingScript, [](Human, Stance) {
                         return placer && answered(placer->apply(placer->getStartTime() + 1));
                     }});
    calls.push_back({"script motion's postaction", placingScript,
                     [](Human, Stance) { return placer && answered(placer->postaction()); }});
}

tnChannelSetMotion* replay = nullptr;

void boundReplay(Human h, Stance)
{
    gList* figures = nullptr;
    // The list serves to hand the figure to createEmpty and is destroyed straight after by this
    // function, which built it.
    appendcirclist(&figures, h->getFigure());
    tnBoundChannelSet* bound = tnBoundChannelSet::createEmpty("take", figures);
    gList::destroy(&figures, nullptr);
    replay = tnChannelSetMotion::create("replay", bound);
    replay->setParams(0);
}

void addChannelRows(std::vector<Call>& calls)
{
    calls.push_back({"channel set motion's preaction", boundReplay,
                     [](Human, Stance) { return answered(replay->preaction()); }});
    calls.push_back({"channel set motion's apply", boundReplay,
                     [](Human, Stance) { return answered(replay->apply(replay->getStartTime() + 1)); }});
    // The set-up has already called setParams(0), so this is a second call with a different value,
    // on a motion that is already set.
    calls.push_back({"channel set motion's setParams", boundReplay,
                     [](Human, Stance) { return answered(replay->setParams(1)); }});
}

}  // namespace

// Building the list runs none of the calls, since each row holds functions to run later. It comes
// to 139 rows: 120 for the kinds, 13 for the timeline, 3 for channels and 3 for scripts.
std::vector<Call> motionCalls()
{
    std::vector<Call> calls;
    addKindRows(calls);
    addTimelineRows(calls);
    addChannelRows(calls);
    addScriptRows(calls);
    return calls;
}

}  // namespace going
