// The block-state stack, the grammar actions that open blocks, file references and constructs,
// casts and field references, and the lookups by full name.
#include "tnParserState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "Unit.h"
#include "gList.h"
#include "language/tnBlocks.h"
#include "language/tnNameText.h"
#include "language/tnLexerInput.h"
#include "language/tnParserActions.h"
#include "language/tnTamselFiles.h"
#include "tnArguments.h"
#include "tnAttributeFunctions.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnFigureImp.h"
#include "tnFileNames.h"
#include "tnHandle.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnLexer.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnMotionGroup.h"
#include "tnNames.h"
#include "tnParser.h"
#include "tnPosture.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnString.h"
#include "tnWriter.h"

namespace {

Tamstate stack[TAMSTATE_ENTRIES];
int depth = 0;
int parseMode = 0;

// The block that the most recent file reference opened, with the arguments it gave (owned).
struct FileRefRecord {
    int block = 0;
    TamObject object;  // reads null once the object went
    int index = 0;
    tnValue* args = nullptr;
    bool named = false;
};
FileRefRecord lastRef;

void dropRefArgs()
{
    freeval(lastRef.args);
    lastRef.args = nullptr;
}

// ---- figures by name ----

// Figures by name for the parse, so that reading many figures does not search the scene's list
// once per block. Trusted while no figure was made or deleted behind its back (the figure
// condition subjects keep their stamps); a hit is checked to be the same live figure still so
// named.
class FigureNames {
public:
    tnFigureImp* find(const char* name)
    {
        if (!current())
            rebuild();
        auto hit = m_names.find(name);
        if (hit == m_names.end())
            return nullptr;
        tnFigureImp* figure = hit->second.get();
        if (figure && figure->getName() && std::strcmp(figure->getName(), name) == 0)
            return figure;
        m_names.erase(hit);
        figure = FindFigure(env->getFigures(), name);
        if (figure)
            enter(figure);
        return figure;
    }

    tnFigureImp* make(const char* name)
    {
        bool wasCurrent = current();
        tnFigureImp* figure = NewFigure(name);
        if (figure && wasCurrent) {
            enter(figure);
            stamp();
        }
        return figure;
    }

    void forget()
    {
        m_names.clear();
        m_createStamp = m_deleteStamp = -1;
    }

private:
    // A deleted figure's entry reads null and is dropped at its next lookup.
    using Entry = tnHandle<tnFigureImp>;

    bool current() const
    {
        return m_createStamp == tnFigureImp::s_figureCreateObject.getTimestamp() &&
               m_deleteStamp == tnFigureImp::s_figureDeleteObject.getTimestamp();
    }
    void stamp()
    {
        m_createStamp = tnFigureImp::s_figureCreateObject.getTimestamp();
        m_deleteStamp = tnFigureImp::s_figureDeleteObject.getTimestamp();
    }
    void enter(tnFigureImp* figure)
    {
        if (figure->getName())
            m_names.emplace(figure->getName(), Entry(figure));
    }
    void rebuild()
    {
        m_names.clear();
        for (gList* node = gList::iterator(env->getFigures(), nullptr); node;
             node = gList::iterator(env->getFigures(), node))
            enter(tnFigureImp::resolve(node));
        stamp();
    }

    std::map<std::string, Entry> m_names;
    int m_createStamp = -1;
    int m_deleteStamp = -1;
};

FigureNames& figureNames()
{
    static FigureNames names;
    return names;
}

// ---- objects of entries ----

tnFigureImp* figureOf(tnFigure* figure) { return static_cast<tnFigureImp*>(figure); }

tnFigureImp* entryFigure(const Tamstate& entry)
{
    void* object = entry.object.get();
    if (!object)
        return nullptr;
    if (entry.block == TK_FIGURE)
        return static_cast<tnFigureImp*>(object);
    if (entry.block == TK_SEGMENT || entry.block == TK_LIGHT)
        return figureOf(static_cast<tnSegmentImp*>(object)->getFigure());
    if (entry.block == TK_SITE)
        return figureOf(static_cast<tnSiteImp*>(object)->getFigure());
    if (entry.block == TK_JOINT)
        return figureOf(static_cast<tnJointImp*>(object)->getFigure());
    if (entry.block == tamblockid("posture") || entry.block == tamblockid("postureref"))
        return figureOf(static_cast<tnPosture*>(object)->getFigure());
    return nullptr;
}

bool beingRead(tnFigureImp* figure) { return figure && figure->isBeingRead(); }

bool isWorldName(const char* name) { return name && std::strcmp(name, "world") == 0; }

tnSegmentImp* worldSegment() { return static_cast<tnSegmentImp*>(env->getWorld()); }

// The current entry's object when the current block is the kind's, else null.
void* ownObject(int block, int alsoBlock = -1)
{
    if (tamstate->block == block || (alsoBlock >= 0 && tamstate->block == alsoBlock))
        return tamstate->object.get();
    return nullptr;
}

// Parts filled from the back: "a.b" in three parts gives {null, a, b}.
int splitName(const char* name, char* work, char* parts[], int most)
{
    if (!tnGiven(parts, "split name", "parts") || !tnGiven(work, "split name", "work room"))
        return 0;
    for (int i = 0; i < most; ++i)
        parts[i] = nullptr;
    if (!name)
        return 1;
    size_t length = std::strlen(name);
    if (length >= static_cast<size_t>(TAM_NAME_MAX))
        return 0;
    std::memcpy(work, name, length + 1);
    char* found[TAMSTATE_ENTRIES];
    int count = 0;
    for (char* part = std::strtok(work, "."); part; part = std::strtok(nullptr, ".")) {
        if (count == most)
            return 0;
        found[count++] = part;
    }
    for (int i = 0; i < count; ++i)
        parts[most - count + i] = found[i];
    return 1;
}

// ---- end of block ----

int blockId(const char* keyword)
{
    Tamkey* key = tamkey(keyword);
    return key ? key->id : -1;
}

void tamblockend(const Tamstate& entry)
{
    void* object = entry.object.get();
    int block = entry.block;
    if (TamBlockEndCallback end = tamblockendcallback(block))
        end(object, entry.index);
    tnValue& v = parsevalue;
    v.nil();
    if (block == TK_FIGURE)
        v.set(static_cast<tnFigure*>(static_cast<tnFigureImp*>(object)));
    else if (block == TK_SEGMENT)
        v.set(static_cast<tnSegment*>(static_cast<tnSegmentImp*>(object)));
    else if (block == TK_SITE)
        v.set(static_cast<tnSite*>(static_cast<tnSiteImp*>(object)));
    else if (block == TK_JOINT)
        v.set(static_cast<tnJoint*>(static_cast<tnJointImp*>(object)));
    else if (block == TK_CONSTRAINT)
        v.set(static_cast<tnConstraint*>(object));
    else if (block == TK_LIGHT) {
        v.set(static_cast<tnSegment*>(static_cast<tnSegmentImp*>(object)));
        v.kind = tnValue::V_LIGHT;
    } else if (block == TK_ATTRIBUTE)
        v.set(static_cast<tnMaterial*>(static_cast<tnMaterialImp*>(object)));
    else if (block == TK_TEXTURE)
        v.set(static_cast<tnTexture*>(object));
    else if (block == TK_NODE)
        v.setItem(tnValue::V_NODE, static_cast<tnSegmentImp*>(object), entry.index);
    else if (block == TK_EDGE)
        v.setItem(tnValue::V_EDGE, static_cast<tnSegmentImp*>(object), entry.index);
    else if (block == TK_FACE)
        v.setItem(tnValue::V_FACE, static_cast<tnSegmentImp*>(object), entry.index);
    else if (block == TK_CURVE)
        v.setItem(tnValue::V_CURVE, static_cast<tnSegmentImp*>(object), entry.index);
    else if (block == TK_PATCH)
        v.setItem(tnValue::V_PATCH, static_cast<tnSegmentImp*>(object), entry.index);
    else if (block == TK_WINDOW || block == TK_TARN || block == blockId("motion") ||
             block == blockId("motiongroup"))
        v.set(0.0f);
    else if (block == blockId("channelset") || block == blockId("sharedchannel")) {
        v.kind = tnValue::V_CHANNEL;
        v.ref.object = object;
    } else if (block == blockId("posture") && object) {
        // A posture defined in place has no file to be read again: it keeps the pose its block
        // gave as its text. One read from its file or from its own text is left as it is.
        auto* posture = static_cast<tnPosture*>(object);
        const std::vector<tnConstraint*> own = TakePostureConstraints(posture);
        if (!posture->getFile() && !posture->getCachedText()) {
            // Its text holds the constraints its block set, not those the figure had before it:
            // they join their figures first, as the reading's end would have them.
            for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
                if (c->hasFlag(tnConstraint::CF_UNREGISTERED))
                    AddConstraintToGlobalList(c);
            posture->saveToBuffer(own);
        }
    }
}

// ---- file references ----

// A file already on the lexer's stack, under whatever name, would be read again inside itself
// without end.
bool beingReadNow(const std::string& path)
{
    for (lexinput* in = lexcurrent(); in; in = in->below.get())
        if (in->named && in->mode == LEX_FILE && SameFile(in->name.c_str(), path.c_str()))
            return true;
    return false;
}

// Where a reference in the file being read finds its file: its full path in found.
bool findReferenced(std::string& found, const char* file)
{
    char directory[LEX_NAME_MAX];
    getcurrentlexdir(directory);
    return tamfindfile(found, file, directory) != 0;
}

// Includes the file; its text is read next. The found path in found.
bool includeFile(const char* keyword, const char* file, const char* name, std::string& found)
{
    if (!findReferenced(found, file)) {
        error("can't open file \"%s\"\n", file);
        return false;
    }
    if (beingReadNow(found)) {
        error("file reference cycle: \"%s\" is already being read\n", file);
        return false;
    }
    if (!pushlexfile(found.c_str()))
        return false;
    infofile(keyword, name ? name : "", found.c_str(), nullptr);
    return true;
}

bool figureReadFrom(const char* name, const char* file)
{
    tnFigureImp* figure = name ? figureNames().find(name) : nullptr;
    if (!figure || !figure->getFileName())
        return false;
    // The file it was found in decides, not how the reference spells it.
    std::string found;
    if (figure->getFilePath() && findReferenced(found, file))
        return SameFile(figure->getFilePath(), found.c_str());
    return std::strcmp(figure->getFileName(), file) == 0;
}

// The motion group the current entry fills, or null.
tnMotionGroup* currentMotionGroup()
{
    if (tamstate->block != blockId("motiongroup") || !tamstate->object.get())
        return nullptr;
    return static_cast<tnMotionGroup*>(static_cast<tnObject*>(tamstate->object.get()));
}

void namedReference(Tamkey* key, const char* file, const char* name, const std::string& found)
{
    if (key->callback.blockfn)
        key->callback.blockfn(key, name);
    if (tamstate->block == TK_FIGURE && tamstate->object.get()) {
        auto* figure = static_cast<tnFigureImp*>(tamstate->object.get());
        if (!figure->getFileName()) {
            figure->setFileName(file);
            figure->setFilePath(found.empty() ? nullptr : found.c_str());
            figure->inFileRef();
        }
    }
    // The group is written as the same reference again.
    if (tnMotionGroup* group = currentMotionGroup())
        group->setFile(file, found.empty() ? nullptr : found.c_str());
}

void unnamedReference(Tamkey* key, const char* keyword)
{
    if (key->id == lastRef.block) {
        tamstate->block = lastRef.block;
        tamstate->object = lastRef.object;
        tamstate->index = lastRef.index;
    } else {
        error("invalid file reference: '%s'\n", orEmpty(keyword));
    }
    if (lastRef.block == TK_FIGURE && lastRef.object.get())
        static_cast<tnFigureImp*>(lastRef.object.get())->inFileRef();
}

// ---- constructs ----

// A figure, a start and a duration in the form the group's save wrote them, so that the group is
// written as the same reference again (naming the figure as it is then called); other arguments
// as printed.
void setGroupArguments(tnMotionGroup* group, tnValue* actual)
{
    tnValue parts[3];
    tnFigure* figure = nullptr;
    if (actual->kind != tnValue::V_VECTOR || countvals(actual) != 3 ||
        valtoarray(parts, 3, actual) != 3 || !parts[0].get(figure) || !figure ||
        parts[1].kind != tnValue::V_NUMBER || parts[2].kind != tnValue::V_NUMBER) {
        group->setArgumentText(tamargumenttext(actual).c_str());
        return;
    }
    group->setReferenceArguments(figure, tamtoint(std::round(parts[1].number)),
                                 tamtoint(std::round(parts[2].number)));
}

int bindArguments(const char* keyword, tnValue* formals)
{
    tnValue* actual = lastRef.args;
    int nformal = countvals(formals);
    int nactual = countvals(actual);
    if (nformal != nactual)
        error("invalid number of args for %s: %d formal%s, %d actual%s\n", keyword, nformal,
              plural(nformal, "formal"), nactual, plural(nactual, "actual"));
    if (nformal == 1) {
        if (!bindformal(formals, actual))
            return 0;
    } else if (formals && formals->kind == tnValue::V_VECTOR && actual &&
               actual->kind == tnValue::V_VECTOR) {
        tnValue* f = static_cast<tnValue*>(formals->ref.object);
        tnValue* a = static_cast<tnValue*>(actual->ref.object);
        for (; f && a; f = f->next, a = a->next)
            if (!bindformal(f, a))
                return 0;
    }
    auto* figure = static_cast<tnFigureImp*>(tamstate->object.get());
    if (tamstate->block == TK_FIGURE && figure && lastRef.named && actual &&
        actual->kind != tnValue::V_UNDEFINED)
        figure->setArgumentText(tamargumenttext(actual).c_str());
    tnMotionGroup* group = currentMotionGroup();
    if (group && lastRef.named && actual && actual->kind != tnValue::V_UNDEFINED)
        setGroupArguments(group, actual);
    return 1;
}

// ---- lookups ----

template <typename T>
T* findOrCreate(const char* name, int create, int block, T* (*search)(gList*, const char*),
                gList* list, T* (*make)(const char*, tnFigureImp*), tnFigureImp* owner,
                int alsoBlock = -1)
{
    if (!name)
        return static_cast<T*>(ownObject(block, alsoBlock));
    if (T* found = search(list, name))
        return found;
    return create ? make(name, owner) : nullptr;
}

// Whether the figure's parse-time map already knows its parts (see lookupfigsegment).
bool mapKnowsParts(tnFigureImp* figure)
{
    int pops = figure->numPopFigFig();
    int refs = figure->numFileRef();
    return (pops > 0 && refs < pops) || (pops == 0 && figure->numPushFig() > 1 && refs == 0);
}

}  // namespace

void TamObject::reset(void* object)
{
    m_object = object;
    m_serial = object ? tnObject::liveSerialAt(object) : 0;
}

void* TamObject::get() const
{
    return m_serial == 0 || tnObject::liveSerialAt(m_object) == m_serial ? m_object : nullptr;
}

Tamstate* tamstate = &stack[0];

int initparser(int mode)
{
    if (env)
        env->inParser = 1;
    parseMode = mode;
    depth = 0;
    stack[0] = Tamstate{nullptr, 0, TK_UNDEF};
    tamstate = &stack[0];
    lastRef.block = TK_UNDEF;
    lastRef.object = nullptr;
    dropRefArgs();
    figureNames().forget();
    return 1;
}

int gettammode() { return parseMode; }
int gettamdepth() { return depth; }

int tamreadinginto(const void* object)
{
    for (int k = 0; k <= depth; k++)
        if (object && stack[k].object.get() == object)
            return 1;
    return 0;
}

void tamnotepartproperty(tnObject* owner)
{
    tnFigureImp* figure = nullptr;
    if (auto* segment = dynamic_cast<tnSegmentImp*>(owner))
        figure = segment->getFigureImp();
    else if (auto* site = dynamic_cast<tnSiteImp*>(owner))
        figure = site->getSegmentImp() ? site->getSegmentImp()->getFigureImp() : nullptr;
    else if (auto* joint = dynamic_cast<tnJointImp*>(owner))
        figure = static_cast<tnFigureImp*>(joint->getFigure());
    if (figure && figure->getFilePath() && !beingReadNow(figure->getFilePath()))
        figure->setModified(1);
}

// The last file reference names its object too: a replaced or deleted one is followed there.
void tamreplaceobject(const void* object, void* replacement)
{
    for (int k = 0; object && k <= depth; k++)
        if (stack[k].object.get() == object)
            stack[k].object = replacement;
    if (object && lastRef.object.get() == object)
        lastRef.object = replacement;
}

int pushtamstate()
{
    if (depth + 1 >= TAMSTATE_ENTRIES) {
        error("too many nested blocks!: %d\n", depth);
        return 0;
    }
    stack[depth + 1] = stack[depth];
    tamstate = &stack[++depth];
    return 1;
}

int poptamstate()
{
    if (depth == 0)
        return 1;
    Tamstate closed = stack[depth];
    if (closed.block == TK_ATTRIBUTE && stack[depth - 1].block == TK_UNDEF && closed.object.get()) {
        if (tnMaterialImp* survivor =
                tnMaterialImp::sweepScene(static_cast<tnMaterialImp*>(closed.object.get())))
            closed.object = survivor;
    }
    tamblockend(closed);
    tamstate = &stack[--depth];
    if (closed.block == TK_FIGURE && tamstate->block == TK_FIGURE && closed.object.get() &&
        tnSim::getOptimizeTamselSearch() == tnSim::SEARCH_COUNT_FIGURES)
        static_cast<tnFigureImp*>(closed.object.get())->inPopFigFig();
    return 1;
}

int settamstate(int block, void* object, int index)
{
    if (block < 0 || block >= tamkeycount) {
        error("settamstate: no block %d\n", block);
        return 0;
    }
    *tamstate = Tamstate{object, index, block};
    if (depth > 0 && stack[depth - 1].block == TK_UNDEF && block == TK_FIGURE && object &&
        tnSim::getOptimizeTamselSearch() == tnSim::SEARCH_COUNT_FIGURES)
        static_cast<tnFigureImp*>(object)->inPushFig();
    return 1;
}

const Tamstate* tamouterstate() { return depth > 0 ? &stack[depth - 1] : nullptr; }

int gettamstate(int* block, void** object, int* index)
{
    if (block)
        *block = tamstate->block;
    if (object)
        *object = tamstate->object.get();
    if (index)
        *index = tamstate->index;
    return 1;
}

// In parentheses unless a vector, which prints its own.
std::string tamargumenttext(tnValue* args)
{
    if (!args)
        return "";
    int length = snprintvalue(nullptr, 0, args);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    snprintvalue(&text[0], text.size(), args);
    text.resize(static_cast<size_t>(length));
    if (args->kind != tnValue::V_VECTOR)
        text = "(" + text + ")";
    return text;
}

int tamexpectconstruct(const char* keyword, void* object)
{
    Tamkey* key = tamkey(keyword);
    if (!key)
        return 0;
    lastRef.block = key->id;
    lastRef.object = object;
    lastRef.index = 0;
    dropRefArgs();
    return 1;
}

int getfilerefblock() { return lastRef.block; }
void* getfilerefobject() { return lastRef.object.get(); }

namespace {
bool openingForStatement = false;
}

int tamopenstatement(const char* keyword, const char* name)
{
    openingForStatement = true;
    tamopenblock(keyword, name);
    openingForStatement = false;
    return 1;
}

int tamopeningforstatement() { return openingForStatement ? 1 : 0; }

int tamopenblock(const char* keyword, const char* name)
{
    if (!pushtamstate())
        return 1;
    Tamkey* key = tamkey(keyword);
    if (!key || !key->callback.blockfn) {
        warning("invalid construct declaration: '%s'\n", orEmpty(keyword));
        return 1;
    }
    key->callback.blockfn(key, name);
    return 1;
}

int tamfileref(const char* keyword, const char* given, tnValue* args, const char* name)
{
    // Either separator may be given; the figure keeps its file name with '/'.
    std::string path = given ? given : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    const char* file = path.c_str();
    Tamkey* key = tamkey(keyword);
    if (!key) {
        error("invalid file instance: '%s'\n", orEmpty(keyword));
        return 1;
    }
    if (!pushtamstate())
        return 1;
    bool read = key->id != blockId("postureref") &&
                !(key->id == TK_FIGURE && figureReadFrom(name, file));
    std::string found;
    if (read && !includeFile(keyword, file, name, found))
        return 1;
    if (name) {
        namedReference(key, file, name, found);
        tamposturereference(key, tamstate, file, read ? found.c_str() : nullptr, args);
    } else if (key->id != TK_INCLUDE)
        unnamedReference(key, keyword);
    if (lastRef.args) {
        warning("bogus arguments for %s reference: \"%s\"\n", keyword, file);
        dropRefArgs();
    }
    lastRef.block = tamstate->block;
    lastRef.object = tamstate->object;
    lastRef.index = tamstate->index;
    lastRef.args = dupval(args);
    lastRef.named = name != nullptr;
    return 1;
}

int tamopenconstruct(const char* keyword, tnValue* formals)
{
    Tamkey* key = tamkey(keyword);
    if (!key) {
        error("invalid file reference: '%s'\n", keyword);
        return 1;
    }
    if (key->id != lastRef.block) {
        error("invalid construct in file: '%s'\n", keyword);
        return 1;
    }
    if (!pushtamstate())
        return 1;
    *tamstate = Tamstate{lastRef.object, 0, lastRef.block};
    if (lastRef.args) {
        int bound = bindArguments(keyword, formals);
        dropRefArgs();
        if (!bound)
            return 0;
    } else if (formals) {
        error("no actual arguments to '%s'\n", keyword);
    }
    return 1;
}

namespace {

// Within a figure's blocks the block keyword names that figure, as a figure file names itself: the
// file is read under the name its reference gives. No figure bears a keyword as its name.
tnFigureImp* castFigure(const char* name)
{
    if (name && std::strcmp(name, "figure") == 0)
        if (tnFigureImp* own = lookupfigure(nullptr, 0))
            return own;
    return lookupfigurename(name, 0);
}

// A plain name within a figure's blocks names the figure's own material first, as a segment's
// material does: a figure file names its materials plainly.
tnMaterialImp* castMaterial(const char* name)
{
    tnFigureImp* own = name && !std::strpbrk(name, ". ,") ? lookupfigure(nullptr, 0) : nullptr;
    tnMaterialImp* material = own ? tnMaterialImp::find(name, own) : nullptr;
    return material ? material : FindAttribute(name);
}

}  // namespace

int tamcast(tnValue* value, const char* type, const char* name)
{
    if (!tnGiven(value, "tamcast", "value"))
        return 0;
    value->nil();
    Tamkey* key = tamkey(type);
    if (!key) {
        error("invalid cast: no such type: '%s'\n", orEmpty(type));
        return 1;
    }
    int id = key->id;
    if (id == TK_FIGURE) {
        if (tnFigureImp* figure = castFigure(name))
            value->set(static_cast<tnFigure*>(figure));
    } else if (id == TK_SEGMENT) {
        if (tnSegmentImp* segment = lookupsegment(name, 0))
            value->set(static_cast<tnSegment*>(segment));
    } else if (id == TK_SITE) {
        if (tnSiteImp* site = lookupsite(name, 0))
            value->set(static_cast<tnSite*>(site));
    } else if (id == TK_JOINT) {
        if (tnJointImp* joint = lookupjoint(name, 0))
            value->set(static_cast<tnJoint*>(joint));
    } else if (id == TK_CONSTRAINT) {
        if (tnConstraint* constraint = lookupconstraint(name, 0))
            value->set(constraint);
    } else if (id == TK_ATTRIBUTE) {
        if (tnMaterialImp* material = castMaterial(name))
            value->set(static_cast<tnMaterial*>(material));
    } else if (id == TK_NODE || id == TK_EDGE || id == TK_FACE) {
        tnValue::vType kind = id == TK_NODE   ? tnValue::V_NODE
                              : id == TK_EDGE ? tnValue::V_EDGE
                                              : tnValue::V_FACE;
        int index = 0;
        if (tnSegmentImp* segment = lookupitem(name, &index, kind, type))
            value->setItem(kind, segment, index);
    }
    return 1;
}

int tamfieldref(tnValue* value, tnValue* of, const char* field, int index)
{
    if (!tnGiven(value, "tamfieldref", "value"))
        return 0;
    value->nil();
    Tamkey* key = tamfield(field, TK_JOINT);
    if (!key) {
        error("no such field: '%s'\n", orEmpty(field));
        return 1;
    }
    if (key->id != TK_DISPLACEMENT) {
        error("invalid reference: %s\n", field);
        return 1;
    }
    const char* name = valtostring(of);
    if (!name) {
        error("invalid %s reference\n", field);
        return 1;
    }
    tnJointImp* joint = lookupjoint(name, 0);
    if (!joint)
        return 1;
    bool hasDofs = joint->getNDOFs() > 0;
    if (hasDofs && index < 0)
        error("joint %s has degrees of freedom\n", joint->getFullName());
    else if (!hasDofs && index >= 0)
        error("joint %s has no degrees of freedom\n", joint->getFullName());
    else
        value->set(static_cast<tnJoint*>(joint), static_cast<short>(index < 0 ? -1 : index));
    return 1;
}

int makeoperator(tnValue* value, tnValue* left, tnValue* right, int op)
{
    if (!tnGiven(value, "makeoperator", "value"))
        return 0;
    if (op <= 0 || op > 127 || !std::strchr("+-*/^a", op)) {
        error("makeoperator: no operator '%c'\n", op);
        value->nil();
        return 0;
    }
    value->nil();
    value->kind = tnValue::V_OPERATOR;
    value->op.oper = static_cast<char>(op);
    value->op.left = left;
    value->op.right = right;
    return 1;
}

int findunit(const char* word)
{
    for (int row = 0; word && row < NUNITS; ++row)
        if (std::strcmp(unitvalues[row].name, word) == 0)
            return row;
    return -1;
}

SYMBOL* bindformal(tnValue* formal, tnValue* actual)
{
    const char* name = valtovarname(formal);
    if (!name) {
        error("invalid formal argument: expecting identifier\n");
        return nullptr;
    }
    SYMBOL* symbol = getsymbol(name);
    if (symbol) {
        tnValue value;
        evalval(&value, actual);
        tamstoresymbol(symbol, &value);
    }
    return symbol;
}

// ---- lookups ----

tnFigureImp* lookupfigure(const char* name, int create)
{
    if (!env)
        return nullptr;
    // A material's block within a figure's is the figure's: a figure file's statements on its
    // materials name the figure's parts as its other statements do.
    if (!name && tamstate->block == TK_ATTRIBUTE && depth > 0)
        return entryFigure(stack[depth - 1]);
    if (!name)
        return entryFigure(*tamstate);
    tnFigureImp* figure = figureNames().find(name);
    if (!figure && create)
        figure = figureNames().make(name);
    return figure;
}

tnFigureImp* lookupfigurename(const char* name, int create)
{
    char work[TAM_NAME_MAX];
    char* parts[1];
    if (!splitfigurename(name, work, parts) || !parts[0])
        return nullptr;
    return lookupfigure(parts[0], create);
}

tnSegmentImp* lookupsegment(const char* name, int create)
{
    char work[TAM_NAME_MAX];
    char* parts[2];
    if (!env || !splitfullname(name, work, parts))
        return nullptr;
    tnFigureImp* figure = lookupfigure(parts[0], create);
    if (!figure)
        return isWorldName(parts[1]) ? worldSegment() : nullptr;
    return lookupfigsegment(parts[1], figure, create);
}

namespace {

// A part by name through the figure's parse-time map; while the map cannot know the figure's parts
// yet (see mapKnowsParts), a part to be made is made without searching.
template <typename Part>
Part* fromParserMap(const char* name, tnFigureImp* figure, int create,
                    Part* (*inMap)(tnFigureImp*, const char*),
                    Part* (*make)(const char*, tnFigureImp*))
{
    if (create && !mapKnowsParts(figure))
        return make(name, figure);
    Part* found = inMap(figure, name);
    return found || !create ? found : make(name, figure);
}

tnSegmentImp* segmentInMap(tnFigureImp* figure, const char* name)
{
    return static_cast<tnSegmentImp*>(figure->findSegmentParser(name));
}

tnJointImp* jointInMap(tnFigureImp* figure, const char* name)
{
    return static_cast<tnJointImp*>(figure->findJointParser(name));
}

}  // namespace

tnSegmentImp* lookupfigsegment(const char* name, tnFigureImp* figure, int create)
{
    if (!figure)
        return nullptr;
    if (!beingRead(figure))
        create = 0;
    if (name && tnSim::isParserFigureOpt(figure))
        return fromParserMap<tnSegmentImp>(name, figure, create, segmentInMap, NewSegment);
    return findOrCreate<tnSegmentImp>(name, create, TK_SEGMENT, FindSegment,
                                      figure->getSegments(), NewSegment, figure, TK_LIGHT);
}

tnJointImp* lookupfigjoint(const char* name, tnFigureImp* figure, int create)
{
    if (!figure)
        return nullptr;
    if (!beingRead(figure))
        create = 0;
    if (name && tnSim::isParserFigureOpt(figure))
        return fromParserMap<tnJointImp>(name, figure, create, jointInMap, NewJoint);
    return findOrCreate<tnJointImp>(name, create, TK_JOINT, FindJoint, figure->getJoints(),
                                    NewJoint, figure);
}

tnSiteImp* lookupsite(const char* name, int create)
{
    char work[TAM_NAME_MAX];
    char* parts[3];
    if (!env || !splitsitename(name, work, parts))
        return nullptr;
    tnFigureImp* figure = lookupfigure(parts[0], create);
    tnSegmentImp* segment = nullptr;
    if (!figure) {
        if (isWorldName(parts[1]))
            segment = worldSegment();
        else if (!parts[1] && (tamstate->block == TK_SEGMENT || tamstate->block == TK_LIGHT))
            segment = static_cast<tnSegmentImp*>(tamstate->object.get());  // a segment of no figure
    } else if (create && tamstate->block == TK_FIGURE && tnSim::isParserFigureOpt(figure)) {
        segment = lookupfigsegment(parts[1], figure, 0);
        if (!segment)
            segment = lookupfigsegment(parts[1], figure, 1);
    } else {
        segment = lookupfigsegment(parts[1], figure, create);
    }
    // A name that the enclosing figure does not hold may name the world's site: a part of a
    // figure may name one from within the figure's block.
    if (!segment && !create && !parts[0] && isWorldName(parts[1]))
        segment = worldSegment();
    if (!segment)
        return nullptr;
    return lookupsegsite(parts[2], segment, create);
}

// Sites of the world segment may be made too: it belongs to no figure.
tnSiteImp* lookupsegsite(const char* name, tnSegmentImp* segment, int create)
{
    if (!name)
        return static_cast<tnSiteImp*>(ownObject(TK_SITE));
    if (!segment)
        return nullptr;
    tnFigureImp* figure = segment->getFigureImp();
    if (figure && !beingRead(figure))
        create = 0;
    if (tnSiteImp* site = FindSite(segment->getSites(), name))
        return site;
    return create ? NewSite(name, segment) : nullptr;
}

tnJointImp* lookupjoint(const char* name, int create)
{
    char work[TAM_NAME_MAX];
    char* parts[2];
    if (!env || !splitfullname(name, work, parts))
        return nullptr;
    tnFigureImp* figure = lookupfigure(parts[0], create);
    if (!figure)
        return nullptr;
    return lookupfigjoint(parts[1], figure, create);
}

tnConstraint* lookupconstraint(const char* name, int create)
{
    if (!name)
        return static_cast<tnConstraint*>(ownObject(TK_CONSTRAINT));
    // The figure part ends at the first dot: rest-angle constraints are named
    // "figure.figure.joint_rest" and must read back under that name.
    const char* dot = std::strchr(name, '.');
    if (!env || std::strlen(name) >= TAM_NAME_MAX)
        return nullptr;
    // The figure's list first, then the scene's: a constraint the file being read defined joins
    // its figure only when the read ends, and one whose figure part names no figure (renamed or
    // split off since it was named) is only there.
    tnFigureImp* figure = dot ? lookupfigure(std::string(name, dot).c_str(), 0) : nullptr;
    if (tnConstraint* found = figure ? FindConstraint(figure->getConstraints(), name) : nullptr)
        return found;
    if (tnConstraint* found = FindConstraint(env->getConstraints(), name))
        return found;
    return create ? NewConstraint(name) : nullptr;
}

tnSegmentImp* lookupitem(const char* name, int* index, int kind, const char* keyword)
{
    if (!tnGiven(index, "lookupitem", "index"))
        return nullptr;
    if (kind < tnValue::V_NODE || kind > tnValue::V_PATCH) {
        error("lookupitem: no item kind %d\n", kind);
        return nullptr;
    }
    char work[TAM_NAME_MAX];
    char* parts[3];
    if (!env || !splitsitename(name, work, parts) || !parts[2])
        return nullptr;
    tnFigureImp* figure = lookupfigure(parts[0], 0);
    tnSegmentImp* segment = nullptr;
    if (figure)
        segment = lookupfigsegment(parts[1], figure, 0);
    else if (isWorldName(parts[1]))
        segment = worldSegment();
    if (!segment)
        return nullptr;
    tnPsurf* surface = segment->getPsurf();
    if (!surface) {
        invaliditemblock(keyword, segment);
        return nullptr;
    }
    long count = 0;
    switch (kind) {
    case tnValue::V_NODE: count = surface->nnodes; break;
    case tnValue::V_EDGE: count = surface->nedges; break;
    case tnValue::V_FACE: count = surface->nfaces; break;
    case tnValue::V_CURVE: count = surface->ncurves; break;
    case tnValue::V_PATCH: count = surface->npatches; break;
    default: break;
    }
    long number = std::clamp(std::strtol(parts[2], nullptr, 10), -1000000000L, 1000000000L);
    if (number < 1 || number > count) {
        invaliditem(keyword, static_cast<int>(number - 1), static_cast<int>(count), segment);
        return nullptr;
    }
    *index = static_cast<int>(number - 1);
    return segment;
}

int splitfigurename(const char* name, char* work, char* parts[1])
{
    return splitName(name, work, parts, 1);
}

int splitfullname(const char* name, char* work, char* parts[2])
{
    return splitName(name, work, parts, 2);
}

int splitsitename(const char* name, char* work, char* parts[3])
{
    return splitName(name, work, parts, 3);
}

tnObject* tamblockobject(int block, void* object)
{
    if (!object)
        return nullptr;
    if (block == TK_FIGURE)
        return static_cast<tnFigureImp*>(object);
    if (block == TK_SEGMENT || block == TK_LIGHT || block == TK_NODE || block == TK_EDGE ||
        block == TK_FACE || block == TK_CURVE || block == TK_PATCH)
        return static_cast<tnSegmentImp*>(object);
    if (block == TK_SITE)
        return static_cast<tnSiteImp*>(object);
    if (block == TK_JOINT)
        return static_cast<tnJointImp*>(object);
    if (block == TK_CONSTRAINT)
        return static_cast<tnConstraint*>(object);
    if (block == TK_ATTRIBUTE)
        return static_cast<tnMaterialImp*>(object);
    // A posture is a reference-counted record, not an object that holds properties.
    if (block == tamblockid("posture") || block == tamblockid("postureref"))
        return nullptr;
    // Nor is a channel set or a bound channel set.
    if (block == tamblockid("channelset") || block == tamblockid("boundchannelset"))
        return nullptr;
    // Other tables record their objects by their tnObject address.
    return static_cast<tnObject*>(object);
}
