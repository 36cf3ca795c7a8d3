/*
 * Tables that pair the words of a choice with the integer codes that stand for them. A null name
 * closes each table; its code 0 is no end mark, since 0 is a real code in many of them. Codes
 * often differ from row positions, and the same word or number can mean something else in another
 * table, so a code can be read only with the table it came from.
 */
#include "NamedType.h"

// "continous" is the word files have always carried; it stays.
const NamedType tarncollisionmodes[] = {{"on demand", 0}, {"continous", 1}, {nullptr, 0}};
// The codes are 2, 4 and 32, so a row number has to be turned into its code through the table.
const NamedType collisiondisplay[] = {{"none", 2}, {"highlight", 4}, {"highlight faces", 32}, {nullptr, 0}};
// Codes start at 1: row 0 is 1 and row 4 is 5.
const NamedType collisiontypes[] = {{"bounding box only", 1},
                                    {"bounding sphere only", 2},
                                    {"Gilbert & Johnson", 3},
                                    {"Moore & Wilhelms", 4},
                                    {"Modified M & W", 5},
                                    {nullptr, 0}};

// Here the codes equal the row positions; a row put in between must not renumber the others.
const NamedType balance_controls[] = {{"follow feet", 0},
                                      {"hold current position", 1},
                                      {"hold current elevation", 2},
                                      {"release elevation", 3},
                                      {"release", 4},
                                      {"use upper body", 5},
                                      {nullptr, 0}};
// "release" is 1 here, but 4 for balance, 2 for the pelvis and 0 for hands, head, eyes, feet and
// knees.
const NamedType torso_controls[] = {{"keep vertical", 0}, {"hold orientation", 3}, {"release", 1}, {nullptr, 0}};
// The only code is 2; 0 and 1 belong to old_pelvis_controls, so the two tables don't overlap.
const NamedType pelvis_controls[] = {{"release", 2}, {nullptr, 0}};
const NamedType hand_types[] = {{"hold rel. to human", 3},
                                {"hold rel. to object", 4},
                                {"site", 5},
                                {"release", 0},
                                {"follow opposite arm", 8},
                                {"hold rel. to world", 7},
                                {nullptr, 0}};
// Code 2 is "follow eyes" here and "fixate + head" in eye_controls, though 0 and 1 agree.
const NamedType head_controls[] = {{"release", 0}, {"fixate", 1}, {"follow eyes", 2}, {nullptr, 0}};
const NamedType eye_controls[] = {{"release", 0}, {"fixate", 1}, {"fixate + head", 2}, {nullptr, 0}};
// Close to hand_types but not interchangeable: "hold rel. to object" is 2 here and 4 there, "hold
// rel. to world" 6 here and 7 there.
const NamedType foot_controls[] = {{"release", 0},
                                   {"hold rel. to human", 3},
                                   {"hold rel. to object", 2},
                                   {"hold rel. to world", 6},
                                   {"follow opposite foot", 8},
                                   {nullptr, 0}};
const NamedType knee_controls[] = {{"release", 0}, {nullptr, 0}};
// "off" is the last choice listed but has code 0.
const NamedType stepping_behaviors[] = {{"take step before losing balance", 1},
                                        {"take step when pelvis twisted", 2},
                                        {"off", 0},
                                        {nullptr, 0}};

// Code 4 is "release" in balance_controls, so the old and the current table can't be merged.
const NamedType old_balance_controls[] = {{"seated", 4}, {nullptr, 0}};
const NamedType old_torso_controls[] = {{"none", 1}, {"set parameters", 2}, {nullptr, 0}};
const NamedType old_pelvis_controls[] = {{"hold orientation", 0}, {"follow feet", 1}, {nullptr, 0}};
// Codes 1 and 2 are absent from hand_types, but 3 and 4 carry other words there.
const NamedType old_hand_types[] = {{"hips", 1},
                                    {"knees", 2},
                                    {"hold global location", 3},
                                    {"hold local location", 4},
                                    {nullptr, 0}};
// 2, 3 and 1, 4 are mixed: foot_controls has 2 and 3 under other words and lacks 1 and 4.
const NamedType old_foot_controls[] = {{"pivot", 1},
                                       {"hold global location", 3},
                                       {"hold local location", 2},
                                       {"follow balance line", 4},
                                       {nullptr, 0}};
// Codes 1 and 2 don't meet the single 0 of knee_controls.
const NamedType old_knee_controls[] = {{"keep vertical", 1}, {"hold current orientation", 2}, {nullptr, 0}};

const NamedType whichside[] = {{"left", 0}, {"right", 1}, {"both", 2}, {nullptr, 0}};
const NamedType armjoints[] = {{"shoulder", 0}, {"waist", 1}, {nullptr, 0}};
const NamedType armmoveopts[] = {{"without wrist", 0}, {"include wrist", 1}, {"drag attached object", 2}, {nullptr, 0}};
const NamedType armreferences[] = {{"forearm", 0}, {"palm", 1}, {"attached object", 2}, {nullptr, 0}};
// Differs from whichside in code 2, which is "no side" here and "both" there.
const NamedType sides[] = {{"left", 0}, {"right", 1}, {"no side", 2}, {nullptr, 0}};

// Some codes are negative, and the sign counts: 17 is "node" and -17 "closest node", 6 is "hold"
// and -6 "transform". They need a signed type.
const NamedType goal_types[] = {{"site", 14},
                                {"node", 17},
                                {"face", 19},
                                {"closest node", -17},
                                {"hold", 6},
                                {"transform", -6},
                                {"relative transform", 12},
                                {nullptr, 0}};
// A subset of goal_types with the same codes, which should stay equal in both.
const NamedType end_effector_types[] = {{"site", 14}, {"node", 17}, {"closest node", -17}, {nullptr, 0}};
const NamedType orient_objective_types[] = {{"none", 1},
                                            {"align_frame", 7},
                                            {"align_direction", 9},
                                            {"planar_direction", 13},
                                            {"aim", 8},
                                            {"view", 10},
                                            {nullptr, 0}};
// Shares only 1, "none", with orient_objective_types; the other codes of the two tables are
// distinct.
const NamedType pos_objective_types[] = {{"none", 1},
                                         {"point_to_point", 2},
                                         {"point_to_line", 3},
                                         {"point_to_plane", 4},
                                         {"limit_spring", 12},
                                         {"rest_angle", 11},
                                         {nullptr, 0}};

// Listed out of code order: "seated" is 3 and comes before "center of mass", 2.
const NamedType support_types[] = {{"left foot", 0}, {"right foot", 1}, {"seated", 3}, {"center of mass", 2}, {nullptr, 0}};
// There is no code 1; "spline" is 2.
const NamedType interpolation_types[] = {{"linear", 0}, {"spline", 2}, {nullptr, 0}};
const NamedType weight_functions[] = {{"constant", 0},
                                      {"decay", 1},
                                      {"increase", 4},
                                      {"ease in/ease out", 2},
                                      {"none", 3},
                                      {nullptr, 0}};
// "ease in/ease out" is 3 here but 2 in weight_functions, where 3 is "none".
const NamedType velocity_controls[] = {{"constant", 0},
                                       {"accelerate", 1},
                                       {"decelerate", 2},
                                       {"ease in/ease out", 3},
                                       {nullptr, 0}};
const NamedType cm_directions[] = {{"between feet", 0}, {"location", 1}, {nullptr, 0}};
const NamedType path_directions[] = {{"forward", 1}, {"reverse", 2}, {nullptr, 0}};

// Degrees are 2 and radians 1, the reverse of the row order.
const NamedType angle_list[] = {{"deg", 2}, {"rad", 1}, {nullptr, 0}};
const NamedType axis_types[] = {{"x", 0}, {"y", 1}, {"z", 2}, {nullptr, 0}};
const NamedType spineparm_types[] = {{"curl from neck", 1}, {"bend from waist", 2}, {"input parameters", 3}, {nullptr, 0}};
// "input parameters" is 2 here and 3 in spineparm_types.
const NamedType cspineparm_types[] = {{"curl from head", 1}, {"input parameters", 2}, {nullptr, 0}};
