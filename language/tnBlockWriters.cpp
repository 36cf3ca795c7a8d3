#include "tnBlockWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DofPhys.h"
#include "NonUniformScale.h"
#include "gList.h"
#include "gMatrix.h"
#include "tnArguments.h"
#include "gVector.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnFresnel.h"
#include "tnHuman.h"
#include "tnJointDofs.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnLightSource.h"
#include "tnMaterialAliases.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnPath.h"
#include "tnPropertyList.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSitePhys.h"
#include "tnWriter.h"
#include "Unit.h"
#include "language/tnPathBlocks.h"
#include "language/tnWriterText.h"

namespace {

using writertext::printed;
using writertext::quoted;
using writertext::relative;

// printf into a growing string.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        size_t at = out.size();
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[at], static_cast<size_t>(n) + 1, format, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

std::string fixed(float value, int decimals)
{
    return printed([&](char* b) { return sprintfixed(b, value, decimals); });
}

std::string trimmed(float value)
{
    return printed([&](char* b) { return sprinttrimmed(b, value); });
}

// "(x,y,z)" with the decimals, each followed by the suffix.
std::string triple(const float* v, int decimals, const char* suffix = "")
{
    std::string text = "(";
    for (int i = 0; i < 3; ++i)
        text += (i ? "," : "") + fixed(v[i], decimals) + suffix;
    return text + ")";
}

// "<indent><field> = " the number with two decimals ";\n".
void putNumberLine(std::string& out, const std::string& in, const char* field, float value)
{
    tnWritingField naming(field);
    appendf(out, "%s%s = %s;\n", in.c_str(), field, fixed(value, 2).c_str());
}

void putTripleLine(std::string& out, const std::string& in, const char* field, const float* v)
{
    tnWritingField naming(field);
    appendf(out, "%s%s = %s;\n", in.c_str(), field, triple(v, 2).c_str());
}

// Presence tests go by the text a value is written as: a value that prints as zero reads back as
// zero and would not be written again.
bool valuePrintsZero(float value, int decimals)
{
    if (value == 0.0f)  // most loads and colours: no need to print them to know
        return true;
    tnWritingQuietly looking;
    return ::printsZero(fixed(value, decimals).c_str());
}

bool triplePrintsZero(const float* v, int decimals)
{
    return valuePrintsZero(v[0], decimals) && valuePrintsZero(v[1], decimals) &&
           valuePrintsZero(v[2], decimals);
}

// As sprintvec3 prints a colour: whole numbers without decimals, others with 3.
bool colourPrintsZero(const float* v) { return triplePrintsZero(v, 3); }

bool printsAs(float value, int decimals, float shown)
{
    tnWritingQuietly looking;
    return fixed(value, decimals) == fixed(shown, decimals);
}

std::string legalPart(const std::string& part)
{
    std::vector<char> legal(part.size() + 4, '\0');
    LegalizeTamName(legal.data(), part.c_str(), "_");
    return legal.data();
}

// Appends the object's property list at the level.
void putProperties(std::string& out, tnObject* object, int level)
{
    out += object->propertyText(level);
}

int finish(char* buffer, const std::string& text)
{
    if (buffer)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

const char* shadeModeName(int mode)
{
    static const char* const names[] = {"phong", "gouraud", "flat", "constant", "depth", "shadow"};
    return mode >= 0 && mode < 6 ? names[mode] : "flat";
}

// The material's name as a segment block names it: plain within its figure, full otherwise.
std::string materialName(tnMaterial* material, tnSegmentImp* segment, int plainNames)
{
    const char* full = material->getFullName();
    bool plain = plainNames || !full ||
                 tnMaterialImp::find(full, segment->getFigureImp()) == material;
    return plain ? writtenMaterialName(material) : legalMaterialReference(full, material);
}

// A site named from a joint block: "segment.site" within the joint's figure, else its full name.
std::string connectName(tnSite* site, tnFigure* figure)
{
    auto* imp = static_cast<tnSiteImp*>(site);
    tnSegmentImp* segment = imp->getSegmentImp();
    if (segment && segment->getFigure() == figure && figure)
        return legalname(segment->getName()) + "." + legalname(site->getName());
    return legalname(site->getFullName());
}

// How a block names the materials its textures name: its figure's own plainly (the reader looks
// there first), another figure's by figure and name, the scene's plainly unless the figure has one
// of that name. A figure file names them all plainly: it defines every one of them itself.
struct TextureNaming {
    tnFigure* figure = nullptr;
    bool plain = false;
};

std::string textureMaterialName(tnMaterial* material, const TextureNaming& naming)
{
    auto* m = static_cast<tnMaterialImp*>(material);
    const std::string name = m->getName() ? m->getName() : "";
    if (naming.plain)
        return writtenMaterialName(material);
    tnFigure* owner = tnMaterialImp::figureOwning(m);
    if (owner && owner != naming.figure) {
        const std::string qualified = m->figureQualifiedName();
        return legalMaterialReference(qualified.empty() ? name.c_str() : qualified.c_str(), m);
    }
    if (!owner && naming.figure && tnMaterialImp::find(name.c_str(), naming.figure))
        return "scene." + writtenMaterialName(material);
    return writtenMaterialName(material);
}

void putTexture(std::string& out, tnTexture* texture, const char* base, const char* owner,
                const TextureNaming& naming)
{
    char kind[2] = {texture->kind, '\0'};
    appendf(out, "(%s,%s,%d", quoted(relative(base, texture->file, owner).c_str()).c_str(),
            quoted(kind).c_str(), texture->nreps);
    if (texture->kind == 'a') {
        for (tnSubTexture* sub : texture->sub) {
            if (!sub || !sub->ref)
                continue;
            out += ",";
            if (sub->type == tnSubTexture::TEXTURE)
                putTexture(out, static_cast<tnTexture*>(sub->ref), base, owner, naming);
            else
                out += textureMaterialName(static_cast<tnMaterial*>(sub->ref), naming);
        }
    }
    if (texture->scale != 1.0f)
        out += "," + trimmed(texture->scale);
    out += ")";
}

void putVec3(std::string& out, const char* name, const float* v, const std::string& indent)
{
    tnWritingField naming(name);
    out += printed([&](char* b) { return sprintvec3(b, name, v, indent.c_str()); });
}

TextureNaming namingFor(tnMaterialImp* m, int plainNames)
{
    TextureNaming names;
    names.plain = plainNames != 0;
    if (!names.plain && (m->stexture || m->textures()))
        names.figure = tnMaterialImp::figureOwning(m);
    return names;
}

void putSolidTexture(std::string& out, tnMaterialImp* m, const std::string& in,
                     const TextureNaming& names)
{
    if (tnSolidTexture* st = m->stexture) {
        tnWritingField naming("stexture");
        appendf(out, "%sstexture = (%s,%s,%s,%s);\n", in.c_str(), quoted(st->type).c_str(),
                st->first ? textureMaterialName(st->first, names).c_str() : "",
                st->second ? textureMaterialName(st->second, names).c_str() : "",
                trimmed(st->size).c_str());
    }
}

void putTextures(std::string& out, tnMaterialImp* m, const std::string& in, const char* base,
                 const char* owner, const TextureNaming& names)
{
    tnWritingField naming("texture");
    for (gList* node = gList::iterator(m->textures(), nullptr); node;
         node = gList::iterator(m->textures(), node)) {
        appendf(out, "%stexture = ", in.c_str());
        putTexture(out, static_cast<tnTexture*>(node->data), base, owner, names);
        out += ";\n";
    }
}

void putAttribute(std::string& out, tnMaterial* material, int level, const char* base,
                  const char* owner, int plainNames, tnAttributeLines lines)
{
    auto* m = static_cast<tnMaterialImp*>(material);
    tnWritingObject writing("attribute", m->getName());
    const std::string in = writertext::indent(level + 1);
    if (tnMaterialAliases::of(m) || m->getName())
        appendf(out, "%sattribute %s {\n", writertext::indent(level).c_str(),
                writtenMaterialName(m).c_str());
    else
        appendf(out, "%sattribute {\n", writertext::indent(level).c_str());
    const TextureNaming names =
        lines != TN_ATTRIBUTE_NO_TEXTURES ? namingFor(m, plainNames) : TextureNaming();
    if (lines == TN_ATTRIBUTE_TEXTURES) {
        putSolidTexture(out, m, in, names);
        putTextures(out, m, in, base, owner, names);
        appendf(out, "%s}\n", writertext::indent(level).c_str());
        return;
    }
    // Reading a fresnel setting scales the colours read so far: first, it scales only the
    // defaults, and the colours written next stand as they are.
    if (m->fresnel && m->fresnel->name)
        appendf(out, "%sfresnel = %s;\n", in.c_str(), quoted(m->fresnel->name).c_str());
    gVector ambient, diffuse, specular, transparent;
    m->getAmbient(ambient);
    m->getDiffuse(diffuse);
    m->getSpecular(specular);
    m->getTransparent(transparent);
    putVec3(out, "ambient", ambient.v, in);
    putVec3(out, "diffuse", diffuse.v, in);
    if (!colourPrintsZero(specular.v))
        putVec3(out, "specular", specular.v, in);
    if (m->getGlossiness() != 0)
        appendf(out, "%sglossiness = %d;\n", in.c_str(), m->getGlossiness());
    // The three go together; any of them set writes them all, or the others would be lost.
    if (!valuePrintsZero(m->mintrans, 2) || !valuePrintsZero(m->maxtrans, 2) || m->transexp != 0) {
        putNumberLine(out, in, "mintrans", m->mintrans);
        putNumberLine(out, in, "maxtrans", m->maxtrans);
        appendf(out, "%stransexp = %d;\n", in.c_str(), m->transexp);
    }
    if (!valuePrintsZero(m->dullness, 2))
        putNumberLine(out, in, "dullness", m->dullness);
    if (m->shademode() != SM_FLAT)
        appendf(out, "%sshademode = \"%s\";\n", in.c_str(), shadeModeName(m->shademode()));
    // Reading "noshadow" sets the flag only, so it takes a line of its own.
    if (m->noshadow())
        appendf(out, "%sshademode = \"noshadow\";\n", in.c_str());
    const bool withNames = lines == TN_ATTRIBUTE_ALL;
    if (withNames)
        putSolidTexture(out, m, in, names);
    if (m->wrap) {
        tnWritingField naming("wrap");
        appendf(out, "%swrap = %s;\n", in.c_str(), writertext::transform(m->wrap->m).c_str());
    }
    if (!valuePrintsZero(m->blur, 2))
        putNumberLine(out, in, "blur", m->blur);
    if (!colourPrintsZero(m->refraction))
        putVec3(out, "refraction", m->refraction, in);
    if (!colourPrintsZero(transparent.v))
        putVec3(out, "rtransparency", transparent.v, in);
    if (withNames)
        putTextures(out, m, in, base, owner, names);
    putProperties(out, m, level + 1);
    appendf(out, "%s}\n", writertext::indent(level).c_str());
}

bool loaded(tnSiteImp* site)
{
    tnSitePhys* phys = site->getPhysical();
    if (!phys)
        return false;
    float v[3];
    phys->getLocalForce(v);
    bool any = !triplePrintsZero(v, 2);
    phys->getLocalMoment(v);
    any = any || !triplePrintsZero(v, 2);
    phys->getGlobalForce(v);
    any = any || !triplePrintsZero(v, 2);
    phys->getGlobalMoment(v);
    return any || !triplePrintsZero(v, 2);
}

void putLoadLine(std::string& out, const std::string& in, const char* field, const float* v)
{
    tnWritingField naming(field);
    if (!triplePrintsZero(v, 2))
        appendf(out, "%s%s = %s;\n", in.c_str(), field, triple(v, 2).c_str());
}

// A human with a smooth skin and a scaler is written with the shape its skin was rigged for (its
// sites' first locations, its surfaces' scales as read), not the scaled one: reading it back
// scales it again from its saved dimensions.
bool writesRiggedShape(tnSegmentImp* segment)
{
    tnFigureImp* figure = segment ? segment->getFigureImp() : nullptr;
    tnHuman* human = figure ? figure->getHuman() : nullptr;
    return human && human->getSmoothSkin() && human->getAnthroscale();
}

const gMatrix& writtenLocation(tnSiteImp* site)
{
    if (writesRiggedShape(site->getSegmentImp()) && site->getFirstLocation())
        return *site->getFirstLocation();
    return site->getLocationRef();
}

// Whether the segment's sites are written with its scalings undone (a loaded site keeps them).
bool writesUnscaled(tnSegmentImp* segment, int segmentScaled)
{
    return segmentScaled && segment && !segment->isPsurfScaleSaved();
}

// The location a site is written with: a site without loads in a segment whose scalings are not
// saved is written without them. unscaled: that location when the caller undid them already.
std::string siteLocation(tnSiteImp* site, int segmentScaled, const gMatrix* unscaled = nullptr)
{
    if (!loaded(site) && writesUnscaled(site->getSegmentImp(), segmentScaled)) {
        gMatrix own;
        if (!unscaled)
            GetUnscaledSiteLocation(site, &own);
        return writertext::transform(unscaled ? unscaled->m : own.m);
    }
    return writertext::transform(writtenLocation(site).m);
}

// Properties beyond the visibility, which the statement form writes itself.
bool hasOwnProperties(tnSiteImp* site)
{
    tnPropertyList* properties = site->getPropertyList();
    if (!properties)
        return false;
    for (const char* property : properties->names())
        if (std::strcmp(property, "visibility") != 0)
            return true;
    return false;
}

void putLoads(std::string& out, tnSiteImp* site, const std::string& in)
{
    tnSitePhys* phys = site->getPhysical();
    if (!phys)
        return;
    float v[3];
    phys->getLocalForce(v);
    putLoadLine(out, in, "localforce", v);
    phys->getGlobalForce(v);
    putLoadLine(out, in, "globalforce", v);
    phys->getLocalMoment(v);
    putLoadLine(out, in, "localmoment", v);
    phys->getGlobalMoment(v);
    putLoadLine(out, in, "globalmoment", v);
}

// A site with loads or properties is a block: the statement form carries neither.
void putSite(std::string& out, tnSiteImp* site, const char* name, int level, int segmentScaled,
             const gMatrix* unscaled = nullptr)
{
    const std::string in = writertext::indent(level);
    const std::string own = name ? legalname(name) : legalname(site->getName());
    tnWritingObject writing("site", site->getFullName());
    tnWritingField naming("location");
    const std::string location = siteLocation(site, segmentScaled, unscaled);
    if (loaded(site) || hasOwnProperties(site)) {
        appendf(out, "%ssite %s {\n", in.c_str(), own.c_str());
        const std::string inner = writertext::indent(level + 1);
        appendf(out, "%slocation = %s;\n", inner.c_str(), location.c_str());
        putLoads(out, site, inner);
        putProperties(out, site, level);
        appendf(out, "%s}\n", in.c_str());
        return;
    }
    appendf(out, "%ssite %s->location = %s;\n", in.c_str(), own.c_str(), location.c_str());
    if (site->getDisplay())
        appendf(out, "%ssite %s->visibility = 1;\n", in.c_str(), own.c_str());
}

const char* displayModeName(int mode)
{
    const char* name = TypeName(mode, tnSegmentImp::display_mode);
    return name ? name : "shaded";
}

// A light block reads its materials only as "attribute", which takes a list as well.
void putMaterials(std::string& out, tnSegmentImp* segment, int plainNames, bool lightBlock = false)
{
    segment->loadMaterials();
    int count = segment->getNMaterials();
    tnMaterial** materials = segment->getMaterials();
    if (count < 1 || !materials)
        return;
    if (count == 1) {
        appendf(out, "attribute = %s;\n", materialName(materials[0], segment, plainNames).c_str());
        return;
    }
    out += lightBlock ? "attribute = (" : "attributes = (";
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + materialName(materials[i], segment, plainNames);
    out += ");\n";
}

void putLight(std::string& out, tnLightSource* light, const std::string& in)
{
    if (!printsAs(light->getIntensity(), 2, 1.0f))
        putNumberLine(out, in, "intensity", light->getIntensity());
    gVector attenuation, color, ambient;
    light->getAttenuation(attenuation);
    light->getColor(color);
    light->getAmbient(ambient);
    {
        tnWritingField naming("attenuation");
        appendf(out, "%sattenuation = (%s,%s);\n", in.c_str(), trimmed(attenuation[0]).c_str(),
                trimmed(attenuation[1]).c_str());
    }
    putTripleLine(out, in, "color", color.v);
    putTripleLine(out, in, "ambient", ambient.v);
    if (light->getConcentration() != 0)
        appendf(out, "%sconcentration = %d;\n", in.c_str(), light->getConcentration());
}

void putPhysics(std::string& out, tnSegmentImp* segment, const std::string& in)
{
    tnSegPhys* phys = segment->getPhysical();
    if (!phys)
        return;
    if (phys->getCenterofmassFlag()) {
        tnWritingField naming("centerofmass");
        gVector c;
        phys->getCenterOfMass(c);
        const Unit& unit = unitvalues[tnScene::units().distanceUnit];
        float scaled[3] = {c[0] / unit.factor, c[1] / unit.factor, c[2] / unit.factor};
        appendf(out, "%scenterofmass = %s;\n", in.c_str(), triple(scaled, 2, unit.name).c_str());
    }
    bool massShown = false;
    {
        tnWritingQuietly looking;
        massShown = !::printsZero(printed([&](char* b) { return sprintmass(b, phys->getMass()); }).c_str());
    }
    if (massShown && phys->getMassFlag()) {
        tnWritingField naming("mass");
        std::string mass = printed([&](char* b) { return sprintmass(b, phys->getMass()); });
        appendf(out, "%smass = %s;\n", in.c_str(), mass.c_str());
    }
    // A density the user gave decides the mass of a segment without one; it is not derived
    // again from anything written, so it is written as it is.
    if (phys->getDensityFlag()) {
        tnWritingField naming("density");
        appendf(out, "%sdensity = %s;\n", in.c_str(), trimmed(phys->getDensity()).c_str());
    }
    const gVector& inertia = segment->getInertiaVector();
    if (!triplePrintsZero(inertia.v, 2))
        putTripleLine(out, in, "inertia", inertia.v);
}

// Positive values only, and only those that read back as positive.
void putPositiveLine(std::string& out, const std::string& in, const char* field, float value)
{
    if (value > 0.0f && !valuePrintsZero(value, 2))
        putNumberLine(out, in, field, value);
}

void putHiddenPathPoints(std::string& out, tnPath* path, int level)
{
    for (int i = 0; path && i < path->numPoints(); ++i)
        if (tnSite* site = path->point(i).site; site && !site->getDisplay())
            appendf(out, "%ssite %s->visibility = 0;\n", writertext::indent(level).c_str(),
                    legalname(site->getName()).c_str());
}

// The path's moving site when it is a site of the path's own segment, else null.
tnSite* movingSiteOf(tnSegmentImp* segment)
{
    tnPath* path = segment->getKind() == 3 ? segment->getPath() : nullptr;
    tnSite* moving = path ? path->getMovingSite() : nullptr;
    return moving && static_cast<tnSiteImp*>(moving)->getSegmentImp() == segment ? moving : nullptr;
}

void putSegment(std::string& out, tnSegmentImp* segment, const char* name, const char* base,
                int level, long withAttributes, int plainNames)
{
    const std::string in = writertext::indent(level + 1);
    tnWritingObject writing("segment", segment->getFullName());
    tnLightSource* light = segment->getLight();
    const std::string own = name ? legalname(name) : legalname(segment->getName());
    appendf(out, "%s%s %s {\n", writertext::indent(level).c_str(), light ? "light" : "segment", own.c_str());
    if (segment->getFileName()) {
        tnPsurf* surface = segment->getPsurf();
        const char* file = surface && surface->filename ? surface->filename : segment->getFileName();
        appendf(out, "%spsurf = %s", in.c_str(),
                quoted(relative(base, file, segment->getFullName()).c_str()).c_str());
        const float* scale = !surface ? nullptr : writesRiggedShape(segment) ? surface->readscale : surface->scale;
        if (scale && !(printsAs(scale[0], 6, 1.0f) && printsAs(scale[1], 6, 1.0f) && printsAs(scale[2], 6, 1.0f))) {
            tnWritingField naming("psurf");
            appendf(out, " * scale(%s,%s,%s)", fixed(scale[0], 6).c_str(), fixed(scale[1], 6).c_str(),
                    fixed(scale[2], 6).c_str());
        }
        out += ";\n";
    }
    // Materials without a surface file too: a new path's segment has one and no surface.
    segment->loadMaterials();
    if (segment->getNMaterials() > 0 && withAttributes) {
        out += in;
        putMaterials(out, segment, plainNames, light != nullptr);
    }
    int mode = segment->getDisplay(tnSegment::SEG_DISPLAY_MODE);
    if (mode != 2)
        appendf(out, "%sdisplay_mode = \"%s\";\n", in.c_str(), displayModeName(mode));
    putPhysics(out, segment, in);
    if (light)
        putLight(out, light, in);
    putPositiveLine(out, in, "sphere", segment->getSphere());
    putPositiveLine(out, in, "vrpd", segment->getVRPD());
    int scaled = HasNonUniformScale(segment);
    // Undoing the scalings walks every record: once for all the sites.
    const std::vector<tnSite*> sites = gList::snapshot<tnSite>(segment->getSites());
    const std::vector<gMatrix> unscaled = writesUnscaled(segment, scaled)
                                              ? GetUnscaledSiteLocations(segment, sites)
                                              : std::vector<gMatrix>();
    for (size_t i = 0; i < sites.size(); i++)
        putSite(out, static_cast<tnSiteImp*>(sites[i]), nullptr, level + 1, scaled,
                unscaled.empty() ? nullptr : &unscaled[i]);
    // Reading the path leaves its moving site at the path's end and shows every point: the site's
    // own location follows the path once more, and a hidden point (a new path's last) is hidden
    // again.
    if (WritePathField(out, segment, level + 1)) {
        if (auto* moving = static_cast<tnSiteImp*>(movingSiteOf(segment))) {
            tnWritingObject writing("site", moving->getFullName());
            tnWritingField naming("location");
            appendf(out, "%ssite %s->location = %s;\n", writertext::indent(level + 1).c_str(),
                    legalname(moving->getName()).c_str(), siteLocation(moving, scaled).c_str());
        }
        putHiddenPathPoints(out, segment->getPath(), level + 1);
    }
    if (scaled && !segment->isPsurfScaleSaved())
        out += segmentScaleLines(segment, level + 1);
    putProperties(out, segment, level + 1);
    appendf(out, "%s}\n", writertext::indent(level).c_str());
}

// "<indent><field> = " the text print gives ";\n".
template <typename Print>
void putPrintedLine(std::string& out, const std::string& in, const char* field, Print print)
{
    tnWritingField naming(field);
    appendf(out, "%s%s = %s;\n", in.c_str(), field, printed(print).c_str());
}

bool anyNonZero(const std::vector<float>& values, int n)
{
    for (int i = 0; i < n; ++i)
        if (values[static_cast<size_t>(i)] != 0.0f)
            return true;
    return false;
}

// Stiffness and damping, each only when some DOF has it.
void putDofPhysLines(std::string& out, const std::string& in, tnJointImp* joint, tnDOF* dofs)
{
    int n = countdofs(dofs);
    std::vector<float> stiffness(static_cast<size_t>(n > MOST_DOFS ? n : MOST_DOFS), 0.0f);
    std::vector<float> damping(stiffness);
    joint->getStiffness(stiffness.data());
    joint->getDamp(damping.data());
    if (anyNonZero(stiffness, n))
        putPrintedLine(out, in, "stiffness", [&](char* b) { return sprintstiff(b, dofs); });
    if (anyNonZero(damping, n))
        putPrintedLine(out, in, "damp", [&](char* b) { return sprintdamp(b, dofs); });
}

// The strength values as they were read.
void putStrengthLines(std::string& out, const std::string& in, tnJointImp* joint)
{
    const std::pair<const char*, tnValue*> strengths[] = {{"pstrength", joint->getPositiveStrength()},
                                                          {"nstrength", joint->getNegativeStrength()}};
    for (const auto& strength : strengths)
        if (strength.second)
            putPrintedLine(out, in, strength.first, [&](char* b) { return sprintvalue(b, strength.second); });
}

// A strength table, one block of four rows of four per DOF, when any of its numbers is set.
void putStrengthTable(std::string& out, const std::string& in, const char* field, tnDOF* dofs,
                      float (DofPhys::*table)[4][4])
{
    // Most joints set no table: looking costs a compare per number, formatting a print and a read.
    bool any = false;
    for (tnDOF* dof = dofs; dof && !any; dof = dof->next) {
        const float* numbers = &(GetDofPhys(dof)->*table)[0][0];
        any = std::any_of(numbers, numbers + 16, [](float x) { return x != 0.0f; });
    }
    if (!any)
        return;
    std::string text = "(";
    for (tnDOF* dof = dofs; dof; dof = dof->next) {
        const float(*rows)[4] = GetDofPhys(dof)->*table;
        text += dof == dofs ? "(" : ",(";
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                text += (k ? "," : r ? ",(" : "(") + trimmed(rows[r][k]) + (k == 3 ? ")" : "");
        text += ")";
    }
    tnWritingField naming(field);
    appendf(out, "%s%s = %s);\n", in.c_str(), field, text.c_str());
}

void putJoint(std::string& out, tnJointImp* joint, const char* name, long withDisplacement, int level)
{
    const std::string in = writertext::indent(level + 1);
    const std::string own = name ? legalname(name) : legalname(joint->getName());
    tnWritingObject writing("joint", joint->getFullName());
    appendf(out, "%sjoint %s {\n", writertext::indent(level).c_str(), own.c_str());
    // The sites in the order they were connected: the root-side order follows the tree and would
    // turn the joint around when read back.
    tnSite* from = joint->site(1);
    tnSite* to = joint->site(2);
    if (from && to)
        appendf(out, "%sconnect %s to %s;\n", in.c_str(), connectName(from, joint->getFigure()).c_str(),
                connectName(to, joint->getFigure()).c_str());
    if (tnDOF* dofs = joint->getDOFs()) {
        out += printed([&](char* b) { return sprintdoffields(b, dofs, withDisplacement, level + 1); });
        putDofPhysLines(out, in, joint, dofs);
        putStrengthLines(out, in, joint);
        putStrengthTable(out, in, "pdata", dofs, &DofPhys::pdata);
        putStrengthTable(out, in, "ndata", dofs, &DofPhys::ndata);
    } else {
        gMatrix displacement;
        GetJointDisplacement(joint, &displacement, nullptr);
        tnWritingField naming("displacement");
        appendf(out, "%sdisplacement = %s;\n", in.c_str(),
                printed([&](char* b) { return sprintscaledtransform(b, displacement.m); }).c_str());
    }
    putProperties(out, joint, level);
    appendf(out, "%s}\n", writertext::indent(level).c_str());
}

// Runs a std::string writer and appends its text; the characters appended.
template <typename Write>
int appended(std::string& out, Write write)
{
    size_t before = out.size();
    write(out);
    return static_cast<int>(out.size() - before);
}

template <typename Write>
int intoBuffer(char* buffer, Write write)
{
    std::string text;
    write(text);
    return finish(buffer, text);
}

// The legal form of a name, with a warning when it had to change.
std::string warnedIfChanged(const std::string& text, std::string legal)
{
    if (legal != text)
        warning("name \"%s\" is not a legal identifier: written as %s\n", text.c_str(),
                legal.c_str());
    return legal;
}

}  // namespace

// A material keeps the name it was given (a dot, blank or comma among them), while the reader
// makes one legal when it makes the material: its own name is legalised whole.
std::string legalMaterialName(const char* name)
{
    const std::string text = name ? name : "";
    return warnedIfChanged(text, legalPart(text));
}

std::string legalMaterialReference(const char* text, const tnMaterial* material)
{
    const char* name = material ? material->getName() : nullptr;
    const std::string whole = text ? text : "", own = name ? name : "";
    const size_t owner = whole.size() - own.size();
    if (whole.size() > own.size() + 1 && whole.compare(owner, own.size(), own) == 0 &&
        whole[owner - 1] == '.')
        return legalname(whole.substr(0, owner - 1).c_str()) + "." + writtenMaterialName(material);
    return material && whole == own ? writtenMaterialName(material)
                                    : legalMaterialName(whole.c_str());
}

tnMaterialAliases::Names distinctMaterialNames(const std::vector<tnMaterialImp*>& scope)
{
    std::set<std::string> taken;
    for (tnMaterialImp* material : scope)
        if (material->getName())
            taken.insert(legalPart(material->getName()));
    tnMaterialAliases::Names names;
    std::set<std::string> given;
    // A name that is legal already keeps it; the others take theirs in list order.
    for (tnMaterialImp* material : scope)
        if (const char* name = material->getName(); name && legalPart(name) == name &&
                                                    given.insert(name).second)
            names[material] = name;
    // The names given only grow: a base's first free "_n" is never below the last one it gave.
    std::map<std::string, int> nextSuffix;
    for (tnMaterialImp* material : scope) {
        if (!material->getName() || names.count(material))
            continue;
        const std::string legal = legalPart(material->getName());
        std::string name = legal;
        int& n = nextSuffix.emplace(legal, 1).first->second;
        for (; given.count(name) || (name != legal && taken.count(name)); ++n)
            name = legal + "_" + std::to_string(n);
        given.insert(name);
        names[material] = name;
    }
    return names;
}

namespace {

// The materials a material is named among: its figure's, or the scene's.
std::vector<tnMaterialImp*> namingList(tnObject* scope)
{
    gList* list = tnMaterialImp::getMaterials(scope);
    std::vector<tnMaterialImp*> materials = gList::snapshot<tnMaterialImp>(list);
    gList::destroy(&list, nullptr);
    return materials;
}

tnObject* namingScope(const tnMaterialImp* material)
{
    tnObject* owner = tnMaterialImp::figureOwning(material);
    return owner ? owner : env;
}

}  // namespace

tnMaterialAliases::Names writtenMaterialNames(const std::vector<const tnMaterialImp*>& materials)
{
    // Each list is named once, however many of its materials are asked for.
    std::map<tnObject*, tnMaterialAliases::Names> byList;
    tnMaterialAliases::Names names;
    for (const tnMaterialImp* material : materials) {
        const char* own = material ? material->getName() : nullptr;
        if (!own || legalPart(own) == own)
            continue;
        tnObject* scope = namingScope(material);
        auto list = byList.find(scope);
        if (list == byList.end())
            list = byList.emplace(scope, distinctMaterialNames(namingList(scope))).first;
        const auto found = list->second.find(material);
        names[material] = found != list->second.end() ? found->second : legalPart(own);
    }
    return names;
}

std::string writtenMaterialName(const tnMaterial* material)
{
    const char* own = material ? material->getName() : nullptr;
    if (!own)
        return "";
    if (const std::string* name = tnMaterialAliases::of(material))
        return warnedIfChanged(own, *name);
    // A legal name is its own: no other material of the list bears it.
    if (legalPart(own) == own)
        return own;
    auto* m = static_cast<const tnMaterialImp*>(material);
    return warnedIfChanged(own, writtenMaterialNames({m})[material]);
}

std::string legalname(const char* name)
{
    std::string text = name ? name : "";
    std::string legal;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        legal += legalPart(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        legal += ".";
        start = dot + 1;
    }
    return warnedIfChanged(text, legal);
}

int sprintattribute(std::string& out, tnMaterial* material, int level, const char* base,
                    const char* owner, int plainNames, tnAttributeLines lines)
{
    if (!material)
        return 0;
    return appended(out, [&](std::string& o) {
        putAttribute(o, material, level, base, owner, plainNames, lines);
    });
}

int sprintattribute(char* buffer, tnMaterial* material, int level, const char* base,
                    const char* owner)
{
    return intoBuffer(buffer, [&](std::string& o) { sprintattribute(o, material, level, base, owner); });
}

int sprintambientdiffuse(char* buffer, const float* ambient, const float* diffuse, const char* indent,
                         tnMaterial*)
{
    if (!tnGiven(ambient, "sprintambientdiffuse", "ambient colour") ||
        !tnGiven(diffuse, "sprintambientdiffuse", "diffuse colour")) {
        if (buffer)
            *buffer = '\0';
        return 0;
    }
    std::string text;
    putVec3(text, "ambient", ambient, indent ? indent : "");
    putVec3(text, "diffuse", diffuse, indent ? indent : "");
    return finish(buffer, text);
}

int sprinttexture(std::string& out, tnTexture* texture, const char* base, const char* owner)
{
    if (!texture)
        return 0;
    return appended(out, [&](std::string& o) { putTexture(o, texture, base, owner, TextureNaming()); });
}

int sprinttexture(char* buffer, tnTexture* texture, const char* base, const char* owner)
{
    return intoBuffer(buffer, [&](std::string& o) { sprinttexture(o, texture, base, owner); });
}

int sprintsite(std::string& out, tnSiteImp* site, const char* name, int level, int segmentScaled)
{
    if (!site)
        return 0;
    return appended(out, [&](std::string& o) { putSite(o, site, name, level, segmentScaled); });
}

int sprintsite(char* buffer, tnSiteImp* site, const char* name, int level, int segmentScaled)
{
    return intoBuffer(buffer, [&](std::string& o) { sprintsite(o, site, name, level, segmentScaled); });
}

int sprintsegment(std::string& out, tnSegmentImp* segment, const char* name, const char* base,
                  int level, long withAttributes, int plainNames)
{
    if (!segment)
        return 0;
    return appended(out, [&](std::string& o) {
        putSegment(o, segment, name, base, level, withAttributes, plainNames);
    });
}

int sprintsegment(char* buffer, tnSegmentImp* segment, const char* name, const char* base, int level,
                  long withAttributes, int plainNames)
{
    return intoBuffer(buffer, [&](std::string& o) {
        sprintsegment(o, segment, name, base, level, withAttributes, plainNames);
    });
}

int sprintsegmentattributes(std::string& out, tnSegmentImp* segment, int plainNames)
{
    if (!segment)
        return 0;
    return appended(out, [&](std::string& o) { putMaterials(o, segment, plainNames); });
}

int sprintsegmentattributes(char* buffer, tnSegmentImp* segment, int plainNames)
{
    return intoBuffer(buffer, [&](std::string& o) { sprintsegmentattributes(o, segment, plainNames); });
}

int sprintsegmentdisplay(char* buffer, tnSegmentImp* segment)
{
    std::string text;
    if (segment)
        appendf(text, "display_mode = \"%s\";\n",
                displayModeName(segment->getDisplay(tnSegment::SEG_DISPLAY_MODE)));
    return finish(buffer, text);
}

int sprintjoint(std::string& out, tnJointImp* joint, const char* name, long withDisplacement,
                int level)
{
    if (!joint)
        return 0;
    return appended(out, [&](std::string& o) { putJoint(o, joint, name, withDisplacement, level); });
}

int sprintjoint(char* buffer, tnJointImp* joint, const char* name, long withDisplacement, int level)
{
    return intoBuffer(buffer, [&](std::string& o) { sprintjoint(o, joint, name, withDisplacement, level); });
}

int sprintconstraint(std::string& out, tnConstraint* constraint, int level)
{
    if (!constraint)
        return 0;
    return appended(out, [&](std::string& o) { o += constraint->tamtext(level); });
}

int sprintconstraint(char* buffer, tnConstraint* constraint, int level)
{
    return intoBuffer(buffer, [&](std::string& o) { sprintconstraint(o, constraint, level); });
}

int sprintfigure(char*, tnFigureImp*, int) { return 0; }

int sprintfiguredefinition(char*, tnFigureImp*, const char*, int) { return 0; }
