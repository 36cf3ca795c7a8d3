#pragma once
// A registered point-to-point constraint, for solver tests: its end effector is the site, its goal
// a fixed point or a site, its chain from the start joint (null: the figure's root joint).
#include "gMatrix.h"
#include "tnConstraint.h"
#include "tnMatrix.h"

inline tnConstraint* pointGoal(const char* name, tnSite* end, tnJoint* start, float x, float y,
                               float z)
{
    auto* c = new tnConstraint(name);
    c->setEndEffectorSite(end);
    c->setObjectiveTypes(tnConstraint::none, tnConstraint::point_to_point);
    c->setPOWeight(1.0f);
    gMatrix goal;
    transtomatrix(goal.m, x, y, z);
    c->setGoalTransform(&goal);
    c->addToList();
    c->setStartJoint(start);
    return c;
}

inline tnConstraint* pointGoal(const char* name, tnSite* end, tnJoint* start, tnSite* goal)
{
    auto* c = new tnConstraint(name);
    c->setEndEffectorSite(end);
    c->setObjectiveTypes(tnConstraint::none, tnConstraint::point_to_point);
    c->setPOWeight(1.0f);
    c->setGoalSite(goal);
    c->addToList();
    c->setStartJoint(start);
    return c;
}
