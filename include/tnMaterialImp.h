#pragma once
// tnMaterialImp: the material record behind tnMaterial, the registry of owners, the moves of
// materials between owners when files are read and figures are split, merged or joined, and the
// user palette.
//
// Every material belongs to one owner: the scene (full name "scene.<name>") or one figure (full name
// "<figure>.<name>"). Two registries map owners to their lists of materials: the live one, and a
// parse-time one that collects what a file being read creates or looks up; the parse-time one is
// in force while the scene reads a file (tnScene::getInParser), the live one otherwise. Every
// insertion puts the material at the front of its owner's list. A material is taken off every list
// before it is deleted.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gVector.h"
#include "tnMaterial.h"
#include "tnMaterialHolders.h"
#include "tnMaterialList.h"
#include "tnNamedList.h"

class gList;
class gMatrix;
class tnFigureImp;
class tnMaterialImp;
class tnSegment;
class tnSegmentImp;
class tnType;
struct Fresnel;

// Shading of a material's surfaces (the names are ours).
enum Shademode { SM_PHONG = 0, SM_GOURAUD = 1, SM_FLAT = 2, SM_CONSTANT = 3, SM_DEPTH = 4 };

// One half of a blended texture: another texture (owned) or a material (not owned).
struct tnSubTexture {
    enum { TEXTURE = 1, MATERIAL = 2 };
    int type = 0;
    void* ref = nullptr;
};

// A texture: 'p' a picture file, 'a' a blend of two sub-textures; other letters are kept as read.
class tnTexture {
public:
    tnTexture() = default;
    // Frees the path and the sub-texture records, with the textures they own.
    ~tnTexture();
    tnTexture(const tnTexture&) = delete;
    tnTexture& operator=(const tnTexture&) = delete;

    char kind = 0;
    char* file = nullptr;  // heap copy (new[])
    int nreps = 0;
    float scale = 0.0f;
    tnSubTexture* sub[2] = {nullptr, nullptr};  // heap records, kind 'a' only
};

// A solid texture: a kind word and the two materials it mixes (not owned).
struct tnSolidTexture {
    tnSolidTexture() = default;
    ~tnSolidTexture();
    tnSolidTexture(const tnSolidTexture&) = delete;
    tnSolidTexture& operator=(const tnSolidTexture&) = delete;

    char* type = nullptr;  // heap copy (new[])
    tnMaterial* first = nullptr;
    tnMaterial* second = nullptr;
    float size = 0.0f;
};

// A material's solid texture field, set and read as the record's pointer. Setting a record tells
// the material, so that a material that goes looks for the textures naming it among the materials
// that have one, not among all.
class tnSolidTextureSlot {
public:
    explicit tnSolidTextureSlot(tnMaterialImp* material) : m_material(material) {}
    tnSolidTextureSlot(const tnSolidTextureSlot&) = delete;
    tnSolidTextureSlot& operator=(const tnSolidTextureSlot&) = delete;
    tnSolidTextureSlot& operator=(tnSolidTexture* record);
    operator tnSolidTexture*() const { return m_record; }
    tnSolidTexture* operator->() const { return m_record; }

private:
    tnMaterialImp* m_material;
    tnSolidTexture* m_record = nullptr;
};

class tnMaterialImp : public tnMaterial {
public:
    // A material list of one owner, front first.
    typedef tnMaterialList MaterialList;
    // Owner -> list; an owner without an entry has no list.
    typedef std::map<tnObject*, MaterialList> Registry;

    static tnType* getClassType();

    // ---- the record ----

    tnMaterialImp& operator=(const tnMaterialImp& other);
    // The wrap, solid texture, fresnel setting and texture of other, as copies of this material's
    // own.
    void copyRecords(const tnMaterialImp& other);
    // Back to the defaults; keeps the name, full name and owner. 1.
    int clear();
    // Keeps the owner prefix of the full name. 1; 0 (reported, the name kept) for a name another
    // material of the same owner bears.
    int setName(const char* name) override;

    int setColor(const gVector& c) override;
    int getColor(gVector& c) override;
    int getAmbient(gVector& c) override;
    int getDiffuse(gVector& c) override;
    int getSpecular(gVector& c) override;
    int getTransparent(gVector& c) override;
    int setAmbient(const gVector& c) override;
    int setDiffuse(const gVector& c) override;
    int setSpecular(const gVector& c) override;
    // Stores nothing: the transparent colour changes only by assignment and clear.
    int setTransparent(const gVector& c) override;
    int getGlossiness() override { return m_glossiness; }
    int setGlossiness(int glossiness) override;
    Shademode shademode() const { return m_shademode; }
    void shademode(Shademode mode) { m_shademode = mode; }
    int noshadow() const { return m_flags & 1; }
    void noshadow(int on) { m_flags = (m_flags & ~1) | (on & 1); }
    float getKAmbient() override { return m_kAmbient; }
    float getKDiffuse() override { return m_kDiffuse; }

    // Installs the texture as the only one (the material owns it); returns it, null for null.
    tnTexture* createTexture(tnTexture* texture);
    int setTexture(const char* file, char kind, int repeats) override;
    char* getTexturePath() override;
    char* getTextureFile() override;
    gList* textures() { return m_textures; }
    gList* getTextures() override { return m_textures; }
    sgMaterial* getSG() override { return m_sg; }
    // Gives a material that has none the node the display rebuild made for it.
    void setSG(sgMaterial* node);

    // Copies the texture files into the open archive, skipping installed ones unless all is set:
    // the sum of the copy results, -1 at the first failed copy.
    int saveToArchive(int all, const char* dir, const char* id);

    static int count();
    static gList* list();
    static tnMaterialImp* resolve(gList* node);
    // A random fully saturated colour.
    static void randcolor(float* r, float* g, float* b);
    // The names of the defined colours, blank-separated (kept; not freed by the caller).
    static char* getDefinedColors();
    // "%3d %3d %3d" of the defined colour of that name, "" for none; the next call overwrites it.
    static char* getRGBfromName(const char* name);

    // ---- the registry ----

    // The owner's material of that (legalised) name, or a new one registered under the owner (null:
    // the scene); without a name the next defined colour names and colours it.
    static tnMaterialImp* create(const char* name, tnObject* owner);
    // "scene.name" and "figure.name" (or with a blank or comma) pick the owner. While a file is
    // read, a live material found here joins the owner's parse-time list.
    static tnMaterialImp* find(const char* name, tnObject* owner);
    // A figure's attribute block read again for a material the file already gave the figure: the
    // material moves to the front of the parse-time list, as a new one would go.
    static void definedAgain(tnMaterialImp* material, tnObject* owner);
    // 0 for a null owner, else 1: deletes the material (when the owner has it) or, without one,
    // every material of the owner; outside reading also everything the owner has left in the
    // parse-time registry.
    static int destroy(tnObject* owner, tnMaterial* material);
    // Whether every list's index agrees with a walk of the list (a debugging check).
    static bool indexesAgree();
    // Whether every segment array entry, pool entry and figure material list entry is noted among
    // its material's holders, and every material with a texture among the textured ones (a
    // debugging check).
    static bool holdersNoted();
    // Notes the segment, or the figure, as holding the material (see tnMaterialHolders).
    void heldBy(tnSegmentImp* segment) { m_holders.add(segment); }
    void heldBy(tnFigureImp* figure) { m_holders.add(figure); }
    // A new gList of the owner's materials (the caller frees the nodes), or null.
    static gList* getMaterials(tnObject* owner);
    // Refreshes the full names of the figure's materials: 0 for null, else 1.
    static int setFigureName(tnFigure* figure);

    int isOwner(tnObject* owner) override;
    int isUsedBy(tnFigure* figure) override;
    int isUsedBy(gList* figures);
    // Every material that isUsedBy says one of the figures uses, gathered in one pass.
    static std::unordered_set<const tnMaterial*> usedBy(gList* figures);
    // Whether an environment read back keeps this material of the figure: the figure has a mesh
    // or uses it, or a texture or a property names it.
    int isKeptBy(tnFigure* figure);
    // Whether the solid texture or a blended texture of a registered material names this one.
    int isNamedByTexture() const;
    // Every material isNamedByTexture says yes for, gathered in one pass.
    static std::unordered_set<const tnMaterialImp*> namedByTextures();
    // While one lives, isNamedByTexture answers from what textures name gathered once, gathered
    // again only after a texture was set: for a pass that moves no material with a texture between
    // owners (a write). Scopes nest.
    class NamedOnce {
    public:
        NamedOnce();
        ~NamedOnce();
        NamedOnce(const NamedOnce&) = delete;
        NamedOnce& operator=(const NamedOnce&) = delete;

    private:
        bool m_outermost;
    };
    // The materials this one's solid texture and blended textures (nested ones too) name, in that
    // order, repeats kept.
    std::vector<tnMaterialImp*> namedMaterials() const;
    int makeLocal(tnObject* owner) override;
    int makeShared() override;
    // Renames the material (name0, name1 ... or name_0 ... after a digit) to the first name no
    // other material of the owner's live list, nor of its own owner's, bears. 1.
    int uniqueNameWRT(tnObject* owner);
    // "figure.name" for a material a figure owns, the name a reader finds it by from any block;
    // empty for the scene's or nobody's.
    std::string figureQualifiedName() const;
    // The figure whose live list holds the material, or null (the scene's, or nobody's).
    static tnFigure* figureOwning(const tnMaterialImp* material);
    // 1 when the segment's figure or the scene knows a material of this name.
    int setMaterial(tnSegment* segment);

    // ---- ownership moves ----

    // End of a top-level attribute block: when another scene material being read equals this one,
    // this one is deleted and the other returned; else null.
    static tnMaterialImp* sweepScene(tnMaterialImp* material);
    // After an environment was read: the parse-time materials join the live registry; those no
    // figure uses and no colour motion colours are dropped. 1.
    static int loadScene();
    // After a figure file was read: the figure takes what was read for it. 0 when the figure
    // already has a live list, else 1.
    static int loadFigure(tnFigure* figure);
    // After statement text was read: every material it made or named goes back to its owner's
    // live list, used or not. 1.
    static int loadStatement();
    // After a split: newFigure gets copies of the materials both sides use and the materials only
    // its segments use. 0 for a null figure, else 1.
    static int splitFigure(tnFigure* figure, tnFigure* newFigure);
    // After a segment of `to` took over a surface of `from`. 0 for a null figure, else 1.
    static int mergeSegment(tnFigure* from, tnFigure* to);
    // After figure from was joined into figure to: all of from's materials pass to to. 0 for a
    // null figure, else 1.
    static int createJoint(tnFigure* from, tnFigure* to);
    // After a segment was given materials outside reading: those another figure owns pass to the
    // segment's figure as a merge hands them over. 0 for a segment without a figure, else 1.
    static int claimForSegment(tnSegment* segment);

    // ---- the user palette ----

    // Reads the user palette into the scene's materials: 0 when nothing could be read, else 1.
    static int loadUserPalette();
    // Writes the materials as the user palette: 1, or 0 without a list, a path or a file.
    static int saveUserPalette(gList* materials);

    // Set directly by the attribute block of the description language; the material owns the
    // records.
    Fresnel* fresnel = nullptr;
    float refraction[3] = {0, 0, 0};
    tnSolidTextureSlot stexture{this};
    gMatrix* wrap = nullptr;
    float blur = 0.0f;
    float dullness = 0.0f;
    float mintrans = 0.0f;
    float maxtrans = 0.0f;
    int transexp = 0;

private:
    friend class tnMaterial;
    friend class tnMaterialList;
    friend class tnSolidTextureSlot;

    tnMaterialImp(const char* name, float r, float g, float b);
    tnMaterialImp(const tnMaterialImp& other);
    ~tnMaterialImp() override;

    static void initClass();
    // The name of the next defined colour and its colour; the cursor wraps after the last.
    static const char* nextDefinedColor(float* r, float* g, float* b);

    // Equal names, colours, shade modes, glossiness and first textures.
    bool operator==(const tnMaterialImp& other) const;
    bool operator!=(const tnMaterialImp& other) const { return !(*this == other); }

    void freeRecords();
    void freeTextures();
    void displayColors();
    int copyOf(const gVector& c, gVector& out);

    // Registry helpers.
    static Registry& inForce();
    static MaterialList* listOf(Registry& registry, tnObject* owner);
    static MaterialList& makeList(Registry& registry, tnObject* owner);
    // Whether another material of the list bears the name.
    static bool nameTaken(const MaterialList& list, const tnMaterialImp* material, const char* name);
    // Whether another material of an owner's list that holds this one bears the name.
    bool nameTakenInOwner(const char* name) const;
    // setName; a new material, on no owner's list yet, skips the owners' check.
    int rename(const char* name, bool listed);
    static void forget(tnMaterialImp* material);
    static void discard(tnMaterialImp* material);
    static void discardList(Registry& registry, tnObject* owner);
    static void releaseHolders(const std::set<tnMaterialImp*>& doomed);
    static void releaseSegments(const std::set<tnMaterialImp*>& doomed);
    static std::vector<tnMaterialImp*> texturesNaming(const std::set<tnMaterialImp*>& doomed);
    static void releaseTextures(const std::set<tnMaterialImp*>& doomed);
    // The materials that have or had a texture or solid texture, in the order of the list of all.
    static std::map<std::uint64_t, tnMaterialImp*>& textured();
    static void noteTextured(tnMaterialImp* material);
    // Those that have or had a solid texture, in the same order.
    static std::map<std::uint64_t, tnMaterialImp*>& solidTextured();
    // For each material, the places in the list of all of the materials whose textures named it
    // when they were installed (a texture is whole when it is installed); some may name it no
    // longer, or be gone.
    static std::unordered_map<const tnMaterialImp*, std::set<std::uint64_t>>& blendNamers();
    // This material's entries there: its texture's names are noted, the old ones taken out.
    void noteBlendNames();
    void forgetBlendNames();
    // Whether a texture of a material other than this one that holds accepts names the material.
    static bool namedWhere(const tnMaterialImp* material,
                           const std::function<bool(const tnMaterialImp*)>& holds);
    // A material just registered: what its textures name joins what a living NamedOnce gathered.
    static void nowRegistered(const tnMaterialImp* material);
    // Whether a live or parse-time registry's list holds the material.
    bool registered() const;
    // The live list that holds the material at the lowest owner, or null.
    MaterialList* lowestLiveList() const;
    static int figureUses(tnFigure* figure, tnMaterial* material);
    static tnSegmentImp* firstSegmentUsing(tnFigure* figure, tnMaterial* material);
    static void replaceInFigure(tnFigure* figure, tnMaterial* old, tnMaterial* repl);
    static void adoptSceneMaterials();
    static void adoptFigureMaterials();
    static void adoptPalette();
    static tnMaterialImp* copyForFigure(tnMaterialImp* m, tnFigure* figure, int fresh);
    static void handOver(tnFigure* from, tnFigure* to, bool rename);

    sgMaterial* m_sg = nullptr;
    Shademode m_shademode = SM_FLAT;
    int m_flags = 0;  // bit 0: no shadow; bit 1 carried along by assignment
    gVector m_ambient;
    gVector m_diffuse;
    gVector m_specular;
    gVector m_transparent;
    float m_kAmbient = 0.2f;
    float m_kDiffuse = 0.8f;
    int m_glossiness = 0;
    gList* m_textures = nullptr;  // tnTexture*, at most one
    // The lists that hold the material, each once; kept by tnMaterialList.
    std::vector<tnMaterialList*> m_lists;
    // The segments and figures that may hold the material by address.
    tnMaterialHolders m_holders;
    // The place in the list of all materials (all()): materials join its end only.
    std::uint64_t m_made = 0;
    // The materials this one's texture named when it was installed, as noted in blendNamers().
    std::vector<const tnMaterialImp*> m_blendNames;

    // Every material, in the order made.
    static tnNamedList& all();
    // What textures name while a NamedOnce lives (else null), and whether a texture was set since
    // it was gathered.
    static std::unordered_set<const tnMaterialImp*>* s_namedOnce;
    static bool s_namedStale;
    static std::uint64_t s_made;
    static tnType* s_classType;
    static int s_nextDefinedColor;
    // Built in a fixed order with the condition subjects (tnConditionSubjects.cpp).
    static Registry s_liveRegistry;
    static Registry s_parseRegistry;
};
