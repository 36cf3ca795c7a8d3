#pragma once
// tnMaterial: a named colour, shading and texture record ("attribute" in the description language),
// owned by the scene or by one figure. This is the interface; tnMaterialImp (tnMaterialImp.h) is
// its only implementation and keeps the registries of owners.
//
// Colours are gVectors of r, g, b. The base colour splits into an ambient part (0.2 of it) and a
// diffuse part (0.8 of it); getColor adds them back, each component capped at 1.
#include "tnObject.h"

class gList;
class gVector;
class sgMaterial;
class tnFigure;

class tnMaterial : public tnObject {
public:
    tnMaterial();
    ~tnMaterial() override;
    // Copies the settings, not the name or the owner (tnMaterialImp's assignment).
    tnMaterial& operator=(const tnMaterial& other);

    int setName(const char* name) override = 0;

    // Each returns 1.
    virtual int setColor(const gVector& c) = 0;
    virtual int getColor(gVector& c) = 0;
    virtual int getAmbient(gVector& c) = 0;
    virtual int getDiffuse(gVector& c) = 0;
    virtual int getSpecular(gVector& c) = 0;
    virtual int getTransparent(gVector& c) = 0;
    virtual int setAmbient(const gVector& c) = 0;
    virtual int setDiffuse(const gVector& c) = 0;
    virtual int setSpecular(const gVector& c) = 0;
    virtual int setTransparent(const gVector& c) = 0;

    // A picture texture ('p'); any other kind or a null file installs nothing.
    virtual int setTexture(const char* file, char kind, int repeats) = 0;
    // The first texture's path in its short form, a heap copy the caller frees (free); null
    // without textures or without an answer from the file-finding module.
    virtual char* getTextureFile() = 0;
    // The first texture's stored path; null without textures.
    virtual char* getTexturePath() = 0;
    virtual int getGlossiness() = 0;
    virtual int setGlossiness(int glossiness) = 0;
    virtual sgMaterial* getSG() = 0;
    // The texture list (tnTexture*), null when none.
    virtual gList* getTextures() = 0;
    virtual float getKAmbient() = 0;
    virtual float getKDiffuse() = 0;

    // Ownership (the registry in force; null means the scene).
    virtual int isOwner(tnObject* owner) = 0;
    virtual int isUsedBy(tnFigure* figure) = 0;
    virtual int makeLocal(tnObject* owner) = 0;
    virtual int makeShared() = 0;

    // A new scene material, its name made unique among the scene's materials (a null name takes the
    // next defined colour).
    static tnMaterial* create(const char* name);
    // The forwarders of tnMaterialImp's statics of the same names.
    static int count();
    static tnMaterial* find(const char* name, tnObject* owner);
    static tnMaterial* resolve(gList* node);
    static gList* list();
    static gList* getMaterials(tnObject* owner);
    static int destroy(tnObject* owner, tnMaterial* material);
    static int loadUserPalette();
    static int saveUserPalette(gList* materials);

protected:
    // A copy starts with a fresh object part: no name, no owner.
    tnMaterial(const tnMaterial& other);
};
