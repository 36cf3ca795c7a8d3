/*
 * A constant table pairing unit labels with scale factors; lengths are in centimetres, so an inch
 * is 2.54.
 */
#include "Unit.h"

const Unit unitvalues[NUNITS] = {
    {0.1f, "mm"},       {1.0f, "cm"},   {100.0f, "m"},   {2.54f, "in"},
    {30.48f, "ft"},     {91.44f, "yd"}, {160934.4f, "mi"}, {57.29578f, "rad"},
    {1.0f, "deg"},      {1.0f, "g"},    {1000.0f, "kg"}, {454.0f, "lb"},
    {0.0f, "xyz"},      {0.0f, "quat"}, {30.0f, "sec"},  {30.0f, "f"},
};
