// The "constraint" block that a constraint writes of itself; the reader of the block reads it back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "JointObjectives.h"
#include "NamedType.h"
#include "tnBlockWriters.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnJointImp.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnWriter.h"

namespace {

// Room for one number as the writer prints it: a float's 39 digits, sign, point, unit suffix and
// the scene's decimals. A vector holds three, a transform at most seven with its words.
size_t numberRoom()
{
    int decimals = tnScene::units().distanceDecimals;
    return 64 + static_cast<size_t>(decimals > 0 ? decimals : 0);
}

size_t vectorRoom() { return 3 * numberRoom() + 16; }
size_t transformRoom() { return 7 * numberRoom() + 64; }

// The text of a writer primitive that formats into a caller's buffer of the given room.
template <class Print>
std::string printed(size_t room, Print print)
{
    std::vector<char> buffer(room, '\0');
    print(buffer.data());
    return buffer.data();
}

std::string valueText(tnValue* value)
{
    int length = snprintvalue(nullptr, 0, value);
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    snprintvalue(buffer.data(), buffer.size(), value);
    return buffer.data();
}

std::string vectorText(const gVector& v)
{
    return printed(vectorRoom(), [&](char* out) { sprintvector(out, v, 3, -1); });
}

std::string format(const char* fmt, const char* a, const char* b = "", const char* c = "")
{
    int length = std::snprintf(nullptr, 0, fmt, a, b, c);
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), fmt, a, b, c);
    return buffer.data();
}

const char* word(int value, const NamedType* table)
{
    const char* name = TypeName(value, table);
    return name ? name : "";
}

bool readable(const tnValue& end) { return end.kind != tnValue::V_UNDEFINED && !end.isStale(); }

// Two decimals where they read back as the share; else the shortest text that does, so that
// 0.999 is not read back as 1 (and its orientation lost) nor 0.004 as 0.
std::string shareText(float share)
{
    char text[512];
    sprintexactly(text, share, 2);
    return text;
}

}  // namespace

int tnConstraint::tamsprint(char* buffer, int indent)
{
    if (buffer == nullptr)
        return 0;
    std::string out = tamtext(indent);
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

std::string tnConstraint::tamtext(int indent)
{
    char pad[64] = "";
    setindent(pad, indent);
    // A name the reader would not take as one identifier is written legalised, as figures are.
    const std::string name = legalname(getName());
    const char* off = hasFlag(CF_OFF) ? "/* off */" : "";
    std::string out = format("%sconstraint %s { %s\n", pad, name.c_str(), off);

    // An end that is undefined or went would make the reader drop the whole block: its line is
    // left out, so the rest of the constraint reads back (still without that end).
    if (readable(m_endEffector))
        out += format("%s    endeffector = ", pad) + valueText(&m_endEffector) + ";\n";
    if (readable(m_goal))
        out += format("%s    goal = ", pad) + valueText(&m_goal) + ";\n";

    const char* position = word(m_positionType, pos_objective_types);
    const char* orientation = word(m_orientationType, orient_objective_types);
    // The position word alone resets nothing else: an orientation other than a new constraint's
    // is kept by the vector form even at a whole share.
    const bool ownOrientation = m_orientationType != align_frame;
    if (jointObjective(m_positionType) || (m_poWeight == 1.0f && !ownOrientation)) {
        out += format("%s    type = %s;\n", pad, position);
    } else if (m_poWeight != 0.0f) {
        out += format("%s    type = (%s,%s,", pad, orientation, position) + shareText(m_poWeight) +
               ");\n";
    } else {
        out += format("%s    type = %s;\n", pad, orientation);
    }

    std::string param;
    if (m_positionType == point_to_line || m_positionType == point_to_plane)
        param = vectorText(m_lineVector);
    if (m_orientationType == aim || usesTwoDirections(m_orientationType))
        param += (param.empty() ? "" : ",") + vectorText(m_aimDirection);
    if (usesTwoDirections(m_orientationType))
        param += "," + vectorText(m_goalDirection);
    if (!param.empty())
        out += format("%s    param = (%s);\n", pad, param.c_str());

    tnJoint* start = m_startJoint.get();
    if (start != nullptr) {
        const char* joint = start->getFullName() ? start->getFullName() : "";
        out += format("%s    startjoint = %s;\n", pad, joint);
    }

    // A joint objective's displacement line holds its joint's spring widths or rest values;
    // without a start joint there are none to write.
    if (jointObjective(m_positionType)) {
        if (start != nullptr) {
            tnDOF* dofs = static_cast<tnJointImp*>(start)->getDOFs();
            size_t room = (numberRoom() + 2) * (static_cast<size_t>(countdofs(dofs)) + 1);
            std::string values = printed(room, [&](char* text) {
                if (m_positionType == limit_spring)
                    sprinttolerance(text, dofs);
                else
                    sprintrest(text, dofs);
            });
            out += format("%s    displacement = ", pad) + values + ";\n";
        }
    } else if (useDisplacement()) {
        std::string matrix =
            printed(transformRoom(), [&](char* text) { sprinttransform(text, m_displacement); });
        out += format("%s    displacement = %s;\n", pad, matrix.c_str());
    }

    char tail[96];
    std::snprintf(tail, sizeof tail, "    weight = %.5f;\n", m_weight);
    out += pad + std::string(tail);
    std::snprintf(tail, sizeof tail, "    priority = %d;\n", m_priority);
    out += pad + std::string(tail);
    // The reader keeps any other assignment of the block as a property: it is written back too.
    out += propertyText(indent + 1);
    out += format("%s}\n", pad);
    return out;
}
