// The material record: defaults, colours, textures, the display node and the defined colours.
#include "tnMaterialImp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "gList.h"
#include "gMatrix.h"
#include "sgFactory.h"
#include "tnColor.h"
#include "tnFindfile.h"
#include "tnFinite.h"
#include "tnFresnel.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnString.h"
#include "tnType.h"

// Holds a material's colours, its optional wrap, solid-texture and fresnel records and its
// texture, and passes changes on to a display node when there is one. Creation numbers the
// material and puts it on the list of all materials; the maps of textured materials and of blend
// names use that number, since an address can be reused. Setting a texture goes through
// createTexture, which frees the former one and renews those maps. Destruction undoes the
// registrations before the display node is deleted. The last methods serve named colours from a
// fixed table.
std::uint64_t tnMaterialImp::s_made = 0;
tnType* tnMaterialImp::s_classType = nullptr;
// The table row that nextDefinedColor hands out next, kept within 0 to 110 and shared by all
// callers.
int tnMaterialImp::s_nextDefinedColor = 0;

namespace {

// A colour takes finite components only: one that is not is reported and not taken.
bool finiteColour(const gVector& c, const char* call)
{
    if (!allFinite(c))
        error("%s: a colour that is not finite is refused\n", call);
    return allFinite(c);
}

struct DefinedColor {
    float r, g, b;  // 0..255
    const char* name;
};

// The row order matters: nextDefinedColor walks it and getDefinedColors lists the names in it. The
// names hold no spaces, which lets that list be separated by spaces.
const DefinedColor s_definedColors[] = {
    {255, 97, 0, "lightbrown"},       {221, 160, 221, "plum"},
    {134, 26, 26, "darkfirebrick"},   {47, 79, 79, "darkslategray"},
    {0, 255, 127, "springgreen"},     {255, 192, 48, "brightmustard"},
    {255, 128, 144, "pink"},          {80, 255, 255, "turquoise"},
    {72, 61, 139, "darkslateblue"},   {0, 0, 128, "navy"},
    {124, 252, 0, "lawngreen"},       {238, 232, 170, "palegoldenrod"},
    {127, 255, 0, "chartreuse"},      {222, 184, 135, "burlywood"},
    {255, 105, 180, "hotpink"},       {80, 40, 30, "darkbrown"},
    {128, 0, 0, "darkred"},           {250, 240, 230, "linen"},
    {255, 255, 240, "ivory"},         {255, 255, 255, "white"},
    {105, 105, 105, "dimgrey"},       {112, 128, 144, "slategrey"},
    {119, 136, 153, "lightslategrey"}, {192, 192, 192, "gray"},
    {211, 211, 211, "lightgray"},     {25, 25, 112, "midnightblue"},
    {100, 149, 237, "cornflowerblue"}, {106, 90, 205, "slateblue"},
    {123, 104, 238, "mediumslateblue"}, {132, 112, 255, "lightslateblue"},
    {0, 0, 205, "mediumblue"},        {65, 105, 225, "royalblue"},
    {0, 0, 255, "blue"},              {30, 144, 255, "dodgerblue"},
    {0, 191, 255, "deepskyblue"},     {135, 206, 235, "skyblue"},
    {135, 206, 250, "lightskyblue"},  {70, 130, 180, "steelblue"},
    {176, 196, 222, "lightsteelblue"}, {173, 216, 230, "lightblue"},
    {176, 224, 230, "powderblue"},    {175, 238, 238, "paleturquoise"},
    {0, 206, 209, "darkturquoise"},   {72, 209, 204, "mediumturquoise"},
    {64, 224, 208, "lightturquoise"}, {0, 255, 255, "cyan"},
    {224, 255, 255, "lightcyan"},     {95, 158, 160, "cadetblue"},
    {102, 205, 170, "mediumaquamarine"}, {127, 255, 212, "aquamarine"},
    {0, 100, 0, "darkgreen"},         {85, 107, 47, "darkolivegreen"},
    {143, 188, 143, "darkseagreen"},  {46, 139, 87, "seagreen"},
    {60, 179, 113, "mediumseagreen"}, {32, 178, 170, "lightseagreen"},
    {152, 251, 152, "palegreen"},     {0, 255, 0, "green"},
    {0, 250, 154, "mediumspringgreen"}, {173, 255, 47, "greenyellow"},
    {50, 205, 50, "limegreen"},       {154, 205, 50, "yellowgreen"},
    {34, 139, 34, "forestgreen"},     {107, 142, 35, "olivedrab"},
    {189, 183, 107, "darkkhaki"},     {240, 230, 140, "khaki"},
    {250, 250, 210, "lightgoldenrodyellow"}, {255, 255, 224, "lightyellow"},
    {255, 255, 0, "yellow"},          {255, 215, 0, "gold"},
    {238, 221, 130, "lightgoldenrod"}, {218, 165, 32, "goldenrod"},
    {184, 134, 11, "darkgoldenrod"},  {188, 143, 143, "rosybrown"},
    {205, 92, 92, "indianred"},       {139, 69, 19, "saddlebrown"},
    {160, 82, 45, "sienna"},          {205, 133, 63, "peru"},
    {245, 245, 220, "beige"},         {245, 222, 179, "wheat"},
    {244, 164, 96, "sandybrown"},     {210, 180, 140, "tan"},
    {210, 105, 30, "chocolate"},      {178, 34, 34, "firebrick"},
    {165, 42, 42, "brown"},           {233, 150, 122, "darksalmon"},
    {250, 128, 114, "salmon"},        {255, 160, 122, "lightsalmon"},
    {255, 165, 0, "orange"},          {255, 140, 0, "darkorange"},
    {255, 127, 80, "coral"},          {240, 128, 128, "lightcoral"},
    {255, 99, 71, "tomato"},          {255, 69, 0, "orangered"},
    {255, 0, 0, "red"},               {255, 20, 147, "deeppink"},
    {255, 182, 193, "lightpink"},     {219, 112, 147, "palevioletred"},
    {176, 48, 96, "maroon"},          {199, 21, 133, "mediumvioletred"},
    {208, 32, 144, "violetred"},      {255, 0, 255, "magenta"},
    {238, 130, 238, "violet"},        {218, 112, 214, "orchid"},
    {186, 85, 211, "mediumorchid"},   {153, 50, 204, "darkorchid"},
    {148, 0, 211, "darkviolet"},      {138, 43, 226, "blueviolet"},
    {160, 32, 240, "purple"},         {147, 112, 219, "mediumpurple"},
    {216, 191, 216, "thistle"},
};
constexpr int s_numDefinedColors = sizeof s_definedColors / sizeof s_definedColors[0];
// Adding or removing a row must change this number too, or the build stops here.
static_assert(s_numDefinedColors == 111, "the defined colours are 111 rows");

gVector scaled(const gVector& c, float k) { return gVector(k * c[0], k * c[1], k * c[2]); }

tnTexture* firstTexture(gList* textures)
{
    // A null second argument asks the iterator for the start of the list; an empty list gives
    // null, and so does this function.
    gList* first = gList::iterator(textures, nullptr);
    return first ? static_cast<tnTexture*>(first->data) : nullptr;
}

bool sameText(const char* a, const char* b)
{
    // Two null texts count as equal, while a null and a text do not; strcmp is reached only with
    // both present.
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

bool sameTexture(tnTexture* a, tnTexture* b)
{
    // With either one missing, the two are the same only if both are missing.
    if (!a || !b)
        return a == b;
    // Scale and blended parts are not compared, so textures that differ only in those count as the
    // same.
    return sameText(a->file, b->file) && a->nreps == b->nreps && a->kind == b->kind;
}

// A texture with copies of its file text and of the textures it blends; the materials it blends
// are shared.
tnTexture* copyTexture(const tnTexture& from)
{
    auto* copy = new tnTexture;
    copy->kind = from.kind;
    copy->file = from.file ? newtext(from.file) : nullptr;
    copy->nreps = from.nreps;
    copy->scale = from.scale;
    for (int i = 0; i < 2; ++i) {
        if (!from.sub[i])
            continue;
        // This copies the part's fields, its ref pointer included, so at first both parts point at
        // one object.
        copy->sub[i] = new tnSubTexture(*from.sub[i]);
        // A nested texture is deleted by the part's owner, so the copy needs its own or both
        // destructors would delete the same one. A material ref stays shared, because ~tnTexture
        // does not delete it.
        if (from.sub[i]->type == tnSubTexture::TEXTURE && from.sub[i]->ref)
            copy->sub[i]->ref = copyTexture(*static_cast<tnTexture*>(from.sub[i]->ref));
    }
    return copy;
}

tnSolidTexture* copySolidTexture(const tnSolidTexture& from)
{
    auto* copy = new tnSolidTexture;
    // The type text is duplicated because each record's destructor frees its own; the two
    // materials are only pointed at and stay shared.
    copy->type = from.type ? newtext(from.type) : nullptr;
    copy->first = from.first;
    copy->second = from.second;
    copy->size = from.size;
    return copy;
}

Fresnel* copyFresnel(const Fresnel& from)
{
    auto* copy = new Fresnel(from.name);
    std::copy(from.spectrum, from.spectrum + SPECTRUM_SAMPLES, copy->spectrum);
    std::copy(from.rgb, from.rgb + 3, copy->rgb);
    std::copy(from.nk, from.nk + 6, copy->nk);
    // The colour is a separate allocation, so it is copied by value rather than by pointer; a null
    // colour stays null.
    copy->color = from.color ? new XYZ(*from.color) : nullptr;
    return copy;
}

// Walks nested textures depth first and appends each material found at a blend part. A material
// blended twice is appended twice, so callers must cope with duplicates.
void collectNamed(const tnTexture* texture, std::vector<tnMaterialImp*>& named)
{
    for (const tnSubTexture* part : texture->sub) {
        if (!part || !part->ref)
            continue;
        if (part->type == tnSubTexture::TEXTURE)
            collectNamed(static_cast<const tnTexture*>(part->ref), named);
        else if (part->type == tnSubTexture::MATERIAL)
            named.push_back(static_cast<tnMaterialImp*>(static_cast<tnMaterial*>(part->ref)));
    }
}

}  // namespace

tnTexture::~tnTexture()
{
    delete[] file;
    // Nested textures go with their parent, recursively. A blended material belongs to others and
    // is left alone; only the part that points at it is deleted.
    for (tnSubTexture* part : sub) {
        if (part && part->type == tnSubTexture::TEXTURE)
            delete static_cast<tnTexture*>(part->ref);
        delete part;
    }
}

tnSolidTexture::~tnSolidTexture() { delete[] type; }

// ---- tnMaterial: the interface and its forwarders ----

tnMaterial::tnMaterial() = default;
// The base starts as a fresh object instead of copying the other's, so the identity kept in
// tnObject is not duplicated. The derived copy constructor fills in the material's own values.
tnMaterial::tnMaterial(const tnMaterial&) : tnObject() {}
tnMaterial::~tnMaterial() = default;

// Forwards to the derived assignment through unchecked casts, so both sides must really be
// tnMaterialImp objects.
tnMaterial& tnMaterial::operator=(const tnMaterial& other)
{
    static_cast<tnMaterialImp&>(*this) = static_cast<const tnMaterialImp&>(other);
    return *this;
}

// ---- class type ----

void tnMaterialImp::initClass() { s_classType = new tnType(tnObject::getClassType(), "tnMaterialImp"); }

tnType* tnMaterialImp::getClassType()
{
    // The type is made on first use, so the constructors can ask for it without initClass having
    // been called.
    if (!s_classType)
        initClass();
    return s_classType;
}

// ---- construction ----

tnMaterialImp::tnMaterialImp(const char* name, float r, float g, float b)
{
    setType(getClassType());
    // Passing false skips the check for a name already taken in an owner. The display node does
    // not exist yet either; it is made last, from a material that is already filled in.
    rename(name, false);
    gVector base(r, g, b);
    // The base colour is split by the two factors. With the factors that clear() sets, 0.8 and
    // 0.2, a base of 1, 0.5, 0 gives diffuse 0.8, 0.4, 0 and ambient 0.2, 0.1, 0.
    m_diffuse = scaled(base, m_kDiffuse);
    m_ambient = scaled(base, m_kAmbient);
    all().append(this);
    // Numbers start at 1 and only go up, so a number names one material even after its address is
    // used again.
    m_made = ++s_made;
    if (sg::factory)
        m_sg = sg::factory->sgMakeMaterial(this);
}

tnMaterialImp::tnMaterialImp(const tnMaterialImp& other) : tnMaterial(other)
{
    setType(getClassType());
    // Numbered before the assignment, which may note a texture under the number.
    m_made = ++s_made;
    *this = other;
    all().append(this);
    if (sg::factory)
        m_sg = sg::factory->sgMakeMaterial(this);
}

tnMaterialImp::~tnMaterialImp()
{
    // Taken off its lists before it goes, or a list would keep a dangling entry.
    while (!m_lists.empty())
        m_lists.back()->remove(this);
    freeRecords();
    freeTextures();
    all().remove(this);
    // A later material at this address is not the one a texture named.
    if (textured().erase(m_made) || s_namedOnce)
        s_namedStale = true;
    solidTextured().erase(m_made);
    // The blend names are undone in both directions: first this material's number leaves the sets
    // of those it blends, then the set of those that blend it goes. Otherwise a new material at
    // this address would inherit that set.
    forgetBlendNames();
    blendNamers().erase(this);
    invalid();
    if (m_sg) {
        // The node is unbuilt while it still exists and then deleted, so the material owns the
        // node it was given.
        m_sg->unBuild();
        delete m_sg;
        m_sg = nullptr;
    }
}

// The wrap, solid-texture and fresnel records belong to the material; a reset or an assignment
// that drops them frees them.
void tnMaterialImp::freeRecords()
{
    // Each pointer is nulled after its delete, so calling this again is harmless, as happens when
    // clear() is followed by destruction.
    delete wrap;
    wrap = nullptr;
    delete stexture;
    stexture = nullptr;
    delete fresnel;
    fresnel = nullptr;
}

// Gathers the materials this one refers to, from the solid texture's two parts and from the blend
// parts of its textures. Nulls are left out, duplicates are kept.
std::vector<tnMaterialImp*> tnMaterialImp::namedMaterials() const
{
    std::vector<tnMaterialImp*> named;
    if (stexture)
        for (tnMaterial* part : {stexture->first, stexture->second})
            if (part)
                named.push_back(static_cast<tnMaterialImp*>(part));
    for (const tnTexture* texture : gList::snapshot<tnTexture>(m_textures))
        collectNamed(texture, named);
    return named;
}

void tnMaterialImp::freeTextures()
{
    // The textures are deleted from a snapshot, and destroy() then gets no function for the data,
    // so it has only the list itself to take down. Swapping the two steps would lose the textures.
    for (tnTexture* texture : gList::snapshot<tnTexture>(m_textures))
        delete texture;
    gList::destroy(&m_textures, nullptr);
}

tnMaterialImp& tnMaterialImp::operator=(const tnMaterialImp& other)
{
    // Without this test a self-assignment would free the texture before reading it back.
    if (&other == this)
        return *this;
    m_diffuse = other.m_diffuse;
    m_ambient = other.m_ambient;
    m_specular = other.m_specular;
    m_transparent = other.m_transparent;
    m_shademode = other.m_shademode;
    m_glossiness = other.m_glossiness;
    mintrans = other.mintrans;
    maxtrans = other.maxtrans;
    transexp = other.transexp;
    std::copy(other.refraction, other.refraction + 3, refraction);
    blur = other.blur;
    dullness = other.dullness;
    // Only the two lowest flag bits are taken from the other material; the rest stay. Flags 6
    // assigned from 9 become 4 | 1 = 5.
    m_flags = (m_flags & ~3) | (other.m_flags & 3);
    freeRecords();
    freeTextures();
    // Only the file, kind and repeat count travel, so scale and blended parts are not carried
    // over; copyRecords makes the full copy. If setTexture declines the values, this material ends
    // up without a texture.
    if (tnTexture* texture = firstTexture(other.m_textures))
        setTexture(texture->file, texture->kind, texture->nreps);
    if (m_sg) {
        // A node must be built before it can take updates, so one that is not yet built is built
        // here, unlike in displayColors, which passes it by.
        if (!m_sg->built())
            m_sg->build();
        m_sg->updateColors();
        m_sg->updateTextures();
    }
    return *this;
}

// Assignment leaves the records out, since it cannot share them; a copy made for another owner
// takes copies of its own.
void tnMaterialImp::copyRecords(const tnMaterialImp& other)
{
    // Copying from itself would free the very records about to be copied.
    if (&other == this)
        return;
    freeRecords();
    wrap = other.wrap ? new gMatrix(*other.wrap) : nullptr;
    stexture = other.stexture ? copySolidTexture(*other.stexture) : nullptr;
    fresnel = other.fresnel ? copyFresnel(*other.fresnel) : nullptr;
    // createTexture frees the old texture itself and takes over the copy. Without a source texture
    // that never happens, so the old one is freed explicitly.
    if (tnTexture* texture = firstTexture(other.m_textures))
        createTexture(copyTexture(*texture));
    else
        freeTextures();
    setTimestamp();
}

int tnMaterialImp::clear()
{
    // The display node is taken down before the records and textures it was built from are freed.
    if (m_sg)
        m_sg->unBuild();
    freeRecords();
    freeTextures();
    // The factors return together with the colours they yield for a white base: 0.8 diffuse plus
    // 0.2 ambient adds up to 1 in getColor.
    m_kAmbient = 0.2f;
    m_kDiffuse = 0.8f;
    m_diffuse = gVector(0.8f, 0.8f, 0.8f);
    m_ambient = gVector(0.2f, 0.2f, 0.2f);
    m_specular = gVector();
    m_transparent = gVector();
    m_shademode = SM_FLAT;
    m_glossiness = 0;
    mintrans = maxtrans = 0.0f;
    transexp = 0;
    std::fill(refraction, refraction + 3, 0.0f);
    blur = dullness = 0.0f;
    m_flags &= ~3;
    return 1;
}

int tnMaterialImp::setName(const char* name) { return rename(name, true); }

// Returns 0 and leaves the name alone when the name is not admitted or, with listed set, is taken
// in an owner. A null name that is admitted changes nothing here but still returns 1.
int tnMaterialImp::rename(const char* name, bool listed)
{
    if (debugOn(dbg::get))
        printf("tnMaterialImp::setName(%s <- %s)\n", printable(getName()), printable(name));
    std::string cut;
    if (!admitName(name, cut, "material"))
        return 0;
    // Two materials of one owner under one name would write two blocks that read back as one.
    if (name && listed && nameTakenInOwner(name)) {
        error("material %s: the name %s is taken by another material of its owner\n",
              fullNameOf(this), name);
        return 0;
    }
    if (name) {
        // The lists index by name, so the entry is removed while the old name still stands and is
        // added again under the new one.
        for (tnMaterialList* list : m_lists)
            list->unindexName(this);
        tnObject::setName(name);
        for (tnMaterialList* list : m_lists)
            list->indexName(this);
        std::string full = getFullName() ? getFullName() : "";
        // The part before the first dot is kept as the owner's prefix. Renaming "seg.red" to
        // "blue" passes "seg" and "blue"; a full name without a dot equals its own prefix, so null
        // is passed instead.
        std::string prefix = full.substr(0, full.find('.'));
        if (getFullName() && prefix != full)
            setFullName(prefix.c_str(), name);
        else
            setFullName(nullptr, name);
    }
    if (m_sg)
        m_sg->name(getName());
    return 1;
}

void tnMaterialImp::setSG(sgMaterial* node)
{
    // The first node stays; a later one is ignored and remains the caller's to free.
    if (!m_sg)
        m_sg = node;
}

// ---- colours ----

// The display node hears of a colour change before the observers do.
void tnMaterialImp::displayColors()
{
    // An unbuilt node is skipped, but the timestamp is set either way.
    if (m_sg && m_sg->built())
        m_sg->updateColors();
    setTimestamp();
}

int tnMaterialImp::copyOf(const gVector& c, gVector& out)
{
    out = c;
    return 1;
}

int tnMaterialImp::getColor(gVector& c)
{
    // Adds the two parts back together, each component capped at 1. With factors 0.8 and 0.2, a
    // colour set as 0.5 reads as 0.4 + 0.1 = 0.5, while one set as 2 reads as 1.
    for (int i = 0; i < 3; ++i)
        c[i] = std::min(m_ambient[i] + m_diffuse[i], 1.0f);
    return 1;
}

int tnMaterialImp::setColor(const gVector& c)
{
    // The test comes before any write, so a refused colour leaves both parts as they were and the
    // caller gets 0.
    if (!finiteColour(c, "tnMaterialImp::setColor"))
        return 0;
    if (debugOn(dbg::get))
        printf("tnMaterialImp::setColor(%s <- %.3f %.3f %.3f\n", printable(getName()), c[0], c[1],
               c[2]);
    // Both parts are overwritten, so values given earlier through setAmbient or setDiffuse are
    // lost.
    m_diffuse = scaled(c, m_kDiffuse);
    m_ambient = scaled(c, m_kAmbient);
    displayColors();
    return 1;
}

int tnMaterialImp::getAmbient(gVector& c) { return copyOf(m_ambient, c); }
int tnMaterialImp::getDiffuse(gVector& c) { return copyOf(m_diffuse, c); }
int tnMaterialImp::getSpecular(gVector& c) { return copyOf(m_specular, c); }
int tnMaterialImp::getTransparent(gVector& c) { return copyOf(m_transparent, c); }

// Sets this part alone, without the ambient factor, so getColor then returns a different sum.
int tnMaterialImp::setAmbient(const gVector& c)
{
    if (!finiteColour(c, "tnMaterialImp::setAmbient"))
        return 0;
    m_ambient = c;
    displayColors();
    return 1;
}

int tnMaterialImp::setDiffuse(const gVector& c)
{
    if (!finiteColour(c, "tnMaterialImp::setDiffuse"))
        return 0;
    m_diffuse = c;
    displayColors();
    return 1;
}

int tnMaterialImp::setSpecular(const gVector& c)
{
    if (!finiteColour(c, "tnMaterialImp::setSpecular"))
        return 0;
    m_specular = c;
    displayColors();
    return 1;
}

int tnMaterialImp::setTransparent(const gVector&) { return 1; }

int tnMaterialImp::setGlossiness(int glossiness)
{
    m_glossiness = glossiness;
    displayColors();
    return 1;
}

// ---- textures ----

tnSolidTextureSlot& tnSolidTextureSlot::operator=(tnSolidTexture* record)
{
    // The slot only stores the pointer and does not free the former record; freeRecords deletes
    // that before it assigns null.
    m_record = record;
    // A record enters the material in both maps under its number, so m_made must be set before a
    // record is assigned. Assigning null leaves the entries in place.
    if (record) {
        tnMaterialImp::noteTextured(m_material);
        tnMaterialImp::solidTextured()[m_material->m_made] = m_material;
    }
    return *this;
}

// Never freed: materials may still go while statics are torn down.
std::map<std::uint64_t, tnMaterialImp*>& tnMaterialImp::textured()
{
    static auto* materials = new std::map<std::uint64_t, tnMaterialImp*>;
    return *materials;
}

std::map<std::uint64_t, tnMaterialImp*>& tnMaterialImp::solidTextured()
{
    static auto* materials = new std::map<std::uint64_t, tnMaterialImp*>;
    return *materials;
}

// Maps a blended material to the numbers of those that name it: if materials 4 and 7 both blend M,
// the entry for M is {4, 7}.
std::unordered_map<const tnMaterialImp*, std::set<std::uint64_t>>& tnMaterialImp::blendNamers()
{
    static auto* namers = new std::unordered_map<const tnMaterialImp*, std::set<std::uint64_t>>;
    return *namers;
}

void tnMaterialImp::forgetBlendNames()
{
    for (const tnMaterialImp* named : m_blendNames) {
        // The pointer serves only as a key and is not followed, since the named material may
        // already be gone along with its entry. A name listed twice is harmless: the second time
        // there is nothing left to erase.
        auto found = blendNamers().find(named);
        // The set is erased once its last number leaves, so the map keeps no empty entries.
        if (found != blendNamers().end() && found->second.erase(m_made) && found->second.empty())
            blendNamers().erase(found);
    }
    m_blendNames.clear();
}

void tnMaterialImp::noteBlendNames()
{
    // The old names go first, or numbers would linger under materials that the new texture no
    // longer blends. Materials of the solid texture are not noted here, though namedMaterials
    // lists them.
    forgetBlendNames();
    std::vector<tnMaterialImp*> named;
    for (const tnTexture* texture : gList::snapshot<tnTexture>(m_textures))
        collectNamed(texture, named);
    m_blendNames.assign(named.begin(), named.end());
    for (const tnMaterialImp* material : m_blendNames)
        blendNamers()[material].insert(m_made);
}

void tnMaterialImp::noteTextured(tnMaterialImp* material)
{
    textured()[material->m_made] = material;
    // Marks the derived naming data as out of date, also when the material was already in the map.
    s_namedStale = true;
}

// Takes ownership of the texture and makes it the only one. It must not be the texture already
// held, which is freed first. Null returns at once and keeps the present texture.
tnTexture* tnMaterialImp::createTexture(tnTexture* texture)
{
    if (!texture)
        return nullptr;
    freeTextures();
    appendcirclist(&m_textures, texture);
    noteTextured(this);
    // This reads m_textures, so it has to follow the append.
    noteBlendNames();
    if (m_sg && m_sg->built())
        m_sg->updateTextures();
    return texture;
}

int tnMaterialImp::setTexture(const char* file, char kind, int repeats)
{
    if (debugOn(dbg::get))
        printf("tnMaterialImp::setTexture(%s <- %s, %c, %d)\n", printable(getName()),
               printable(file), kind, repeats);
    // A null file or a kind other than 'p' changes nothing, keeps the present texture and still
    // returns 1, so the result does not tell whether a texture was set.
    if (!file || kind != 'p')
        return 1;
    tnTexture* texture = new tnTexture;
    texture->kind = kind;
    // The text is duplicated because the texture's destructor frees it; the caller keeps its own.
    texture->file = newtext(file);
    texture->nreps = repeats;
    createTexture(texture);
    return 1;
}

char* tnMaterialImp::getTexturePath()
{
    tnTexture* texture = firstTexture(m_textures);
    // The text returned belongs to the texture, so it is valid only until that texture is replaced
    // or freed.
    return texture ? texture->file : nullptr;
}

char* tnMaterialImp::getTextureFile()
{
    tnTexture* texture = firstTexture(m_textures);
    return texture ? unpathify(texture->file) : nullptr;
}

// ---- equality ----

bool tnMaterialImp::operator==(const tnMaterialImp& other) const
{
    // Compares names, colours, shade mode, glossiness and the first texture. The wrap,
    // solid-texture and fresnel records, refraction, blur, dullness and the mintrans, maxtrans and
    // transexp values are not looked at, so equal materials may still differ there.
    return sameText(getName(), other.getName()) && m_diffuse == other.m_diffuse &&
           m_ambient == other.m_ambient && m_specular == other.m_specular &&
           m_transparent == other.m_transparent && m_shademode == other.m_shademode &&
           m_glossiness == other.m_glossiness &&
           sameTexture(firstTexture(m_textures), firstTexture(other.m_textures));
}

// ---- the list of all materials ----

// Never freed: materials may still go while statics are torn down. A named list, so that a
// material leaves it without a walk.
tnNamedList& tnMaterialImp::all()
{
    static auto* materials = new tnNamedList;
    return *materials;
}

int tnMaterialImp::count() { return static_cast<int>(all().size()); }
gList* tnMaterialImp::list() { return all().list(); }

tnMaterialImp* tnMaterialImp::resolve(gList* node)
{
    // The cast is unchecked, so the node must come from a list whose data are tnMaterialImp
    // pointers, such as the one list() returns.
    return node ? static_cast<tnMaterialImp*>(node->data) : nullptr;
}

// ---- defined colours ----

const char* tnMaterialImp::nextDefinedColor(float* r, float* g, float* b)
{
    // Turns 0..255 into 0..1: the first call yields lightbrown, 255, 97, 0, as 1, about 0.38, and
    // 0. The three pointers must not be null.
    const DefinedColor& row = s_definedColors[s_nextDefinedColor];
    *r = row.r / 255.0f;
    *g = row.g / 255.0f;
    *b = row.b / 255.0f;
    // Wraps at the end of the table: after row 110, 111 % 111 gives row 0 again.
    s_nextDefinedColor = (s_nextDefinedColor + 1) % s_numDefinedColors;
    return row.name;
}

void tnMaterialImp::randcolor(float* r, float* g, float* b)
{
    // The hue is one of a thousand steps from 0 to 0.999, at full saturation and value. It draws
    // on rand(), so srand decides the sequence.
    float hue = static_cast<float>(rand() % 1000) / 1000.0f;
    hsvtorgb(hue, 1.0f, 1.0f, r, g, b);
}

char* tnMaterialImp::getDefinedColors()
{
    // Built on the first call and kept. Callers get the shared text itself, so a write to it would
    // show up in later calls.
    static std::string names;
    if (names.empty()) {
        names = s_definedColors[0].name;
        for (int i = 1; i < s_numDefinedColors; ++i)
            names += std::string(" ") + s_definedColors[i].name;
    }
    return names.data();
}

char* tnMaterialImp::getRGBfromName(const char* name)
{
    // Three numbers padded to width 3 with two spaces make 11 characters, plus the terminator 12.
    // The buffer is shared, so the next call overwrites the result.
    static char buffer[12];
    buffer[0] = '\0';
    for (const DefinedColor& row : s_definedColors)
        if (name && std::strcmp(row.name, name) == 0) {
            snprintf(buffer, sizeof buffer, "%3d %3d %3d", static_cast<int>(row.r),
                     static_cast<int>(row.g), static_cast<int>(row.b));
            break;
        }
    return buffer;
}
