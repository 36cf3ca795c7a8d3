#pragma once
// Rest-angle and limit-spring objectives pull on a joint's own values rather than towards a goal.
// Internal to the solver.
#include "tnConstraint.h"

namespace {

inline bool jointObjective(int position)
{
    return position == tnConstraint::rest_angle || position == tnConstraint::limit_spring;
}

inline bool jointObjective(const tnConstraint* c)
{
    return c->getPositionType() == tnConstraint::rest_angle ||
           c->getPositionType() == tnConstraint::limit_spring;
}

}  // namespace
