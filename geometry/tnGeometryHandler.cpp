/*
 * Keeps one shared list of geometry loaders, each found by type, name and exact version, and uses
 * it to load property values that begin with a name and a version number. Init creates the list
 * and has to run before addLoader can register anything. loadFor parses the value, finds the
 * matching handler and runs its loader. Apart from that path, a callback on property assignment
 * rewrites the file name in a figure's geometry property to its full path.
 */
#include "tnGeometryHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnLexer.h"
#include "tnMessages.h"
#include "tnPropertyList.h"
#include "tnSim.h"
#include "tnValue.h"

int tnGeometryHandler::s_inited = 0;
std::vector<tnGeometryHandler*>* tnGeometryHandler::s_handlerList = nullptr;

namespace {

tnValue* firstElement(tnValue* vector) { return static_cast<tnValue*>(vector->ref.object); }

// The file's full path into dst: the current directory, then the directory of the file being
// read, then the installed data directories.
bool resolveFile(char* dst, const char* name)
{
    char directory[LEX_NAME_MAX];
    getcurrentlexdir(directory);
    return findfile(dst, name, directory[0] ? directory : nullptr) != 0;
}

}  // namespace

tnGeometryHandler::tnGeometryHandler(geometryType type, const char* name, float version,
                                     Loader loader)
    : m_type(type), m_name(name), m_version(version), m_loader(loader)
{
}

int tnGeometryHandler::Init()
{
    if (s_inited)
        return 0;
    s_inited = 1;
    s_handlerList = new std::vector<tnGeometryHandler*>;
    tnSim::bindCallback("assign_property", "geometry", &tnGeometryHandler::propertyHandler,
                        nullptr);
    return 1;
}

int tnGeometryHandler::addLoader(geometryType type, const char* name, float version,
                                 Loader loader)
{
    // No value read from a file can name a version that is not finite: such a handler would
    // never load anything.
    if (!std::isfinite(version)) {
        error("geometry loader %s: a version that is not finite is refused\n", name ? name : "");
        return 0;
    }
    // Before Init this returns 1 without storing anything. A duplicate also returns 1 and keeps
    // the loader registered first, even if the new one differs.
    if (!s_inited || find(type, name, version))
        return 1;
    // find returns null for a null name, so a null name gets as far as this check and is refused
    // here.
    if (version < 1.0f || name == nullptr)
        return 0;
    s_handlerList->push_back(new tnGeometryHandler(type, name, version, loader));
    return 1;
}

int tnGeometryHandler::removeLoader(geometryType type, const char* name, float version)
{
    if (!s_inited)
        return 1;
    tnGeometryHandler* handler = find(type, name, version);
    if (handler == nullptr)
        return 0;
    s_handlerList->erase(std::find(s_handlerList->begin(), s_handlerList->end(), handler));
    delete handler;
    return 1;
}

tnGeometryHandler* tnGeometryHandler::find(geometryType type, const char* name, float version)
{
    if (!s_inited || name == nullptr)
        return nullptr;
    // Versions must be equal, not merely compatible: a handler for 2.0 is not found for 2.1.
    for (tnGeometryHandler* handler : *s_handlerList)
        if (handler->m_type == type && handler->m_version == version && handler->m_name == name)
            return handler;
    return nullptr;
}

int tnGeometryHandler::load(tnObject* object, tnValue* value, geometryType type, float version)
{
    return m_loader ? m_loader(object, value, type, version) : 0;
}

int tnGeometryHandler::getFileTypeAndVersion(tnValue* value, char*& type, float& version,
                                             tnValue*& rest)
{
    if (value == nullptr || value->kind != tnValue::V_VECTOR)
        return 0;
    tnValue* first = firstElement(value);
    if (first == nullptr || first->kind != tnValue::V_STRING)
        return 0;
    tnValue* second = first->next;
    if (second == nullptr || second->kind != tnValue::V_NUMBER)
        return 0;
    // type points into the value's own text, so it is valid only while the value lives. rest is
    // null when nothing follows the version, and callers have to check for that.
    type = first->text;
    version = second->number;
    rest = second->next;
    return 1;
}

int tnGeometryHandler::loadFor(tnObject*& object, tnValue* value, geometryType type)
{
    char* typeText = nullptr;
    float version = 0;
    tnValue* rest = nullptr;
    if (!getFileTypeAndVersion(value, typeText, version, rest))
        return 0;
    tnGeometryHandler* handler = find(type, typeText, version);
    // The loader receives the whole value, name and version included, not just the rest. A result
    // of 0 can mean a malformed value, no matching handler or a loader that returned 0.
    return handler ? handler->load(object, value, type, version) : 0;
}

int tnGeometryHandler::propertyHandler(void*, void* assignment, tnCallback*)
{
    auto* record = static_cast<tnPropertyAssignment*>(assignment);
    if (record == nullptr || record->object == nullptr || record->name == nullptr ||
        std::strcmp(record->name, "geometry") != 0 ||
        record->object->getType() != tnFigureImp::getClassType())
        return 1;
    // The path is written into a copy, so the assigned value itself stays unchanged. The copy is
    // freed on the way out, after setProperty has used it.
    tnValue* copy = dupval(record->value);
    char* type = nullptr;
    float version = 0;
    tnValue* rest = nullptr;
    int result = 1;
    if (getFileTypeAndVersion(copy, type, version, rest)) {
        char* file = nullptr;
        char path[TN_PATH_MAX];
        // Only a value that ends after its version gives 0. A malformed value or a file that
        // cannot be resolved gives 1 and leaves the property alone.
        if (rest == nullptr)
            result = 0;
        else if (rest->get(file) && resolveFile(path, file)) {
            // set leaves a long string's old text to its owner.
            char* old = rest->kind == tnValue::V_LONGSTRING ? file : nullptr;
            rest->set(path);
            std::free(old);
            record->object->setProperty("geometry", *copy);
        }
    }
    freeval(copy);
    return result;
}
