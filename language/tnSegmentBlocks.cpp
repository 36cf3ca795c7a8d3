// The segment table: "segment", "light" and psurf item blocks and their fields.
#include <cmath>
#include <cstring>
#include <vector>

#include "NonUniformScale.h"
#include "gMatrix.h"
#include "gVector.h"
#include "language/tnBlocks.h"
#include "language/tnParserActions.h"
#include "psurf.h"
#include "sgFactory.h"
#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnFigureImp.h"
#include "tnGeometry.h"
#include "tnHuman.h"
#include "tnKeywords.h"
#include "tnLightSource.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnParserState.h"
#include "tnPsurf.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnStatements.h"

namespace {

tnSegmentImp* segmentFromData(void* object) { return static_cast<tnSegmentImp*>(object); }

// The number a field takes, after checktype's report; false when there is none.
bool numberOf(Tamkey* key, tnValue* value, float* out)
{
    // The value is evaluated into a local, and the out parameter is written only after the type
    // check passes, so a caller's number keeps its earlier setting when the field is refused.
    tnValue v;
    evalval(&v, value);
    if (!checktype(&v, tnValue::V_NUMBER, key->name))
        return false;
    *out = v.number;
    return true;
}

// Gives the segment a light source and links the two both ways. The light takes its placement from
// the segment's cached global matrix, where row 3 is the position and row 2 the z axis: with an
// identity matrix it sits at (0, 0, 0) and points along (0, 0, 1). Both are copied here once, as
// the light block opens and before its fields are read.
void newLight(tnSegmentImp* segment)
{
    tnLightSource* light = NewLight(nullptr, nullptr, nullptr);
    segment->setLight(light);
    light->setSegment(segment);
    const gMatrix& global = segment->getCachedGlobal();
    light->setOrigin(gVector(global.m[3][0], global.m[3][1], global.m[3][2]));
    light->setDirection(gVector(global.m[2][0], global.m[2][1], global.m[2][2]));
    // The segment's lighting starts again from the defaults.
    segment->blockValueChanged();
}

// Resolves a list of names to materials and hands them over in one call at the end. The list is
// replaced as a whole or not at all: a single unknown name returns before setMaterials, even when
// the names ahead of it were found.
void materialsField(Tamkey* key, tnValue* value, tnSegmentImp* segment)
{
    int count = countvals(value);
    if (count < 1) {
        invalidexpr(key->name);
        return;
    }
    std::vector<char*> names(static_cast<size_t>(count));
    // The vector is sized by the number of values, but from here on count is the number of strings
    // actually converted, and only that many entries of names may be read.
    count = valtostringvec(names.data(), count, value);
    if (count == 0) {
        invalidexpr(key->name);
        return;
    }
    std::vector<tnMaterial*> materials;
    for (int i = 0; i < count; ++i) {
        // The segment's own figure is searched first and the lookup without a figure is the
        // fallback, so a material of the figure wins over another of the same name.
        tnMaterialImp* found = tnMaterialImp::find(names[i], segment->getFigureImp());
        if (!found)
            found = tnMaterialImp::find(names[i], nullptr);
        if (!found) {
            error("no such attribute: '%s'\n", names[i]);
            return;
        }
        materials.push_back(found);
    }
    segment->setMaterials(materials.data(), count);
}

void displayModeField(Tamkey* key, tnValue* value, tnSegmentImp* segment)
{
    tnValue v;
    evalval(&v, value);
    if (!checktype(&v, tnValue::V_STRING, key->name))
        return;
    int mode = 0;
    // The name is looked up in the display_mode table. An unknown one gets a warning rather than
    // an error and leaves the segment's mode as it was.
    if (FindNamedType(&mode, v.text, tnSegmentImp::display_mode))
        segment->setDisplay(tnSegment::SEG_DISPLAY_MODE, mode, 0);
    else
        warning("invalid display_mode setting\n");
}

// The file name and, for file * scale(x, y, z), the scale; false after the reports.
bool psurfValue(tnValue* value, std::string& file, float scale[3], bool& scaled)
{
    tnValue v;
    // The product has to be recognised on the unevaluated value, since its left side is a string
    // and its right side a matrix. The two operands are then evaluated separately, each with its
    // own type check.
    scaled = value && value->kind == tnValue::V_OPERATOR;
    if (scaled && value->op.oper != '*') {
        error("invalid operation in psurf assignment: '%c'\n", value->op.oper);
        return false;
    }
    evalval(&v, scaled ? value->op.left : value);
    const char* text = checkstring(&v, "psurf");
    if (!text)
        return false;
    file = text;
    if (!scaled)
        return true;
    evalval(&v, value->op.right);
    if (!checktype(&v, tnValue::V_MATRIX, "psurf"))
        return false;
    // Only the diagonal is read, which is where scale(2, 3, 4) puts its 2, 3 and 4. Rotation or
    // translation in the matrix is ignored.
    for (int i = 0; i < 3; ++i)
        scale[i] = v.matrix[i][i];
    return true;
}

// The same file again: the nodes are rescaled where they are, without reading.
void rescaleInPlace(tnPsurf* surface, const float wanted[3])
{
    // The nodes already carry the old scale, so they are multiplied by the ratio of new to old.
    // Going from scale 2 to 3 gives a factor of 1.5, and a coordinate of 4 becomes 6, the same as
    // 2 in the file times 3.
    float factor[3];
    for (int i = 0; i < 3; ++i) {
        // An old scale of 0 has no ratio. All three axes are tested before anything is stored, so
        // this return leaves the surface untouched.
        if (surface->scale[i] == 0.0f)
            return;
        factor[i] = wanted[i] / surface->scale[i];
    }
    for (int i = 0; i < 3; ++i)
        surface->scale[i] = surface->readscale[i] = wanted[i];
    if (surface->edgedl)
        scaleedgedl(surface, factor);
    if (surface->facedl)
        scalefacedl(surface, factor);
    for (int n = 0; n < surface->nnodes && surface->nodes; ++n)
        for (int i = 0; i < 3; ++i)
            surface->nodes[n][i] *= factor[i];
    // Normals and centers were computed from the old coordinates, and unequal factors even turn
    // the normals. The arrays are freed, and their pointers, sizes and flag bits are cleared with
    // them, so that nothing takes the freed data for current.
    psurffree(surface->nodenormals);
    psurffree(surface->facenormals);
    psurffree(surface->facecenters);
    surface->nodenormals = nullptr;
    surface->facenormals = nullptr;
    surface->facecenters = nullptr;
    surface->nodenormalsize = surface->facenormalsize = surface->facecentersize = 0;
    surface->flags &= ~(tnGeometry::NODE_NORMALS | tnGeometry::FACE_NORMAL | tnGeometry::FACE_CENTER);
    surface->stalemask &= ~tnGeometry::NODE_COORDINATES;
}

// Chooses between loading a surface and rescaling the one present. The nodes are kept only when
// the segment has a surface, the file name matches the stored one exactly and no site scaling is
// in force. A field without a scale counts as scale 1, 1, 1, so naming the same file plainly
// undoes an earlier scale.
void psurfField(tnValue* value, tnSegmentImp* segment)
{
    tnFigureImp* figure = segment->getFigureImp();
    // On a human with smooth skin the field is skipped without a message, before its value is even
    // evaluated.
    if (figure && figure->getHuman() && figure->getHuman()->getSmoothSkin())
        return;
    std::string file;
    float scale[3] = {1, 1, 1};
    bool scaled = false;
    if (!psurfValue(value, file, scale, scaled))
        return;
    tnPsurf* surface = segment->getPsurf();
    bool siteScaled = surface && (surface->flags & tnGeometry::SITE_SCALE);
    bool sameFile = surface && segment->getFileName() && file == segment->getFileName();
    if (!surface || !sameFile || siteScaled) {
        // The scaling records describe the surface being replaced, display node or not.
        if (siteScaled) {
            if (segment->getSG())
                segment->getSG()->unBuild();
            DetachNonUniformScales(segment);
        }
        segment->setPsurf(file.c_str(), scaled ? scale : nullptr);
        if (figure && !figure->getFileName())
            figure->setFileName(file.c_str());
        return;
    }
    rescaleInPlace(surface, scale);
}

// A subscript from text replaces the node index; one outside the surface is refused. The moved node
// stamps the segment and its figure, so that collision tests and the figure's box see it.
void nodeLocationField(Tamkey* key, tnValue* value, tnSegmentImp* segment, int index)
{
    float v[3];
    if (!preparevec3(key, value, v))
        return;
    tnPsurf* surface = segment->getPsurf();
    if (!surface || !surface->nodes) {
        invaliditemblock("node", segment);
        return;
    }
    // Valid indices run from 0 to nnodes - 1: with 8 nodes, 7 is accepted and 8 is refused. The
    // check must come before the copy, which writes straight into the node array.
    if (index < 0 || index >= surface->nnodes) {
        invaliditem("node", index, surface->nnodes, segment);
        return;
    }
    std::memcpy(surface->nodes[index], v, sizeof v);
    segment->nodesMoved();
    // The surface no longer matches its file: a save writes it to a file of its own.
    segment->setModified(1);
}

void lightAmbientField(Tamkey* key, tnValue* value, tnLightSource* light)
{
    tnValue v;
    evalval(&v, value);
    // A single number is a fraction of the light's color as it stands when this field is read:
    // color (1, 0.5, 0) with 0.2 gives ambient (0.2, 0.1, 0). A vector is taken as the ambient
    // color itself.
    if (v.kind == tnValue::V_NUMBER) {
        gVector c;
        light->getColor(c);
        light->setAmbient(gVector(c[0] * v.number, c[1] * v.number, c[2] * v.number));
    } else if (v.kind == tnValue::V_VECTOR) {
        float three[3];
        if (preparevec3(key, &v, three))
            light->setAmbient(gVector(three[0], three[1], three[2]));
    } else {
        invalidexpr(key->name);
    }
}

void attenuationField(Tamkey* key, tnValue* value, tnLightSource* light)
{
    tnValue v;
    evalval(&v, value);
    if (!checktype(&v, tnValue::V_VECTOR, key->name))
        return;
    // The vector's elements form a linked list, and each is evaluated on its own because it may be
    // an expression. The first is the constant and the second the power, so (1, 0.5) is stored as
    // (1, 0.5, 0). Elements after the second are not looked at.
    tnValue* element = static_cast<tnValue*>(v.ref.object);
    tnValue constant, power;
    if (!element || evalval(&constant, element) != tnValue::V_NUMBER) {
        error("invalid attenuation constant in attenuation vector\n");
        return;
    }
    if (!element->next) {
        error("invalid number of parameters in attenuation vector\n");
        return;
    }
    if (evalval(&power, element->next) != tnValue::V_NUMBER) {
        error("invalid attenuation power in attenuation vector\n");
        return;
    }
    light->setAttenuation(gVector(constant.number, power.number, 0.0f));
}

// Fields only a light has; false for any other field.
bool lightField(Tamkey* key, tnValue* value, tnSegmentImp* segment)
{
    const char* name = key->name;
    bool lightOnly = !std::strcmp(name, "intensity") || !std::strcmp(name, "attenuation") ||
                     !std::strcmp(name, "concentration") || !std::strcmp(name, "color") ||
                     !std::strcmp(name, "ambient");
    if (!lightOnly)
        return false;
    // On a segment without a light the field is reported and still counts as handled. Returning
    // false would send it on to segmentField, which has no use for these names.
    tnLightSource* light = segment->getLight();
    if (!light) {
        invalidblock(name);
        return true;
    }
    float number = 0;
    float three[3];
    if (!std::strcmp(name, "ambient"))
        lightAmbientField(key, value, light);
    else if (!std::strcmp(name, "attenuation"))
        attenuationField(key, value, light);
    else if (!std::strcmp(name, "color")) {
        if (preparevec3(key, value, three))
            light->setColor(gVector(three[0], three[1], three[2]));
    } else if (!std::strcmp(name, "concentration")) {
        int whole = 0;
        if (wholefield(value, &whole, name))
            light->setConcentration(whole);
    } else if (numberOf(key, value, &number))
        light->setIntensity(number);
    return true;
}

void centerOfMassField(Tamkey* key, tnValue* value, tnSegmentImp* segment)
{
    float v[3] = {0, 0, 0};
    int count = valtovec(v, 3, value);
    if (count != 3)
        invalidexpr(key->name);
    // With fewer than three numbers nothing is stored, so the zeros that v starts with never
    // replace a center of mass.
    if (count >= 3 && segment->getPhysical())
        segment->getPhysical()->storeCenterOfMass(v);
}

// The fields of a segment block other than a light's own.
void segmentField(Tamkey* key, tnValue* value, tnSegmentImp* segment)
{
    const char* name = key->name;
    float number = 0;
    // Fields taking names, strings or vectors must be matched before the last branch, because
    // numberOf there reports a type error for whatever is not a number.
    if (!std::strcmp(name, "attribute") || !std::strcmp(name, "attributes"))
        materialsField(key, value, segment);
    else if (!std::strcmp(name, "psurf"))
        psurfField(value, segment);
    else if (!std::strcmp(name, "display_mode"))
        displayModeField(key, value, segment);
    else if (!std::strcmp(name, "centerofmass"))
        centerOfMassField(key, value, segment);
    else if (!std::strcmp(name, "inertia")) {
        float v[3];
        if (preparevec3(key, value, v))
            segment->setInertiaVector(gVector(v[0], v[1], v[2]));
    } else if (numberOf(key, value, &number)) {
        // The physical record may be missing. Mass and density are then checked but not stored,
        // while sphere and vrpd go to the segment and do not need it.
        tnSegPhys* phys = segment->getPhysical();
        if (!std::strcmp(name, "mass")) {
            // As setMass: no body has a mass below 0 or beyond the floats.
            if (!(number >= 0 && std::isfinite(number)))
                error("segment %s: mass %g is not a finite mass of 0 or more: ignored\n",
                      segment->getFullName(), number);
            else if (phys)
                phys->storeMass(number);
        } else if (!std::strcmp(name, "density")) {
            if (!std::isfinite(number))
                error("segment %s: density %g is not finite: ignored\n", segment->getFullName(),
                      number);
            else if (phys)
                phys->storeDensity(number);
        } else if (!std::strcmp(name, "sphere")) {
            segment->setSphere(number);
        } else if (!std::strcmp(name, "vrpd")) {
            segment->setVRPD(number);
        }
    }
}

}  // namespace

int tamblock_segment(Tamkey* key, const char* name)
{
    int enclosing = tamenclosingblock();
    // A wrong enclosing block is reported but does not stop the segment from being looked up and
    // made current. Only a failed lookup gives 0, after clearing the block's state so that no
    // object is left in it.
    if (enclosing != TK_FIGURE && enclosing != TK_UNDEF)
        error("invalid segment block\n");
    tnSegmentImp* segment = lookupsegment(name, 1);
    if (!segment) {
        error("invalid segment %s: could not be created or found\n", name ? name : "");
        settamstate(TK_UNDEF, nullptr, 0);
        return 0;
    }
    settamstate(key->id, segment, 0);
    if (key->id == TK_LIGHT)
        newLight(segment);
    return 1;
}

int tamblock_item(Tamkey* key, const char* name)
{
    int enclosing = tamenclosingblock();
    if (enclosing != TK_FIGURE && enclosing != TK_SEGMENT && enclosing != TK_LIGHT &&
        enclosing != TK_UNDEF)
        error("invalid %s block\n", key->name);
    // Node, edge, face and curve keys are matched by name, and any other key is looked up as a
    // patch.
    int kind = key->id == TK_NODE   ? tnValue::V_NODE
               : key->id == TK_EDGE ? tnValue::V_EDGE
               : key->id == TK_FACE ? tnValue::V_FACE
               : key->id == TK_CURVE ? tnValue::V_CURVE
                                     : tnValue::V_PATCH;
    int index = 0;
    // The state holds the owning segment together with the item's index, since the item has no
    // object of its own. When the lookup fails the state is left as it was.
    if (tnSegmentImp* segment = lookupitem(name, &index, kind, key->name))
        settamstate(key->id, segment, index);
    return 1;
}

int tamfield_segment(Tamkey* key, tnValue* value, void* object, int index)
{
    tnSegmentImp* segment = segmentFromData(object);
    if (!segment)
        return 1;
    // Node fields are told apart by the key's block. The rest are offered to lightField first, and
    // segmentField sees only what it declines.
    if (key->block == TK_NODE)
        nodeLocationField(key, value, segment, index);
    else if (!lightField(key, value, segment)) {
        segmentField(key, value, segment);
        // Some fields store into the segment directly: one given after the figure was read
        // changes what the figure's file holds.
        segment->blockValueChanged();
    }
    return 1;
}
