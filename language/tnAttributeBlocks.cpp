// The attribute table: "attribute" (a material) and "texture" blocks and the material's fields.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "gMatrix.h"
#include "gVector.h"
#include "language/tnBlocks.h"
#include "language/tnParserActions.h"
#include "language/tnTamselFiles.h"
#include "tnAttributeFunctions.h"
#include "tnColor.h"
#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnFigureImp.h"
#include "tnFresnel.h"
#include "tnKeywords.h"
#include "tnLexer.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnParserState.h"
#include "tnStatements.h"

namespace {

// The block's object arrives as an untyped pointer. The cast holds because tamblock_attribute
// stores a tnMaterialImp there; a null pointer stays null and tamfield_attribute tests for it.
tnMaterialImp* materialOf(void* object) { return static_cast<tnMaterialImp*>(object); }

// Evaluates value into out and returns the kind of the result, which callers compare with the
// tnValue codes. V_UNDEFINED is 0, so the result also works as a plain success test.
int evaluated(tnValue& out, tnValue* value) { return evalval(&out, value); }

// The copy comes from new[], so whoever ends up owning it must release it with delete[], not with
// free() as for the malloc'd texts of a tnValue.
char* heapCopy(const char* text)
{
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// The colour fields that take a factor of the base colour or three numbers. A short vector
// changes the components it has; the colour is set even after the length report.
typedef int (tnMaterialImp::*ColorGet)(gVector&);
typedef int (tnMaterialImp::*ColorSet)(const gVector&);

// A number scales the base colour component by component: 0.5 on a base of (0.8, 0.4, 0) sets
// (0.4, 0.2, 0). A vector is taken as the colour itself. With startBlack the current colour is not
// read, so components missing from a short vector come from a fresh gVector instead.
void colorField(Tamkey* key, tnValue* value, tnMaterialImp* m, ColorGet get, ColorSet set,
                bool startBlack)
{
    tnValue v;
    evaluated(v, value);
    if (v.kind == tnValue::V_NUMBER) {
        gVector base;
        m->getColor(base);
        (m->*set)(gVector(base[0] * v.number, base[1] * v.number, base[2] * v.number));
        return;
    }
    if (v.kind != tnValue::V_VECTOR) {
        invalidexpr(key->name);
        return;
    }
    gVector c;
    if (!startBlack)
        (m->*get)(c);
    // Seeding the array with the starting colour is what lets a short vector work: (0.9, 0.5) over
    // a current (0.1, 0.2, 0.3) gives (0.9, 0.5, 0.3).
    float read[3] = {c[0], c[1], c[2]};
    int count = valtovec(read, 3, &v);
    // No component could be read, so the colour is left alone; one or two components still go
    // through to the setter.
    if (count == 0) {
        invalidexpr(key->name);
        return;
    }
    if (count != 3)
        invalidveclen(key->name, 3);
    (m->*set)(gVector(read[0], read[1], read[2]));
}

// Derives ambient and diffuse from the one colour: (1, 0.5, 0) gives ambient (0.2, 0.1, 0) and
// diffuse (0.8, 0.4, 0). Both are overwritten, so an "ambient" or "diffuse" field lasts only when
// it is read after the colour field.
void setBaseColor(tnMaterialImp* m, const float rgb[3])
{
    m->setColor(gVector(rgb[0], rgb[1], rgb[2]));
    m->setAmbient(gVector(0.2f * rgb[0], 0.2f * rgb[1], 0.2f * rgb[2]));
    m->setDiffuse(gVector(0.8f * rgb[0], 0.8f * rgb[1], 0.8f * rgb[2]));
}


void shadeMode(tnMaterialImp* m, const char* text)
{
    // "phong" and "flat" match as prefixes, so longer words that start with them are accepted too;
    // the other words must match exactly. "noshadow" goes through a setter of its own and does not
    // select a shading mode.
    if (std::strncmp(text, "phong", 5) == 0)
        m->shademode(SM_PHONG);
    else if (std::strncmp(text, "flat", 4) == 0)
        m->shademode(SM_FLAT);
    else if (std::strcmp(text, "noshadow") == 0)
        m->noshadow(1);
    else if (std::strcmp(text, "gouraud") == 0)
        m->shademode(SM_GOURAUD);
    else if (std::strcmp(text, "constant") == 0)
        m->shademode(SM_CONSTANT);
    else if (std::strcmp(text, "depth") == 0)
        m->shademode(SM_DEPTH);
    else
        error("invalid shademode: '%s'\n", text);
}

// The figure that owns an attribute block opened within the entry: the figure block around it,
// else the figure a file reference opened; null for a scene material.
tnFigureImp* attributeFigure(const Tamstate* around)
{
    // The enclosing figure block is tried first, so it wins over a file reference that is open at
    // the same time.
    if (around && around->block == TK_FIGURE)
        return static_cast<tnFigureImp*>(around->object.get());
    if (getfilerefblock() == TK_FIGURE)
        return static_cast<tnFigureImp*>(getfilerefobject());
    return nullptr;
}

// A name with a dot, blank or comma is not plain: "skin" may be looked up within a figure,
// "body.skin" goes straight to the general lookup.
bool plainName(const char* name) { return !std::strpbrk(name, ". ,"); }

// A name or string as written naming a material; null after the reports. A figure's material
// names the figure's own materials plainly, so that its file reads back under any figure name:
// a plain name is looked up in the figure first.
tnMaterialImp* namedMaterial(tnValue* element, const char* notAName)
{
    const char* name = valtostring(element);
    if (!name) {
        error("%s", notAName);
        return nullptr;
    }
    // Fields are read while the attribute block is itself the current entry, so the owning figure
    // is sought from the entry outside it. tamblock_attribute, which runs before its own state is
    // set, starts from tamstate instead.
    tnFigureImp* figure = attributeFigure(tamouterstate());
    tnMaterialImp* found = figure && plainName(name) ? tnMaterialImp::find(name, figure) : nullptr;
    // Reached without a figure, with a name that is not plain, or when the figure has no material
    // of that name; a figure's material therefore hides another one with the same plain name.
    if (!found)
        found = FindAttribute(name);
    if (!found)
        error("no such attribute: '%s'\n", name);
    return found;
}

// Declared ahead because readSubTexture and readTexture call each other: a blended texture may
// hold further texture vectors to any depth.
std::unique_ptr<tnTexture> readTexture(tnValue* vector);

// One half of a blended texture: a nested texture vector or a material.
tnSubTexture* readSubTexture(tnValue* element, const char* missing, const char* notAName)
{
    // A null element means the vector ended too early. Testing it here lets readTexture pass its
    // next element on unchecked, with the message to print.
    if (!element) {
        error("%s", missing);
        return nullptr;
    }
    auto* sub = new tnSubTexture;
    if (element->kind == tnValue::V_VECTOR) {
        std::unique_ptr<tnTexture> nested = readTexture(element);
        if (!nested) {
            delete sub;
            return nullptr;
        }
        sub->type = tnSubTexture::TEXTURE;
        // The nested texture passes from the unique_ptr to the subtexture, which now holds the
        // only pointer to it.
        sub->ref = nested.release();
        return sub;
    }
    tnMaterialImp* material = namedMaterial(element, notAName);
    if (!material) {
        delete sub;
        return nullptr;
    }
    sub->type = tnSubTexture::MATERIAL;
    // The same member holds a texture or a material, and type tells which. The address is stored
    // as that of the tnMaterial base, so code reading it back must cast to tnMaterial, not to
    // tnMaterialImp.
    sub->ref = static_cast<tnMaterial*>(material);
    return sub;
}

// ("file", "type", nreps [, sub1, sub2] [, scale]); null after the reports.
std::unique_ptr<tnTexture> readTexture(tnValue* vector)
{
    tnValue* element = static_cast<tnValue*>(vector->ref.object);
    tnValue v;
    char* name = nullptr;  // a long path is a string of the long kind
    if (!element || !evaluated(v, element) || !v.get(name)) {
        error("invalid file name in texture vector\n");
        return nullptr;
    }
    // Copied at once because name points into v or its text, and v is evaluated into again for the
    // type, the repetitions and the scale.
    std::string file = name;
    element = element->next;
    if (!element) {
        error("invalid length of texture vector: expecting type field\n");
        return nullptr;
    }
    if (evaluated(v, element) != tnValue::V_STRING) {
        error("invalid type in texture vector\n");
        return nullptr;
    }
    auto texture = std::make_unique<tnTexture>();
    // Only the first character of the type word is kept, and 'a' is the one that makes the two
    // subtextures part of the vector. With another letter the element after nreps is read as the
    // scale.
    texture->kind = v.text[0];
    element = element->next;
    if (!element) {
        error("invalid length of texture vector: expecting nreps\n");
        return nullptr;
    }
    if (evaluated(v, element) != tnValue::V_NUMBER) {
        error("invalid nreps field in texture vector\n");
        return nullptr;
    }
    if (!wholevalue(v.number, &texture->nreps, "texture"))
        return nullptr;
    element = element->next;
    if (texture->kind == 'a') {
        texture->sub[0] = readSubTexture(element, "invalid length of texture vector: expecting subtexture1\n",
                                         "subtexture1 is neither a texture vec nor an attribute\n");
        if (!texture->sub[0])
            return nullptr;
        // The element cannot be null here: readSubTexture returns null for a missing one, and that
        // has already ended the function.
        element = element->next;
        texture->sub[1] = readSubTexture(element, "invalid length of texture vector: expecting subtexture2\n",
                                         "subtexture2 is neither a texture vec nor an attribute\n");
        if (!texture->sub[1])
            return nullptr;
        element = element->next;
    }
    // The scale is optional and stays 1 when the vector ends before it.
    texture->scale = 1.0f;
    if (element) {
        if (evaluated(v, element) != tnValue::V_NUMBER) {
            error("invalid scale field in texture vector");
            return nullptr;
        }
        if (!finitevalues(&v.number, 1, "texture"))
            return nullptr;
        texture->scale = v.number;
    }
    // The file is looked for last, with the directory of the file being read as a starting point,
    // so a malformed vector is reported before any search.
    char directory[LEX_NAME_MAX] = "";
    getcurrentlexdir(directory);
    std::string found;
    if (!tamfindfile(found, file.c_str(), directory)) {
        error("Texture %s not found\n", file.c_str());
        return nullptr;
    }
    // The path that was found is kept, not the name as written.
    texture->file = heapCopy(found.c_str());
    return texture;
}

// Reads ("type", attribute1, attribute2, size), all four required. The elements are checked in
// order, and the first bad one ends the reading with the material's present solid texture
// untouched.
void readSolidTexture(tnMaterialImp* m, tnValue* vector)
{
    tnValue* element = static_cast<tnValue*>(vector->ref.object);
    tnValue v;
    if (!element || evaluated(v, element) != tnValue::V_STRING) {
        error("invalid type in stexture vector\n");
        return;
    }
    // Taken out of v now, since v is reused for the size.
    std::string type = v.text;
    element = element->next;
    if (!element) {
        error("invalid length of stexture vector: expecting attribute 1\n");
        return;
    }
    tnMaterialImp* first = namedMaterial(element, "invalid at attribute 1 in stexture vector\n");
    if (!first)
        return;
    element = element->next;
    if (!element) {
        error("invalid length of texture vector: expecting attribte 2\n");
        return;
    }
    tnMaterialImp* second = namedMaterial(element, "invalid at attribute 2 field in texture vector\n");
    if (!second)
        return;
    element = element->next;
    if (!element) {
        error("invalid length of texture vector: expecting size\n");
        return;
    }
    if (evaluated(v, element) != tnValue::V_NUMBER) {
        error("invalid nreps field in texture vector\n");
        return;
    }
    if (!finitevalues(&v.number, 1, "stexture"))
        return;
    // Built only once every element has been accepted, so no early return has to release it. The
    // two materials are referred to by pointer, not copied.
    auto* solid = new tnSolidTexture;
    solid->type = heapCopy(type.c_str());
    solid->first = first;
    solid->second = second;
    solid->size = v.number;
    // The old record is released only now that its replacement is complete; deleting null is
    // harmless for a material that had none.
    delete m->stexture;
    m->stexture = solid;
}

// Replaces the material's Fresnel record and recolours it: each of the four colours becomes the
// record's rgb scaled by that colour's old red component.
void fresnelField(tnMaterialImp* m, const char* name)
{
    auto* record = new Fresnel(name);
    delete m->fresnel;
    m->fresnel = record;
    // Must run before rgb is read below, since it sets up the record from which the colours are
    // taken.
    setupFresnel(record);
    gVector f(record->rgb[0], record->rgb[1], record->rgb[2]);
    gVector ambient, diffuse, specular, transparent;
    m->getAmbient(ambient);
    m->getDiffuse(diffuse);
    m->getSpecular(specular);
    m->getTransparent(transparent);
    // With rgb (1, 0.8, 0.4), a diffuse of (0.5, 0.2, 0.1) becomes (0.5, 0.4, 0.2): the old green
    // and blue have no influence.
    auto times = [&f](float k) { return gVector(k * f[0], k * f[1], k * f[2]); };
    m->setDiffuse(times(diffuse[0]));
    m->setSpecular(times(specular[0]));
    m->setAmbient(times(ambient[0]));
    m->setTransparent(times(transparent[0]));
}

void wrapField(tnMaterialImp* m, tnValue* value)
{
    tnValue v;
    if (evaluated(v, value) != tnValue::V_MATRIX) {
        error("expecting matrix as rhs of wrap assignment\n");
        return;
    }
    // The matrix is made on first use and then reused, so a later wrap assignment overwrites it in
    // place.
    if (!m->wrap)
        m->wrap = new gMatrix;
    // Copies all four rows but only the first three columns; the fourth column keeps what the
    // gMatrix already holds.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            m->wrap->m[row][col] = v.matrix[row][col];
}

void vectorField(Tamkey* key, tnValue* value, tnMaterialImp* m)
{
    tnValue v;
    const char* name = key->name;
    if (std::strcmp(name, "refraction") == 0) {
        evaluated(v, value);
        // Starts from the current values, so a short vector changes only the components it has,
        // while a single number sets all three.
        float read[3] = {m->refraction[0], m->refraction[1], m->refraction[2]};
        if (v.kind == tnValue::V_NUMBER)
            read[0] = read[1] = read[2] = v.number;
        else if (v.kind == tnValue::V_VECTOR)
            valtovec(read, 3, &v);
        // Checked as a whole before copying: one value that is not finite leaves all three
        // components as they were.
        if (finitevalues(read, 3, name))
            std::copy(read, read + 3, m->refraction);
        return;
    }
    float three[3];
    if (!preparevec3(key, value, three))
        return;
    if (std::strcmp(name, "transparency") == 0) {
        // The exponent is tested before anything is stored, so a refused one leaves all three
        // fields unchanged. (0.1, 0.9, 2) sets mintrans 0.1, maxtrans 0.9 and transexp 2.
        int exponent = 0;
        if (!wholevalue(three[2], &exponent, name))
            return;
        m->mintrans = three[0];
        m->maxtrans = three[1];
        m->transexp = exponent;
    } else if (std::strcmp(name, "hsv") == 0) {
        // A hue beyond the wheel converts to nothing: the colour stays as it was.
        float rgb[3] = {NAN, NAN, NAN};
        hsvtorgb(three[0], three[1], three[2], &rgb[0], &rgb[1], &rgb[2]);
        // The NaN seed is still there only if hsvtorgb stored nothing, so testing red alone is
        // enough.
        if (!std::isnan(rgb[0]))
            setBaseColor(m, rgb);
    } else {
        setBaseColor(m, three);
    }
}

}  // namespace

int tamblock_attribute(Tamkey* key, const char* name)
{
    // A block in the wrong place is reported but still opened, so its fields are read into a
    // material as usual.
    int enclosing = tamenclosingblock();
    if (enclosing != TK_FIGURE && enclosing != TK_SEGMENT && enclosing != TK_LIGHT &&
        enclosing != TK_UNDEF)
        error("invalid attribute block\n");
    // A file reference opened for a figure counts as well, so an attribute inside a segment block
    // of a figure file also belongs to that figure.
    const bool figureOwned = enclosing == TK_FIGURE || getfilerefblock() == TK_FIGURE;
    tnFigureImp* owner = attributeFigure(tamstate);
    tnMaterialImp* material = nullptr;
    // A figure's material is found and created under its owner, a scene material under a null
    // owner. Only the figure's one is cleared when a block defines it again; an existing scene
    // material keeps the fields that the new block does not mention.
    if (figureOwned && owner) {
        material = tnMaterialImp::find(name, owner);
        if (!material)
            material = tnMaterialImp::create(name, owner);
        else if (!tamopeningforstatement()) {
            // A statement on a material sets one field of it: the rest stays as defined.
            material->clear();
            tnMaterialImp::definedAgain(material, owner);
        }
    } else {
        material = tnMaterialImp::find(name, nullptr);
        if (!material)
            material = tnMaterialImp::create(name, nullptr);
    }
    // Makes the material the object of the current block; it is what tamfield_attribute receives
    // for each field that follows.
    settamstate(key->id, material, 0);
    return 1;
}

// Only checks where the block stands: no object is made and no state is set, and it returns 1 even
// after the error.
int tamblock_texture(Tamkey*, const char*)
{
    int enclosing = tamenclosingblock();
    if (enclosing != TK_FIGURE && enclosing != TK_SEGMENT && enclosing != TK_LIGHT &&
        enclosing != TK_ATTRIBUTE && enclosing != TK_UNDEF)
        error("invalid texture block\n");
    return 1;
}

// Chooses the reader by the field's name and returns 1 in every case, also after a reported error,
// so one bad field does not show in the result.
int tamfield_attribute(Tamkey* key, tnValue* value, void* object, int)
{
    tnMaterialImp* m = materialOf(object);
    if (!m)
        return 1;
    const char* name = key->name;
    if (!std::strcmp(name, "ambient"))
        colorField(key, value, m, &tnMaterialImp::getAmbient, &tnMaterialImp::setAmbient, false);
    else if (!std::strcmp(name, "diffuse"))
        colorField(key, value, m, &tnMaterialImp::getDiffuse, &tnMaterialImp::setDiffuse, false);
    else if (!std::strcmp(name, "specular"))
        colorField(key, value, m, &tnMaterialImp::getSpecular, &tnMaterialImp::setSpecular, true);
    else if (!std::strcmp(name, "rtransparency"))
        colorField(key, value, m, &tnMaterialImp::getTransparent, &tnMaterialImp::setTransparent,
                   false);
    else if (!std::strcmp(name, "color") || !std::strcmp(name, "rgb") || !std::strcmp(name, "hsv") ||
             !std::strcmp(name, "refraction") || !std::strcmp(name, "transparency"))
        vectorField(key, value, m);
    else if (!std::strcmp(name, "glossiness")) {
        // Read into a local first, because glossiness is set through a method; a refused value
        // then never reaches the material.
        int whole = 0;
        if (wholefield(value, &whole, name))
            m->setGlossiness(whole);
    } else if (!std::strcmp(name, "transexp"))
        wholefield(value, &m->transexp, name);
    else if (!std::strcmp(name, "blur"))
        finitefield(value, &m->blur, name);
    else if (!std::strcmp(name, "dullness"))
        finitefield(value, &m->dullness, name);
    else if (!std::strcmp(name, "mintrans"))
        finitefield(value, &m->mintrans, name);
    else if (!std::strcmp(name, "maxtrans"))
        finitefield(value, &m->maxtrans, name);
    else if (!std::strcmp(name, "shademode")) {
        const char* text = valtostring(value);
        if (text)
            shadeMode(m, text);
        else
            invalidexpr(name);
    } else if (!std::strcmp(name, "fresnel")) {
        tnValue v;
        // Only an inline string is accepted: a text of 256 characters or more has the kind
        // V_LONGSTRING and is reported as invalid.
        if (evaluated(v, value) == tnValue::V_STRING)
            fresnelField(m, v.text);
        else
            invalidexpr(name);
    } else if (!std::strcmp(name, "wrap"))
        wrapField(m, value);
    else {
        // Names not handled above end here and must evaluate to a vector; any name other than
        // "texture" is read as a solid texture.
        tnValue v;
        if (evaluated(v, value) != tnValue::V_VECTOR) {
            invalidexpr(name);
        } else if (!std::strcmp(name, "texture")) {
            // The pointer is released to the material only after a complete read; after a failed
            // one createTexture is not called.
            if (std::unique_ptr<tnTexture> texture = readTexture(&v))
                m->createTexture(texture.release());
        } else {
            readSolidTexture(m, &v);
        }
    }
    return 1;
}
