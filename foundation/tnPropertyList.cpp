/*
 * Keeps named, evaluated property values and two process-wide tallies: how many lists hold each
 * name, and how many stored attribute values refer to each object serial. set evaluates a value,
 * refuses non-finite numbers and stores a copy of its own, while ValueRelease takes that copy's
 * references out of the tally as it goes. The tallies let anyHolds and namesMaterial answer
 * without visiting any list. assignproperty stores through an object and then tells the registered
 * callbacks.
 */
#include "tnPropertyList.h"

#include <cmath>
#include <cstdio>

#include "Dstruct.h"
#include "tnDeferredDestruction.h"
#include "tnEval.h"
#include "tnFinite.h"
#include "tnMessages.h"
#include "tnObject.h"
#include "tnParser.h"
#include "tnSim.h"
#include "tnValue.h"

void tnPropertyList::ValueRelease::operator()(tnValue* value) const
{
    // The references are counted off while the value can still be read, so this must come before
    // freeval. The DOF release pairs with tamowndofs in set.
    countMaterials(value, false);
    tamreleasedofs(value);
    freeval(value);
}

namespace {

// Whether every number the evaluated value holds is finite: the description language has no text
// for the others, so such a property could not be written and read back.
bool finiteNumbers(const tnValue& value)
{
    switch (value.kind) {
    case tnValue::V_NUMBER: return std::isfinite(value.number);
    case tnValue::V_MATRIX: return allFinite(&value.matrix[0][0], 16);
    case tnValue::V_VECTOR:
        // Elements are chained through next and may be vectors themselves, so one bad number at
        // any depth refuses the whole value.
        for (const tnValue* e = static_cast<const tnValue*>(value.ref.object); e; e = e->next)
            if (!finiteNumbers(*e))
                return false;
        return true;
    default: return true;
    }
}

bool storable(const char* name, const tnValue& evaluated)
{
    if (finiteNumbers(evaluated))
        return true;
    error("property %s: not a finite number\n", name);
    return false;
}

}  // namespace

tnPropertyList::tnPropertyList() = default;

tnPropertyList::~tnPropertyList()
{
    // Only the names are counted off here; the values count off their own references when m_values
    // is destroyed after this body.
    for (const auto& entry : m_values)
        dropped(entry.first);
}

std::unordered_map<std::string, size_t>& tnPropertyList::holders()
{
    // Allocated once and not deleted, so lists destroyed during program exit still find the table.
    static auto* counts = new std::unordered_map<std::string, size_t>;
    return *counts;
}

void tnPropertyList::added(const std::string& name) { ++holders()[name]; }

void tnPropertyList::dropped(const std::string& name)
{
    auto found = holders().find(name);
    // An entry goes when its count reaches zero, because anyHolds tests for presence: with two
    // holders, the first drop leaves 1 and the second erases the name.
    if (found != holders().end() && --found->second == 0)
        holders().erase(found);
}

bool tnPropertyList::anyHolds(const char* name) { return name && holders().count(name) != 0; }

std::unordered_map<std::uint64_t, size_t>& tnPropertyList::materialNames()
{
    static auto* counts = new std::unordered_map<std::uint64_t, size_t>;
    return *counts;
}

void tnPropertyList::countMaterials(const tnValue* value, bool add)
{
    if (!value)
        return;
    if (value->kind == tnValue::V_VECTOR) {
        for (const tnValue* e = static_cast<const tnValue*>(value->ref.object); e; e = e->next)
            countMaterials(e, add);
        return;
    }
    // Serial 0 stands for no countable object, and namesMaterial treats it the same way.
    if (value->kind != tnValue::V_ATTRIBUTE || value->ref.serial == 0)
        return;
    auto& counts = materialNames();
    if (add) {
        ++counts[value->ref.serial];
        return;
    }
    auto found = counts.find(value->ref.serial);
    if (found != counts.end() && --found->second == 0)
        counts.erase(found);
}

bool tnPropertyList::namesMaterial(const tnObject* material)
{
    const std::uint64_t serial = material ? tnObject::liveSerial(material) : 0;
    return serial != 0 && materialNames().count(serial) != 0;
}

int tnPropertyList::get(const char* name, tnValue* value) const
{
    auto found = name ? m_values.find(name) : m_values.end();
    if (found == m_values.end()) {
        if (debugOn(dbg::tamparse))
            printf("tnPropertyList::get(): undefined property %s\n", name ? name : "(null)");
        // A missing property resets the caller's value to the default instead of leaving old
        // contents. A null value is allowed, which lets set use this as a test for existence.
        if (value)
            *value = tnValue();
        return 0;
    }
    if (debugOn(dbg::tamparse))
        printf("tnPropertyList::get(): found [%s]\n", name);
    if (value)
        *value = *found->second;
    return 1;
}

int tnPropertyList::set(const char* name, tnValue value)
{
    if (name == nullptr)
        return 0;
    // The return value is 1 only when an existing property was replaced; 0 covers a new property
    // as well as a null name or a refused value. A refusal leaves the stored property as it was.
    tnValue result;
    evalval(&result, &value);
    if (!storable(name, result))
        return 0;
    Value copy(dupval(&result));
    // The new references are counted before the old value is released. A material named by both
    // goes from 1 to 2 and back to 1, so its entry is not dropped in between.
    countMaterials(copy.get(), true);
    // The reading frees its DOF records at the next parse; the property keeps chains of its own.
    tamowndofs(copy.get());
    if (get(name, nullptr)) {
        // The assignment releases the old value; the name's holder count stays, since this list
        // was already counted.
        m_values[name] = std::move(copy);
        if (debugOn(dbg::tamparse))
            printf("tnPropertyList::set(): replaced property %s\n", name);
        return 1;
    }
    added(m_values.emplace(name, std::move(copy)).first->first);
    if (debugOn(dbg::tamparse))
        printf("tnPropertyList::set(): new property %s\n", name);
    return 0;
}

// The removed value and its key are released: nothing reads them afterwards.
int tnPropertyList::remove(const char* name)
{
    auto found = name ? m_values.find(name) : m_values.end();
    if (found == m_values.end())
        return 0;
    // The key is passed by reference and lives in the map entry, so it must be counted off before
    // the erase.
    dropped(found->first);
    m_values.erase(found);
    return 1;
}

std::list<const char*> tnPropertyList::names() const
{
    std::list<const char*> out;
    for (const auto& entry : m_values) {
        if (debugOn(dbg::tamparse))
            printf("tnPropertyList::names(): a [%s]\n", entry.first.c_str());
        // These pointers lead into the map's own keys and last only until the property is removed
        // or the list is destroyed.
        out.push_front(entry.first.c_str());
    }
    return out;
}

int assignproperty(const char* name, tnValue* value, int, tnObject* object)
{
    // Declared first, so it is the last local destroyed, after the callbacks have run.
    tnDeferredDestruction deferred;
    if (name == nullptr || value == nullptr || object == nullptr)
        return 0;
    // Evaluated once here: a value that is refused fires no callback.
    tnValue evaluated;
    evalval(&evaluated, value);
    if (!storable(name, evaluated))
        return 0;
    object->setProperty(name, evaluated);
    // Callbacks run once the property is stored, and receive the caller's value pointer, not the
    // evaluated result.
    tnPropertyAssignment assignment{object, name, value};
    tnSim::execCallbacks("assign_property", &assignment);
    return 1;
}
