// Product-structure documents, their occurrence objects and occurrence glyphs.
#include "tnPyInternal.h"

#include "tnASMXMLObject.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ASMXML.h"
#include "gList.h"
#include "sgFactory.h"
#include "tnFinite.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnType.h"

gList* tnASMXML::s_docList = nullptr;
tnType* tnASMXMLOccGlyph::s_classType = nullptr;

namespace {

// Documents are turned this far about x against the scene, and are in metres.
const float documentTurn = 1.5707963f;
const float metresToScene = 100.0f;

gMatrix turnAboutX(float angle)
{
    gMatrix r;
    r.setRotation(gVector(angle, 0, 0));
    return r;
}

void scaleTranslation(gMatrix& m, float factor)
{
    for (int i = 0; i < 3; ++i)
        m.m[3][i] *= factor;
}

gMatrix fromDocument(const float (&transform)[4][4])
{
    gMatrix t(transform);
    t.orthoMult(turnAboutX(-documentTurn));
    scaleTranslation(t, metresToScene);
    return t;
}

gMatrix toDocument(const gMatrix& transform)
{
    gMatrix u = transform;
    u.orthoMult(turnAboutX(documentTurn));
    scaleTranslation(u, 1 / metresToScene);
    return u;
}

// The directory of the document file, as the file-finding module answers it; the path's own
// directory part when the interpreter gives no answer.
std::string containingDirectory(const char* path)
{
    std::string answer;
    if (tnPyInternal::running()) {
        tnPyInternal::Ref arguments(PyTuple_New(1));
        PyObject* item = tnPyInternal::pathObject(path);
        if (arguments && item) {
            PyTuple_SET_ITEM(arguments.get(), 0, item);
            tnPyInternal::Ref result(tnPyInternal::callNamed("tnFindfile.containingdir",
                                                             arguments.get()));
            answer = tnPyInternal::text(result.get());
        } else {
            Py_XDECREF(item);
        }
    }
    if (answer.empty())
        answer = std::filesystem::path(path).parent_path().string();
    return answer;
}

std::string cleanPartName(const char* partName)
{
    std::string name = partName;
    for (char& c : name)
        if (c == '.' || c == ' ')
            c = '_';
    return name;
}

void stampScene()
{
    if (env)
        env->setTimestamp();
}

}  // namespace

// ---- documents ----

tnASMXML* tnASMXML::load(const char* path)
{
    void* handle = path ? ASMXML_load(path) : nullptr;
    if (!handle)
        return nullptr;
    return new tnASMXML(handle, path);
}

tnASMXML::tnASMXML(void* handle, const char* path)
    : m_handle(handle), m_baseDir(containingDirectory(path)), m_path(path)
{
    makeObjects();
    if (m_objects.empty())
        return;
    HandleMap byHandle = objectsByHandle();
    linkParents(byHandle);
    linkChildren(byHandle);
    gList::append(&s_docList, this);
}

void tnASMXML::makeObjects()
{
    int count = ASMXML_getNumOccurrences(m_handle);
    if (count <= 0)
        return;
    std::vector<ASMXML_occ> records(static_cast<size_t>(count));
    ASMXML_getOccurrences(m_handle, records.data());
    for (const ASMXML_occ& record : records) {
        m_objects.push_back(new tnASMXMLObject(this, record));
        gList::append(&m_list, m_objects.back());
    }
}

// The positions of the objects of each occurrence handle, in order.
tnASMXML::HandleMap tnASMXML::objectsByHandle() const
{
    HandleMap byHandle;
    byHandle.reserve(m_objects.size());
    for (size_t i = 0; i < m_objects.size(); ++i)
        byHandle[m_objects[i]->m_occurrence].push_back(i);
    return byHandle;
}

// Each object's parent is the last object of its parent handle. A parent that would close a loop
// of parents is refused, so that walking up from any object ends: of each loop, the object that
// comes last in order loses its parent, as if the parents were taken one by one in order and the
// one closing the loop refused. The loops are found in one walk over the parents.
void tnASMXML::linkParents(const HandleMap& byHandle)
{
    size_t count = m_objects.size();
    // The index of each object's parent, or count for none.
    std::vector<size_t> parentOf(count, count);
    for (size_t i = 0; i < count; ++i) {
        void* handle = m_objects[i]->m_parentHandle;
        auto found = handle ? byHandle.find(handle) : byHandle.end();
        if (found != byHandle.end())
            parentOf[i] = found->second.back();
    }
    std::vector<bool> refused = loopClosers(parentOf);
    for (size_t i = 0; i < count; ++i) {
        tnASMXMLObject* object = m_objects[i];
        if (refused[i]) {
            warning("occurrence %s would be its own ancestor; its parent is left out\n",
                    object->getId());
            continue;
        }
        if (parentOf[i] == count)
            continue;
        object->m_parent = m_objects[parentOf[i]];
        object->computeLocal();
    }
}

// Of each loop of parents, the member that comes last in order: a walk up from each object not yet
// seen, marking the objects of this walk, meets a loop where it comes back to one of them.
std::vector<bool> tnASMXML::loopClosers(const std::vector<size_t>& parentOf)
{
    size_t count = parentOf.size();
    enum Mark : unsigned char { unseen, walking, done };
    std::vector<Mark> mark(count, unseen);
    std::vector<bool> closer(count, false);
    std::vector<size_t> walk;
    for (size_t start = 0; start < count; ++start) {
        walk.clear();
        size_t at = start;
        for (; at < count && mark[at] == unseen; at = parentOf[at]) {
            mark[at] = walking;
            walk.push_back(at);
        }
        if (at < count && mark[at] == walking) {
            size_t last = at;
            for (size_t up = parentOf[at]; up != at; up = parentOf[up])
                last = std::max(last, up);
            closer[last] = true;
        }
        for (size_t seen : walk)
            mark[seen] = done;
    }
    return closer;
}

// Children are taken in the order of each object's child handles, but only those whose parent is
// that object: the children then mirror the parents, which hold no loop, so that moving a
// sub-assembly ends and moves each object once, relative to the object that moves it.
void tnASMXML::linkChildren(const HandleMap& byHandle)
{
    std::unordered_set<tnASMXMLObject*> taken;
    for (tnASMXMLObject* object : m_objects)
        for (void* handle : object->m_childHandles) {
            auto found = byHandle.find(handle);
            if (found == byHandle.end())
                continue;
            for (size_t at : found->second) {
                tnASMXMLObject* child = m_objects[at];
                if (child->m_parent == object) {
                    // Listed twice, a child would be moved twice over.
                    if (taken.insert(child).second)
                        gList::append(&object->m_children, child);
                } else
                    warning("occurrence %s is listed under %s but is not its child; left out\n",
                            child->getId(), object->getId());
            }
        }
}

// One walk for all: taking each object out on its own would walk the objects of every other
// document once per object.
void tnASMXML::leaveScene()
{
    if (!env)
        return;
    std::unordered_set<const tnASMXMLObject*> mine(m_objects.begin(), m_objects.end());
    gList* next = nullptr;
    for (gList* node = gList::iterator(env->asmxmlObjects, nullptr); node; node = next) {
        next = gList::iterator(env->asmxmlObjects, node);
        auto* object = static_cast<tnASMXMLObject*>(node->getData());
        if (mine.count(object) == 0)
            continue;
        gList::deleteNode(&env->asmxmlObjects, node, nullptr);
        object->m_inScene = false;
    }
}

tnASMXML::~tnASMXML()
{
    leaveScene();
    for (tnASMXMLObject* object : m_objects)
        delete object;
    gList::destroy(&m_list, nullptr);
    deletecirclistdata(&s_docList, this, nullptr, nullptr);
}

int tnASMXML::save() { return ASMXML_save(m_handle, m_path.c_str()); }

void tnASMXML::dump() { ASMXML_dump(m_handle); }

int tnASMXML::loadAllGeometry()
{
    int all = 1;
    for (tnASMXMLObject* object : m_objects)
        if (object->loadGeometry() != 1)
            all = 0;
    return all;
}

// ---- occurrence objects ----

tnASMXMLObject::tnASMXMLObject(tnASMXML* document, const ASMXML_occ& record)
    : m_document(document),
      m_hasName(record.partName != nullptr),
      m_id(record.id ? record.id : ""),
      m_transform(fromDocument(record.transform)),
      m_occurrence(record.occurrence),
      m_parentHandle(record.parent)
{
    if (record.geometryBaseName)
        m_geometryFile = std::string(record.geometryBaseName) + ".jt";
    if (record.partName)
        m_name = cleanPartName(record.partName);
    if (record.children && record.numChildren > 0)
        m_childHandles.assign(record.children, record.children + record.numChildren);
    if (env) {
        env->addASMXMLObject(this);
        m_inScene = true;
    }
    stampScene();
}

tnASMXMLObject::~tnASMXMLObject()
{
    delete m_glyph;
    gList::destroy(&m_children, nullptr);
    if (env && m_inScene)
        env->delASMXMLObject(this);
    stampScene();
}

tnASMXMLObject* tnASMXMLObject::find(gList* list, const char* name)
{
    if (!name)
        return nullptr;
    for (gList* n = nullptr; (n = gList::iterator(list, n));) {
        tnASMXMLObject* object = resolve(n);
        if ((object->getName() && std::strcmp(object->getName(), name) == 0) ||
            object->m_id == name)
            return object;
    }
    return nullptr;
}

tnASMXMLObject* tnASMXMLObject::resolve(gList* node)
{
    return node ? static_cast<tnASMXMLObject*>(node->getData()) : nullptr;
}

void tnASMXMLObject::computeLocal()
{
    if (!m_parent)
        return;
    gMatrix inverse = m_parent->m_transform;
    inverse.inverse();
    m_local = m_transform;
    m_local.mult(inverse);
    m_hasLocal = true;
}

int tnASMXMLObject::setLocation(const gMatrix& transform)
{
    if (!allFinite(transform)) {
        error("tnASMXMLObject::setLocation: the placement of %s is not finite\n", m_id.c_str());
        return 0;
    }
    place(transform);
    computeLocal();
    return 1;
}

// Depth first without recursion, so that a deep assembly cannot exhaust the stack: every object
// takes its new transform on the way down and is written back on the way up, children first.
void tnASMXMLObject::place(const gMatrix& transform)
{
    struct Step {
        tnASMXMLObject* object;
        gList* next;  // the child list node last visited
    };
    m_transform = transform;
    std::vector<Step> path{{this, nullptr}};
    while (!path.empty()) {
        Step& step = path.back();
        gList* node = gList::iterator(step.object->m_children, step.next);
        if (node) {
            step.next = node;
            tnASMXMLObject* child = resolve(node);
            child->m_transform = child->m_hasLocal ? child->m_local : gMatrix();
            child->m_transform.mult(step.object->m_transform);
            path.push_back({child, nullptr});
        } else {
            step.object->store(step.object->m_transform);
            path.pop_back();
        }
    }
}

void tnASMXMLObject::store(const gMatrix& transform)
{
    m_transform = transform;
    if (m_glyph)
        m_glyph->setMatrix(m_transform);
    gMatrix u = toDocument(m_transform);
    ASMXML_setTransform(m_occurrence, u.m);
    if (m_glyph && m_glyph->getSG())
        m_glyph->getSG()->update();
}

int tnASMXMLObject::loadGeometry()
{
    if (!hasGeometry()) {
        m_glyph = nullptr;
        return 0;
    }
    // A second load replaces the glyph rather than leaving the first one behind.
    delete m_glyph;
    m_glyph = new tnASMXMLOccGlyph(m_document->getBaseDir(), this);
    return 1;
}

void tnASMXMLObject::setDisplayFlag(tnDisplayFlags::e_displayType type, int value)
{
    if (!m_glyph)
        return;
    m_glyph->setDisplayFlag(type, value);
    if (type == tnDisplayFlags::DISPLAY_VISIBLE)
        stampScene();
}

int tnASMXMLObject::getDisplayFlag(tnDisplayFlags::e_displayType type)
{
    return m_glyph ? m_glyph->getDisplayFlag(type) : 0;
}

int tnASMXMLObject::getBoundingBox(gVector* min, gVector* max, int world)
{
    return m_glyph ? m_glyph->getBoundingBox(min, max, world) : 0;
}

// ---- occurrence glyphs ----

tnType* tnASMXMLOccGlyph::getClassType()
{
    if (!s_classType)
        s_classType = new tnType(tnGlyph::getClassType(), "tnASMXMLOccGlyph");
    return s_classType;
}

tnASMXMLOccGlyph::tnASMXMLOccGlyph(const char* baseDir, tnASMXMLObject* object)
    : m_object(object),
      m_fileName(object->getGeometryFilename() ? object->getGeometryFilename() : ""),
      m_pathName(baseDir ? baseDir : "")
{
    object->getLocation(m_transform);
    setType(getClassType());
    makePeer();
    tnObject::setName(object->getId());
}

tnASMXMLOccGlyph::~tnASMXMLOccGlyph() = default;

void tnASMXMLOccGlyph::setMatrix(const gMatrix& transform)
{
    if (!allFinite(transform)) {
        error("tnASMXMLOccGlyph::setMatrix: the placement of %s is not finite\n",
              m_object->getId());
        return;
    }
    m_transform = transform;
    setTimestamp();
}

void tnASMXMLOccGlyph::setDisplayFlag(tnDisplayFlags::e_displayType type, int value)
{
    if (type < tnDisplayFlags::DISPLAY_VISIBLE || type > tnDisplayFlags::DISPLAY_8) {
        error("tnASMXMLOccGlyph::setDisplayFlag: no display flag %d\n", static_cast<int>(type));
        return;
    }
    m_flags.set(type, value);
    setTimestamp();
}

int tnASMXMLOccGlyph::setDisplay(int display)
{
    m_flags.set(tnDisplayFlags::DISPLAY_VISIBLE, display);
    return 1;
}

int tnASMXMLOccGlyph::getBoundingBox(gVector* min, gVector* max, int world)
{
    auto* peer = dynamic_cast<sgASMXMLOccGlyph*>(m_sg);
    return peer ? peer->getBoundingBox(min, max, world) : 0;
}
