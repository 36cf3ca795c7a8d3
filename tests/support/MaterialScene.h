#pragma once
// Helpers for the material tests: segments that use a material, the materials an owner lists, and
// reading a file simulated by the scene's parser flag.
#include <string>
#include <vector>

#include "gList.h"
#include "gVector.h"
#include "tnFigureImp.h"
#include "tnMaterialImp.h"
#include "tnScene.h"
#include "tnSegmentImp.h"

// A new segment of the figure that uses the material for its whole surface.
inline tnSegmentImp* segmentUsing(tnFigureImp* figure, const char* name, tnMaterial* material)
{
    auto* segment = new tnSegmentImp(name, figure);
    segment->setMaterial(material);
    return segment;
}

// A new segment of the figure whose array holds a material another figure owns, as a surface taken
// over from that figure leaves it: given while the segment has no figure, it is not handed over.
inline tnSegmentImp* segmentHolding(tnFigureImp* figure, const char* name, tnMaterial* material)
{
    auto* segment = new tnSegmentImp(name, figure);
    segment->setFigureImp(nullptr);
    segment->setMaterial(material);
    segment->setFigureImp(figure);
    return segment;
}

// The owner's materials in the registry in force, front first.
inline std::vector<tnMaterialImp*> materialsOf(tnObject* owner)
{
    gList* list = tnMaterialImp::getMaterials(owner);
    std::vector<tnMaterialImp*> out = gList::snapshot<tnMaterialImp>(list);
    gList::destroy(&list, nullptr);
    return out;
}

// The names of the owner's materials, front first.
inline std::vector<std::string> namesOf(tnObject* owner)
{
    std::vector<std::string> out;
    for (tnMaterialImp* m : materialsOf(owner))
        out.push_back(m->getName() ? m->getName() : "");
    return out;
}

// The material's base colour.
inline gVector colorOf(tnMaterial* material)
{
    gVector c;
    material->getColor(c);
    return c;
}

// "figure.name" or "scene.name", from the registry rather than the material's full name.
inline std::string ownedName(tnMaterial* material)
{
    std::string owner = material->isOwner(env) ? "scene" : "?";
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        if (material->isOwner(figure))
            owner = figure->getName();
    return owner + "." + (material->getName() ? material->getName() : "");
}

inline std::string fullName(tnObject* object)
{
    return object->getFullName() ? object->getFullName() : "";
}

// While it lives, materials go to the parse-time registry as when the parser reads a file.
struct Reading {
    Reading() { env->inParser = 1; }
    ~Reading() { env->inParser = 0; }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
};
