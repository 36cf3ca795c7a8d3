// Every field the readers register, set to a value other than its default in one of three scenes
// (a figure scene, a human, motions and channel sets), taken through tarn three times from folder
// to folder: the scene read from the source shows the value each field set, in the digest line
// its row names, the scene read from every copy holds that line, the texts agree, and each copy
// holds what the source held. The rows come from the readers' own keyword tables and the motion
// type table: a field or motion type registered without a row here, or a block kind without its
// digest section, fails the coverage test, so a reader that gains a field needs its writer and a
// row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "language/tnBlocks.h"
#include "support/FreshTrips.h"
#include "support/MotionHuman.h"
#include "support/NamedHumans.h"
#include "support/StartUp.h"
#include "tnChannel.h"
#include "tnChannelSet.h"
#include "tnHumanFunctions.h"
#include "tnKeywords.h"
#include "tnMotion.h"
#include "tnTimeline.h"
#include "tnTypeTable.h"

namespace fieldtable {

enum FieldScene { FIGURE, HUMAN, SKIN, MOTIONS };

// The figure scene: materials of every field, a light, segments, sites, joints, a path, a
// non-uniform scale, a node moved (on a segment of its own: a moved node's surface is saved beside
// the text with its scale applied), a figure of every field with a posture, world sites, a second
// light of concentration 1 (the writer leaves out only the default 0) and constraints with a goal
// of every kind (a site, a node, a face, a segment, a transform) and a node for end.
const char* const figureScene = R"(attribute gold { fresnel = "gold"; }
attribute paint {
    ambient = (0.1, 0.2, 0.3);
    diffuse = (0.4, 0.5, 0.6);
    specular = (0.7, 0.6, 0.5);
    glossiness = 12;
    mintrans = 0.2;
    maxtrans = 0.8;
    transexp = 3;
    dullness = 0.3;
    shademode = "phong";
    wrap = trans(1, 2, 3);
    blur = 0.25;
    refraction = (0.1, 0.2, 0.3);
    rtransparency = (0.3, 0.2, 0.1);
}
attribute blend {
    stexture = ("marble", paint, gold, 2.5);
    texture = ("box.pss", "a", 2, paint, gold, 0.5);
}
attribute viargb { rgb = (0.1, 0.9, 0.2); }
attribute viahsv { hsv = (0.3, 0.5, 0.5); }
attribute viacolor { color = (0.3, 0.3, 0.9); }
attribute viatransparency { transparency = (0.1, 0.9, 2); }
attribute shadowless { shademode = "noshadow"; }
site world.dock { location = trans(3, 0, 0); }
site world.target { location = trans(0, 30, 5); }
figure rig {
    segment base {
        psurf = "box.pss" * scale(2, 1, 1);
        attributes = (paint, gold);
        display_mode = "wireframe";
        centerofmass = (0.5, 0.25, 0);
        mass = 3;
        inertia = (1, 2.5, 3);
        sphere = 2;
        vrpd = 1.5;
    }
    segment arm {
        psurf = "box.pss";
        attribute = (blend, shadowless);
        density = 1.5;
    }
    light lamp {
        psurf = "box.pss";
        attribute = (viargb, viahsv);
        intensity = 0.5;
        attenuation = (1, 0.25);
        concentration = 12;
        color = (1, 0.5, 0);
        ambient = (0.2, 0.1, 0.3);
    }
    segment track { attribute = (viacolor, viatransparency); }
    site base.root { }
    site base.top {
        location = trans(0, 10, 0);
        localforce = (1, 2, 3);
        localmoment = (4, 5, 6);
        globalforce = (7, 8, 9);
        globalmoment = (1, 3, 5);
    }
    site base.side { location = trans(5, 0, 0); moment = (2, 4, 6); }
    site base.back { location = trans(0, 0, -5); }
    site arm.root { }
    site arm.tip { location = trans(0, 8, 0); }
    site lamp.root { }
    site track.root { }
    site track.mover { }
    site track.p0 { location = trans(0, 0, 0); }
    site track.p1 { location = trans(10, 0, 0); }
    site track.p2 { location = trans(10, 0, 10); }
    segment track {
        path = ("spline", 31, (site)mover, (site)p0, 0.00, 1, (site)p1, 0.40, 0, (site)p2, 1.00, 1);
    }
    segment base {
        site_scale = ((site)rig.base.root, (site)rig.base.top, (1, 1, 1), (1, 2, 2), "y");
    }
    segment arm {
        node_scale = ((node)arm.1, (node)arm.8, (1, 1, 1), (1, 1.5, 1), "y");
    }
    node lamp.3 { location = (0.5, 2, 0); }
    joint shoulder {
        connect base.top to arm.root;
        type = R(x) * R(y) * R(z);
        llimit = (-40, -30, -20);
        ulimit = (40, 30, 20);
        stiff = (0.5, 0.25, 0.125);
        damp = (1.5, 2.5, 3.5);
        tolerance = (0.1, 0.2, 0.3);
        rest = (5, 10, 15);
        pstrength = (3, 4, 5);
        nstrength = (5, 6, 7);
        pdata = (((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (13, 14, 15, 16)),
                 ((2, 0, 0, 0), (0, 2, 0, 0), (0, 0, 2, 0), (0, 0, 0, 2)),
                 ((3, 0, 0, 0), (0, 3, 0, 0), (0, 0, 3, 0), (0, 0, 0, 3)));
        ndata = (((4, 0, 0, 0), (0, 4, 0, 0), (0, 0, 4, 0), (0, 0, 0, 4)),
                 ((5, 0, 0, 0), (0, 5, 0, 0), (0, 0, 5, 0), (0, 0, 0, 5)),
                 ((6, 0, 0, 0), (0, 6, 0, 0), (0, 0, 6, 0), (0, 0, 0, 6)));
        displacement = (10, 20, 30);
    }
    joint slide {
        connect base.side to lamp.root;
        type = T(x);
        stiffness = (0.75);
        displacement = (2);
    }
    joint fixed {
        connect base.back to track.root;
        displacement = trans(1, 2, 3);
    }
    root = rig.base.root;
    location = trans(1, 2, 3);
    human_version = 2.5;
    Smooth = yes;
    archive = "packed";
    posture bent {
        root = rig.base.root;
        location = trans(4, 5, 6);
        user_defined = 1;
        joint shoulder->displacement = (1, 2, 3);
    }
}
figure dock {
    segment pad { }
    site pad.base { }
    site pad.top { location = trans(0, 4, 0); }
    root = dock.pad.base;
    light beam {
        intensity = 2;
        concentration = 1;
        color = (0.5, 0.25, 0.75);
    }
}
figure rig->attachment = dock.pad.top;
constraint reach {
    endeffector = (site)rig.arm.tip;
    goal = (site)world.target;
    type = (point_to_line, aim, 0.75);
    poweight = 0.6;
    param = ((1, 0, 0), (0, 1, 0));
    startjoint = rig.shoulder;
    displacement = trans(0, 1, 0);
    weight = 2.5;
    priority = 2;
}
constraint touch {
    endeffector = (node)rig.arm.2;
    goal = (node)rig.base.3;
    type = point_to_point;
}
constraint onface {
    endeffector = (site)rig.arm.tip;
    goal = (face)rig.base.4;
    type = point_to_point;
}
constraint ride {
    endeffector = (site)rig.arm.tip;
    goal = (segment)rig.track;
    type = point_to_point;
}
constraint pinned {
    endeffector = (site)rig.arm.tip;
    goal = trans(1, 2, 3);
    type = point_to_point;
}
)";

// The test human: support, every behaviour part with every control away from its default (the
// head and the eyes fixating a site with an offset), every joint couple with limits, and a posture
// with behaviours. Two more humans hold what excludes the first's: head and eyes tracking a site
// with the neck centred, and head and eyes fixating bare points.
const char* const humanScene = R"(include ["human.fig"];
figure human {
    support = "seated";
    behavior = ("balance", "release");
    behavior = ("balance", "hold current elevation");
    behavior = ("step_balance", "take step before losing balance");
    behavior = ("pelvis", "release");
    behavior = ("knees", "left", "release");
    behavior = ("arm", "left", "hold rel. to object", "shoulder", "human.lower_torso");
    behavior = ("arm", "right", "site", "waist", "human.neck.top");
    behavior = ("torso", "centered", 1);
    behavior = ("torso", "keep vertical", 2, 15, 5, 10, 50, 0);
    behavior = ("foot", "left", "hold rel. to object", "human.lower_torso");
    behavior = ("foot", "right", "follow opposite foot");
    behavior = ("head", "fixate", "human.neck.top", xyz(0deg, 10deg, 0deg) * trans(1, 2, 3));
    behavior = ("eyes", "fixate", "human.neck.top", xyz(10deg, 0deg, 5deg) * trans(4, 5, 6));
    behavior = ("neck", "centered", 1);
    behavior = ("head_eye_tracking", "release");
    behavior = ("root", "disable");
    jointcouple spine {
        limit = ((1, 0, 0, 30), (0, 1, 0, 20), (0, 0, 1, 10));
        displacement = (0.2, -0.1, 0.1);
    }
    jointcouple left_shoulder {
        limit = ((1, 0, 0, 40), (0, -1, 0, 25));
        displacement = (0.25, 0.5, 0.125);
    }
    jointcouple right_shoulder { limit = ((0, 0, 1, 35), (-1, 0, 0, 15), (0, 1, 1, 50)); }
    posture seated {
        support = "seated";
        behavior = ("pelvis", "release");
    }
}
)";

const char* const otherHumans = R"(figure tracker {
    support = "left foot";
    behavior = ("balance", "follow feet", 0.3, 0.2);
    behavior = ("balance", "hold current elevation");
    behavior = ("head_eye_tracking", "human.neck.top");
    behavior = ("neck", "centered", 1);
}
figure gazer {
    support = "right foot";
    behavior = ("balance", "hold current position");
    behavior = ("head", "fixate", trans(7, 150, 9));
    behavior = ("eyes", "fixate", trans(-4, 140, 60));
}
)";

// Motions of every field (the data of each type is made by the rows below), a motion group, and
// channel sets of every field.
const char* const motionSceneHead = R"(include ["human.fig"];
figure human { behavior = ("pelvis", "release"); }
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
attribute paint { color = (0.5, 0.5, 0.5); }
figure box {
    segment seg0 { attribute = paint; }
    site seg0.base { }
    root = box.seg0.base;
}
constraint take_hold {
    endeffector = (site)box.seg0.base;
    goal = (site)walk.paths.pnt1;
}
channelset take {
    size = 4;
    fps = 15;
    sharedchannel j1 {
        type = "joint";
        object = "left_elbow";
        protofiletype = "human";
        frame[0] = (0.1, 0.2);
        frame[2] = (0.3, 0.4);
    }
    sharedchannel clock {
        type = "realtime";
        frame[0] = 0.05;
        frame[1] = 0.15;
        frame[3] = 0.35;
    }
    sharedchannel human {
        type = "figure";
        object = "human";
        protofiletype = "human";
        frame[0] = ("lower_torso.h_point", xyz(10deg, 20deg, 30deg) * trans(1, 2, 3));
        frame[2] = ("lower_torso.waist", xyz(-40deg, 5deg, 15deg) * trans(4, -5, 6));
    }
    sharedchannel spine {
        type = "groupjoint";
        object = "spine";
        protofiletype = "human";
        frame[1] = (0.1, -0.2, 0.3);
        frame[3] = (0.2, 0.25, -0.15);
    }
    sharedchannel wrist {
        type = "site";
        object = "left_forearm.wrist";
        protofiletype = "human";
        frame[0] = xyz(5deg, -30deg, 60deg) * trans(0, 0, 26);
        frame[2] = xyz(25deg, 10deg, -20deg) * trans(1, 0.5, 24);
    }
    sharedchannel left_forearm {
        type = "visibility";
        object = "left_forearm";
        protofiletype = "human";
        frame[0] = (3, 0);
        frame[2] = (4, 1);
    }
    sharedchannel holds {
        type = "conslist";
        frame[0] = (("take_hold", xyz(0deg, 45deg, 0deg) * trans(1, 2, 3), 0.5));
        frame[2] = (("take_hold", trans(4, 5, 6), 2), ("take_hold", xyz(90deg, 0deg, 0deg) * trans(0, 1, 0), 0.25));
    }
}
motiongroup pair {
    motion g0 {
        figure = (figure)box;
        type = "color";
        starttime = 1sec;
        duration = 2sec;
        data = ("paint", (0, 1, 0));
    }
    motion g1 {
        figure = (figure)human;
        type = "joint";
        duration = 1sec;
        data = (1, (joint)human.left_elbow, (0deg, 20deg));
    }
}
boundchannelset bound {
    channelset = "take";
    bindings = ((figure)human, "human");
    figures = ((figure)human);
}
)";

struct Row {
    const char* block;
    const char* field;
    FieldScene scene;
    // The digest line that shows what the field set (its object and aspect, the line's first
    // words) and the value the source gives it as that line shows it; a null value for a field
    // that keeps nothing of its own.
    const char* line;
    const char* value;
};

// Each registered field with the scene that sets it and what its writer writes for it.
const Row rows[] = {
    {"attribute", "ambient", FIGURE, "material scene.paint ambient", "(0.1,0.2,0.3)"},
    {"attribute", "diffuse", FIGURE, "material scene.paint diffuse", "(0.4,0.5,0.6)"},
    {"attribute", "color", FIGURE, "material scene.viacolor diffuse", "(0.24,0.24,0.72)"},
    {"attribute", "blur", FIGURE, "material scene.paint blur", "0.25"},
    {"attribute", "dullness", FIGURE, "material scene.paint dullness", "0.3"},
    {"attribute", "fresnel", FIGURE, "material scene.gold fresnel", "gold"},
    {"attribute", "glossiness", FIGURE, "material scene.paint glossiness", "12"},
    {"attribute", "hsv", FIGURE, "material scene.viahsv diffuse", "(0.4,0.38,0.2)"},
    {"attribute", "refraction", FIGURE, "material scene.paint refraction", "(0.1,0.2,0.3)"},
    {"attribute", "rgb", FIGURE, "material scene.viargb diffuse", "(0.08,0.72,0.16)"},
    // Read, but a material keeps no transparent colour of its own (setting it stores nothing):
    // nothing to compare but that nothing was lost.
    {"attribute", "rtransparency", FIGURE, "material scene.paint transparent", nullptr},
    {"attribute", "shademode", FIGURE, "material scene.shadowless shademode", "noshadow 1"},
    {"attribute", "specular", FIGURE, "material scene.paint specular", "(0.7,0.6,0.5)"},
    {"attribute", "stexture", FIGURE, "material scene.blend stexture",
     "marble scene.paint scene.gold 2.5"},
    {"attribute", "texture", FIGURE, "material scene.blend texture",
     "a box.pss 2 0.5 scene.paint scene.gold"},
    {"attribute", "transexp", FIGURE, "material scene.paint trans", "0.2,0.8,3"},
    {"attribute", "transparency", FIGURE, "material scene.viatransparency trans", "0.1,0.9,2"},
    {"attribute", "wrap", FIGURE, "material scene.paint wrap", "(1,0,0)(0,1,0)(0,0,1)(1,2,3)"},
    {"attribute", "maxtrans", FIGURE, "material scene.paint trans", "0.2,0.8"},
    {"attribute", "mintrans", FIGURE, "material scene.paint trans", "0.2"},
    {"segment", "attribute", FIGURE, "segment rig.arm display",
     "materials scene.blend scene.shadowless"},
    {"light", "attribute", FIGURE, "segment rig.lamp display",
     "materials scene.viargb scene.viahsv"},
    {"segment", "attributes", FIGURE, "segment rig.base display",
     "materials scene.paint scene.gold"},
    {"segment", "centerofmass", FIGURE, "segment rig.base mass", "com (0.5,0.25,0)"},
    {"segment", "density", FIGURE, "segment rig.arm mass", "density 1.5"},
    {"segment", "display_mode", FIGURE, "segment rig.base display", "1"},
    {"segment", "inertia", FIGURE, "segment rig.base inertia", "(1,2.5,3)"},
    {"segment", "mass", FIGURE, "segment rig.base mass", "3"},
    {"segment", "psurf", FIGURE, "segment rig.arm psurf", "box.pss"},
    {"light", "psurf", FIGURE, "segment rig.lamp node", "8 (1,1,1)"},
    {"segment", "sphere", FIGURE, "segment rig.base inertia", "sphere 2"},
    {"segment", "vrpd", FIGURE, "segment rig.base inertia", "vrpd 1.5"},
    {"node", "location", FIGURE, "segment rig.lamp node", "3 (0.5,2,0)"},
    {"light", "intensity", FIGURE, "segment rig.lamp light", "0.5"},
    {"light", "attenuation", FIGURE, "segment rig.lamp light", "(1,0.25)"},
    {"light", "concentration", FIGURE, "segment rig.lamp light", "12"},
    {"light", "color", FIGURE, "segment rig.lamp light", "(1,0.5,0)"},
    {"light", "ambient", FIGURE, "segment rig.lamp light", "(0.2,0.1,0.3)"},
    {"light", "concentration", FIGURE, "segment dock.beam light", "1"},
    {"light", "intensity", FIGURE, "segment dock.beam light", "2"},
    {"segment", "path", FIGURE, "segment rig.track path",
     "31 moving rig.track.mover rig.track.p0@0/1 rig.track.p1@0.4/0 rig.track.p2@1/1"},
    {"segment", "site_scale", FIGURE, "segment rig.base inertia", "scaled 1"},
    {"segment", "node_scale", FIGURE, "segment rig.arm inertia", "scaled 1"},
    {"site", "globalforce", FIGURE, "site rig.base.top loads", "(7,8,9)"},
    {"site", "globalmoment", FIGURE, "site rig.base.top loads", "(1,3,5)"},
    {"site", "localforce", FIGURE, "site rig.base.top loads", "(1,2,3)"},
    {"site", "localmoment", FIGURE, "site rig.base.top loads", "(4,5,6)"},
    {"site", "location", FIGURE, "site world.target at", "(1,0,0)(0,1,0)(0,0,1)(0,30,5)"},
    {"site", "moment", FIGURE, "site rig.base.side loads", "(2,4,6)"},
    {"joint", "displacement", FIGURE, "joint rig.slide angles", "(2)"},
    {"joint", "damp", FIGURE, "joint rig.shoulder damp", "(1.5,2.5,3.5)"},
    {"joint", "llimit", FIGURE, "joint rig.shoulder lower", "(-0.6981,-0.5236,-0.3491)"},
    {"joint", "ndata", FIGURE, "joint rig.shoulder dof", "ndata (4,0,0,0,0,4,0,0,0,0,4,0,0,0,0,4)"},
    {"joint", "pdata", FIGURE, "joint rig.shoulder dof",
     "pdata (1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)"},
    {"joint", "nstrength", FIGURE, "joint rig.shoulder nstrength", "(5,6,7)"},
    {"joint", "pstrength", FIGURE, "joint rig.shoulder pstrength", "(3,4,5)"},
    {"joint", "stiff", FIGURE, "joint rig.shoulder stiffness", "(0.5,0.25,0.125)"},
    {"joint", "stiffness", FIGURE, "joint rig.slide stiffness", "(0.75)"},
    {"joint", "tolerance", FIGURE, "joint rig.shoulder tolerance", "(0.1,0.2,0.3)"},
    {"joint", "type", FIGURE, "joint rig.shoulder dof", "2 kind r axis (0,0,1)"},
    {"joint", "ulimit", FIGURE, "joint rig.shoulder upper", "(0.6981,0.5236,0.3491)"},
    {"joint", "rest", FIGURE, "joint rig.shoulder rest", "(0.0873,0.1745,0.2618)"},
    {"figure", "archive", FIGURE, "figure rig at", "archive packed"},
    {"figure", "attachment", FIGURE, "figure rig at", "attached to dock.pad.top"},
    {"figure", "root", FIGURE, "figure rig at", "root rig.base.root"},
    {"figure", "Smooth", FIGURE, "figure rig at", "smooth 1"},
    // The posture read after it gives the height; the figure keeps its place across the ground.
    {"figure", "location", FIGURE, "figure rig at", "(1,0,0)(0,1,0)(0,0,1)(1,5,3)"},
    {"figure", "mesh", SKIN, "figure human at", "mesh rig.cfg"},
    {"figure", "human_version", FIGURE, "figure rig at", "version 2.5"},
    {"posture", "root", FIGURE, "posture rig.bent holds", "root = base.root;"},
    {"posture", "location", FIGURE, "posture rig.bent holds",
     "location = trans(1.0000cm,5.0000cm,3.0000cm);"},
    {"posture", "user_defined", FIGURE, "posture rig.bent holds", "user_defined = 1;"},
    {"constraint", "displacement", FIGURE, "constraint reach displacement",
     "(1,0,0)(0,1,0)(0,0,1)(0,1,0)"},
    {"constraint", "endeffector", FIGURE, "constraint reach end", "rig.arm.tip"},
    {"constraint", "goal", FIGURE, "constraint reach end", "goal world.target"},
    {"constraint", "goal", FIGURE, "constraint touch end", "goal node rig.base.2"},
    {"constraint", "goal", FIGURE, "constraint onface end", "goal face rig.base.3"},
    {"constraint", "goal", FIGURE, "constraint ride end", "goal segment rig.track"},
    {"constraint", "goal", FIGURE, "constraint pinned transform", "(1,0,0)(0,1,0)(0,0,1)(1,2,3)"},
    {"constraint", "endeffector", FIGURE, "constraint touch end", "node rig.arm.1"},
    {"constraint", "param", FIGURE, "constraint reach displacement", "line (1,0,0)"},
    {"constraint", "poweight", FIGURE, "constraint reach end", "poweight 0.6"},
    {"constraint", "startjoint", FIGURE, "constraint reach end", "start rig.shoulder"},
    {"constraint", "priority", FIGURE, "constraint reach end", "priority 2"},
    {"constraint", "type", FIGURE, "constraint reach end", "types 3,8"},
    {"constraint", "weight", FIGURE, "constraint reach end", "weight 2.5"},
    {"figure", "support", HUMAN, "human human support", "support 3"},
    {"figure", "behavior", HUMAN, "human human side 1",
     "arm 5 base 1 ref - goal human.neck.top foot 8"},
    {"posture", "behavior", HUMAN, "posture human.seated holds",
     "behavior = (\"pelvis\",\"release\");"},
    {"posture", "support", HUMAN, "posture human.seated holds", "support = \"seated\";"},
    {"jointcouple", "limit", HUMAN, "human human couple",
     "spine (0.2,-0.1,0.1) limits (1,0,0,0.5236,0,1,0,0.3491,0,0,1,0.1745)"},
    {"jointcouple", "displacement", HUMAN, "human human couple", "left_shoulder (0.25,0.5,0.125)"},
    {"motion", "figure", MOTIONS, "motion default.m32 type", "figure walk"},
    {"motion", "starttime", MOTIONS, "motion default.m32 type", "span 90+60"},
    {"motion", "duration", MOTIONS, "motion default.m31 type", "span 60+120"},
    {"motion", "off", MOTIONS, "motion default.m3 type", "flags 128"},
    {"motion", "velocitycontrol", MOTIONS, "motion default.m32 type", "velocity 2"},
    {"motion", "weightfunction", MOTIONS, "motion default.m32 type", "weight 4"},
    {"motion", "type", MOTIONS, "motion default.m32 type", "type 26"},
    // The data's values through each motion class's getters: one row or more per class.
    {"motion", "data", MOTIONS, "motion default.m36 data end", "(1,0.5,0)"},
    {"motion", "data", MOTIONS, "motion default.m36 data material", "scene.paint"},
    {"motion", "data", MOTIONS, "motion default.m0 data weight", "2.5"},
    {"motion", "data", MOTIONS, "motion default.m0 data reference", "human.lower_torso"},
    {"motion", "data", MOTIONS, "motion default.m0 data option", "1"},
    {"motion", "data", MOTIONS, "motion default.m0 data base", "1"},
    {"motion", "data", MOTIONS, "motion default.m2 data option", "2"},
    {"motion", "data", MOTIONS, "motion default.m1 data reference", "human.neck.top"},
    {"motion", "data", MOTIONS, "motion default.m3 data reference", "human.lower_torso"},
    {"motion", "data", MOTIONS, "motion default.m4 data spine", "2,15,3,12,50,0"},
    {"motion", "data", MOTIONS, "motion default.m4 data goal", "(0.1745,0.3491,0.5236)"},
    {"motion", "data", MOTIONS, "motion default.m5 data centered", "1"},
    {"motion", "data", MOTIONS, "motion default.m5 data spine", "2,15,3,12,50,0"},
    {"motion", "data", MOTIONS, "motion default.m7 data control", "3"},
    {"motion", "data", MOTIONS, "motion default.m8 data weight", "2.5"},
    {"motion", "data", MOTIONS, "motion default.m8 data goal", "(1,0,0)(0,1,0)(0,0,1)(1,2,3)"},
    {"motion", "data", MOTIONS, "motion default.m9 data control", "2"},
    {"motion", "data", MOTIONS, "motion default.m10 data weight", "0.125"},
    {"motion", "data", MOTIONS, "motion default.m11 data direction", "1"},
    {"motion", "data", MOTIONS, "motion default.m12 data interp", "0.25,0.75"},
    {"motion", "data", MOTIONS, "motion default.m13 data interp", "0.25,0.5"},
    {"motion", "data", MOTIONS, "motion default.m15 data weight", "2.5"},
    {"motion", "data", MOTIONS, "motion default.m16 data reference", "human.neck.top"},
    {"motion", "data", MOTIONS, "motion default.m17 data reference", "node human.lower_torso.2"},
    {"motion", "data", MOTIONS, "motion default.m18 data side", "1"},
    {"motion", "data", MOTIONS, "motion default.m18 data weight", "2.5"},
    {"motion", "data", MOTIONS, "motion default.m19 data reference", "human.lower_torso"},
    {"motion", "data", MOTIONS, "motion default.m20 data control", "6"},
    {"motion", "data", MOTIONS, "motion default.m21 data poweight", "0.6"},
    {"motion", "data", MOTIONS, "motion default.m21 data constraintweight", "2.5"},
    {"motion", "data", MOTIONS, "motion default.m21 data height", "7.5"},
    {"motion", "data", MOTIONS, "motion default.m23 data weight", "0.75"},
    {"motion", "data", MOTIONS, "motion default.m25 data control", "1"},
    {"motion", "data", MOTIONS, "motion default.m26 data heelweight", "3.5"},
    {"motion", "data", MOTIONS, "motion default.m28 data end", "(1,0,0)(0,1,0)(0,0,1)(10,20,30)"},
    {"motion", "data", MOTIONS, "motion default.m29 data end", "(1.5,2,0.5)"},
    {"motion", "data", MOTIONS, "motion default.m30 data end", "(1,1.5,1)"},
    {"motion", "data", MOTIONS, "motion default.m31 data direction", "2"},
    {"motion", "data", MOTIONS, "motion default.m32 data carries", "box"},
    {"motion", "data", MOTIONS, "motion default.m33 data joint 1", "human.right_elbow"},
    {"motion", "data", MOTIONS, "motion default.m34 data site", "human.lower_torso.h_point"},
    {"motion", "data", MOTIONS, "motion default.m35 data constraint", "m35_tnTimedConstraint"},
    {"motion", "data", MOTIONS, "motion default.m37 data direction", "1"},
    {"motion", "data", MOTIONS, "motion default.m38 data class", "walker"},
    {"channelset", "size", MOTIONS, "channelset take size", "4"},
    // Still a keyword, but reading it only says that it is no longer taken: nothing to hold.
    {"channelset", "count", MOTIONS, "channelset take size", nullptr},
    {"channelset", "fps", MOTIONS, "channelset take size", "fps 15"},
    {"sharedchannel", "type", MOTIONS, "channel take.left_elbow type", "joint"},
    {"sharedchannel", "object", MOTIONS, "channel take.left_elbow type", "object left_elbow"},
    {"sharedchannel", "protofiletype", MOTIONS, "channel take.left_elbow type", "prototype human"},
    // The frame after the last key holds that key.
    {"sharedchannel", "frame", MOTIONS, "channel take.left_elbow frame", "4 (0.3,0.4)"},
    {"boundchannelset", "channelset", MOTIONS, "boundchannelset bound set", "take"},
    {"boundchannelset", "figures", MOTIONS, "boundchannelset bound set", "figures human"},
    {"boundchannelset", "bindings", MOTIONS, "boundchannelset bound set", "bindings human=human"},
};

// The motion types a scene reads: the figure they need and data with every value the class reads
// away from its default; a type without data here keeps its class's own (written by the class).
struct MotionRow {
    const char* type;
    const char* figure;  // the figure the motion moves
    const char* data;    // null: the class's own data, as it writes it for a new motion
    const char* extra = "";  // further lines of the block
};

// Every motion type the factory makes, by name; the human motions' weights are not 1.
const MotionRow motionRows[] = {
    {"human_arm", "human", "(\"left\",\"include wrist\",(site)human.neck.top,trans(1cm,2cm,3cm),\"yes\",(segment)human.lower_torso,2.5,1)"},
    {"human_arm_control", "human", "(\"right\",\"site\",(site)human.neck.top,\"waist\")"},
    {"hand", "human", "(\"right\",\"drag attached object\",(site)human.neck.top,trans(0cm,2cm,0cm),\"no\",1.5,1)"},
    {"hand control", "human", "(\"left\",\"hold rel. to object\",(segment)human.lower_torso,\"waist\")"},
    {"human_torso", "human", "(2,15,3,12,50,\"no\",(10,20,30))"},
    {"human_torso_control", "human", "(\"release\",2,15,3,12,50,0,\"center\")"},
    {"torso", "human", "(1,17,17,1,100,\"yes\",(-5,15,25))"},
    {"torso control", "human", "(\"hold orientation\",3,14,4,11,75.5,1)"},
    {"human_pelvis", "human", "(trans(1cm,2cm,3cm),2.5)"},
    {"human_pelvis_control", "human", "(\"release\")"},
    {"pelvis", "human", "(trans(0cm,1cm,0cm),0.125)"},
    {"human_balance", "human", "(\"location\",trans(1cm,2cm,3cm),2.5)"},
    {"human_balance_control", "human", "(\"follow feet\",0.25,0.75)"},
    {"center of mass", "human", "(\"between feet\",0.25,0.5,3.5)"},
    {"balance control", "human", "(\"hold current position\")"},
    {"human_head", "human", "(2.5,trans(10cm,20cm,30cm))"},
    {"human_head_control", "human", "(\"fixate\",(site)human.neck.top)"},
    {"head control", "human", "(\"fixate\",(node)human.lower_torso.3)"},
    {"human_foot", "human", "(trans(1cm,2cm,3cm),1,2.5)"},
    {"human_foot_control", "human", "(\"right\",\"hold rel. to object\",(segment)human.lower_torso)"},
    {"foot control", "human", "(\"both\",\"hold rel. to world\")"},
    {"human_step", "human", "(\"right\",trans(10cm,0cm,5cm),7.5,0.6,2.5)"},
    {"foot", "human", "(\"left\",trans(5cm,0cm,-5cm),3,0.45,1.5)"},
    {"human_eye", "human", "(0.75,trans(10cm,150cm,40cm))"},
    {"eye", "human", "(3,trans(0cm,160cm,50cm))"},
    {"human_knee_control", "human", "(\"right\",\"keep vertical\")"},
    {"human_heel", "human", "(\"right\",4.5,3.5)"},
    {"heel", "human", "(\"left\",6.5,0.5)"},
    {"figure", "human", "(trans(10cm,20cm,30cm))"},
    {"scale", "human", "((1.5,2,0.5))"},
    {"scaleseg", "human", "(\"human.left_forearm\",(1,1.5,1))"},
    {"path", "walk", "((segment)walk.paths,\"reverse\")"},
    {"figure path", "walk", "((segment)walk.paths,\"forward\",(figure)box)"},
    {"joint", "human", "(2,(joint)human.left_elbow,(0deg,35deg),(joint)human.right_elbow,(10deg,-20deg))"},
    {"support", "human", "((site)human.lower_torso.h_point)"},
    // Its own constraint: one named from the scene would give the motion its name, and the own
    // constraint, left without ends, would not be written.
    {"constraint", "human", "((constraint)m35_tnTimedConstraint)"},
    {"color", "box", "(\"paint\",(1,0.5,0))"},
    {"channelset", "human", "(\"bound\",\"reverse\")"},
    {"script", "human", "(\"dummy\")", "    class = \"walker\";\n"},
};

// Motion types the factory lists without a class: nothing to read or write.
const char* const classlessTypes[] = {"unknown", "group"};

// The motions of the motion scene, one per type, with every motion field set; the data of a type
// without data in its row is what the class writes for a new motion on the human.
std::string motionSceneHere()
{
    tnFigure* human = motionHuman();
    std::string text = motionSceneHead;
    int n = 0;
    for (const MotionRow& row : motionRows) {
        std::string data = row.data ? row.data : "";
        if (!row.data)
            newMotionData(tnMotion::getMotionTypeTable()->findToken(row.type), human, data);
        const std::string name = "m" + std::to_string(n++);
        text += "motion " + name + " {\n    figure = (figure)" + row.figure + ";\n    type = \"" +
                row.type + "\";\n    starttime = " + std::to_string(n % 5) + "sec;\n    duration = " +
                std::to_string(n % 3 + 2) + "sec;\n    velocitycontrol = \"decelerate\";\n" +
                "    weightfunction = \"increase\";\n" + (n % 4 == 0 ? "    off = 1;\n" : "") +
                row.extra + (data.empty() ? "" : "    data = " + data + ";\n") + "}\n";
    }
    return text;
}

// Made in a child process, so that the human made here stays out of this process.
std::string motionScene() { return scenedigest::inChild(motionSceneHere); }

const Row* rowOf(const std::string& block, const std::string& field)
{
    for (const Row& row : rows)
        if (block == row.block && field == row.field)
            return &row;
    return nullptr;
}

void bootTables()
{
    startUp();
    InitChannelParseTab();
    InitMotionParseTab();
    InitHumanParseTab();
    tnMotion::Init();
}

// The digest line of the object and aspect that shows the value (a whole word or words of it);
// empty when none does.
std::string lineShowing(const std::vector<std::string>& digest, const Row& row)
{
    const std::string key = std::string(row.line) + " ";
    const std::string value = row.value;
    auto bound = [](const std::string& text, size_t at) {
        return at >= text.size() || !(std::isalnum(static_cast<unsigned char>(text[at])) ||
                                      text[at] == '.' || text[at] == '_');
    };
    for (const std::string& line : digest) {
        const std::string plain = FreshTrips::plain(line);
        if (plain.compare(0, key.size(), key) != 0)
            continue;
        // From the aspect's own word on, so that a value may name it.
        const size_t aspect = plain.rfind(' ', key.size() - 2) + 1;
        for (size_t at = plain.find(value, aspect); at != std::string::npos;
             at = plain.find(value, at + 1))
            if (bound(plain, at - 1) && bound(plain, at + value.size()))
                return line;
    }
    return "";
}

// The source's digest shows the value the row's field set (or the digest would not see the
// field), and every copy's digest holds that line too.
void expectRowReadBack(const Row& row, const std::vector<std::vector<std::string>>& digests)
{
    if (!row.value)
        return;
    const std::string source = lineShowing(digests[0], row);
    std::string lines;
    for (const std::string& line : digests[0])
        if (FreshTrips::plain(line).rfind(std::string(row.line) + " ", 0) == 0)
            lines += "  " + line + "\n";
    EXPECT_NE("", source) << row.block << "." << row.field << ": no line \"" << row.line
                          << "\" of the source shows " << row.value << "; its lines:\n" << lines;
    for (size_t i = 1; i < digests.size() && !source.empty(); ++i) {
        const bool held = FreshTrips::settles(source)
                              ? !lineShowing(digests[i], row).empty()
                              : std::count(digests[i].begin(), digests[i].end(), source) > 0;
        EXPECT_TRUE(held) << row.block << "." << row.field << ": copy " << i << " lost \"" << source
                          << "\"";
    }
}

// The scene through three fresh trips: every row's field written each time, the texts alike, the
// objects read from each text those of the source, and no complaint on the way.
void expectFieldsReadBack(FieldScene scene, const std::string& source)
{
    FreshTrips trips({"blocks/box.pss", "human/human.fig", "human/part.pss", "skin>skin",
                      "human/part.pss>human/part.pss", "scriptmotion/walker.py"});
    // The script motion's class is found on the module path.
    setenv("PYTHONPATH", trips.folder(0).c_str(), 1);
    EXPECT_TRUE(trips.run(source)) << trips.messages.back() << "\nthe text read:\n" << trips.texts.back();
    const int trips_done = static_cast<int>(trips.texts.size()) - 1;
    for (int i = 0; i < trips_done; ++i)
        EXPECT_EQ("", FreshTrips::complaints(trips.messages[static_cast<size_t>(i)]))
            << "reading the text of trip " << i;
    for (int i = 2; i <= trips_done; ++i)
        EXPECT_EQ(trips.texts[static_cast<size_t>(i - 1)], trips.texts[static_cast<size_t>(i)])
            << "write " << i << " differs from write " << i - 1;
    // What each field holds: the source's objects in the first copy, and each copy's in the next.
    std::vector<std::vector<std::string>> objects;
    for (int i = 0; i <= trips_done; ++i)
        objects.push_back(trips.digest(i));
    for (const Row& row : rows)
        if (row.scene == scene)
            expectRowReadBack(row, objects);
    if (trips_done >= 1) {
        EXPECT_EQ("", FreshTrips::changed(objects[0], objects[1]))
            << "the objects read from the first copy (+) and from the source (-)";
    }
    for (int i = 2; i <= trips_done; ++i)
        EXPECT_EQ("", FreshTrips::difference(objects[static_cast<size_t>(i - 1)], objects[static_cast<size_t>(i)]))
            << "the objects read from copy " << i << " (+) and copy " << i - 1 << " (-)";
}

}  // namespace fieldtable

// Every field of every block the readers register has a row, and every row a registered field;
// every motion type the factory makes has a row.
TEST(FieldTable, EveryRegisteredFieldAndMotionTypeHasARow)
{
    fieldtable::bootTables();
    std::set<std::pair<std::string, std::string>> registered;
    for (const auto& key : tamfieldnames()) {
        registered.insert(key);
        EXPECT_NE(nullptr, fieldtable::rowOf(key.first, key.second))
            << "field " << key.second << " of block " << key.first << " has no row";
    }
    for (const fieldtable::Row& row : fieldtable::rows)
        EXPECT_EQ(1u, registered.count({row.block, row.field}))
            << "row " << row.block << "." << row.field << " names no registered field";
    // Every block kind has its section in the digest, and every row names a line of a section.
    std::set<std::string> sections;
    for (const auto& section : scenedigest::sections())
        sections.insert(section.second);
    for (const std::string& block : tamblocknames())
        EXPECT_EQ(1u, scenedigest::sections().count(block))
            << "block kind " << block << " has no digest section";
    for (const fieldtable::Row& row : fieldtable::rows) {
        const std::string line = row.line;
        EXPECT_EQ(1u, sections.count(line.substr(0, line.find(' '))))
            << "row " << row.block << "." << row.field << " names no digest section";
    }
    std::list<const char*> types;
    tnMotion::getMotionTypeTable()->getNameList(types);
    for (const char* type : types) {
        const bool listed = std::any_of(std::begin(fieldtable::motionRows), std::end(fieldtable::motionRows),
                                        [&](const fieldtable::MotionRow& r) { return std::string(r.type) == type; }) ||
                            std::any_of(std::begin(fieldtable::classlessTypes), std::end(fieldtable::classlessTypes),
                                        [&](const char* t) { return std::string(t) == type; });
        EXPECT_TRUE(listed) << "motion type " << type << " has no row";
    }
    EXPECT_EQ(types.size(), std::size(fieldtable::motionRows) + std::size(fieldtable::classlessTypes));
}

// The motion scene's channel set holds a channel of every type the channel-set reader builds, so
// that each type's frames are compared.
TEST(FieldTable, TheChannelSetHoldsEveryTypeTheReaderBuilds)
{
    fieldtable::bootTables();
    tnChannel::Init();
    std::list<const char*> types;
    tnChannel::types->getNameList(types);
    int built = 0;
    for (const char* type : types) {
        if (!tnChannel::types->findFactory(tnChannel::types->findToken(type)))
            continue;
        ++built;
        // The group-joint row is written "groupjoint".
        const std::string written = std::string(type) == "group_joint" ? "groupjoint" : type;
        EXPECT_NE(std::string::npos,
                  std::string(fieldtable::motionSceneHead).find("type = \"" + written + "\";"))
            << "channel type " << type << " has no channel in the motion scene";
    }
    EXPECT_EQ(7, built);
}

TEST(FieldTable, FigureSceneFieldsReadBackInFreshProcesses)
{
    fieldtable::expectFieldsReadBack(fieldtable::FIGURE, fieldtable::figureScene);
}

TEST(FieldTable, HumanFieldsReadBackInFreshProcesses)
{
    fieldtable::expectFieldsReadBack(fieldtable::HUMAN, fieldtable::humanScene + namedHuman("tracker") +
                                                            namedHuman("gazer") + fieldtable::otherHumans);
}

// The skinned human names its rig's configuration.
TEST(FieldTable, SkinnedHumanFieldsReadBackInFreshProcesses)
{
    fieldtable::expectFieldsReadBack(fieldtable::SKIN, "include [\"skin/skin_human.fig\"];\n");
}

TEST(FieldTable, MotionAndChannelSetFieldsReadBackInFreshProcesses)
{
    fieldtable::expectFieldsReadBack(fieldtable::MOTIONS, fieldtable::motionScene());
}
