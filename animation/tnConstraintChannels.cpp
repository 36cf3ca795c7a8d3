/*
 * Records constraint goals and weights, or a plain flag, frame by frame. In the two constraint
 * channels grab copies the live state into a frame and stuff sets it back on the constraints; the
 * flag channel only stores a number. A frame of the list channel holds just a pointer to a heap
 * list the channel owns, so grab and scan free the old entries before adding new ones. Constraints
 * are looked up through their stored references at each use, and one that comes back null is
 * passed over. frameText writes a list as text, and scan rebuilds it from parsed values, finding
 * each constraint again by name.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include "gList.h"
#include "tnChannelClasses.h"
#include "tnConsListEntries.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnEval.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnValue.h"
#include "tnWriter.h"

namespace {

using Entry = ConsListChannel::Entry;

// Prints into a 65536-byte heap buffer and returns a string cut at the first terminator, so the
// result doesn't depend on the buffer.
std::string valueText(tnValue* value)
{
    std::vector<char> text(1 << 16);
    snprintvalue(text.data(), text.size(), value);
    return text.data();
}

}  // namespace

// ---- constraint lists ----

ConsListChannel::ConsListChannel(const char* name, long start, long length)
    : tnChannel(CONSLIST, start, length, nullptr, sizeof(gList*), name ? name : "conslist")
{
}

// The slots hold bare pointers, so the entries have to be freed here, while the slots can still be
// reached.
ConsListChannel::~ConsListChannel() { releaseSlots(0); }

// Counts slots from 0, not frames as trash does; a from above 0 keeps the lists of the earlier
// slots.
void ConsListChannel::releaseSlots(long from)
{
    for (long i = from; i < getSize(); i++) {
        gList** list = reinterpret_cast<gList**>(slot(i));
        killcirclist(list, freeEntry);
    }
}

// Null means either that the frame has no slot or that its list is empty; callers can't tell the
// two apart.
gList* ConsListChannel::getEntries(long frame)
{
    gList** list = static_cast<gList**>(get(frame, nullptr));
    return list ? *list : nullptr;
}

void ConsListChannel::trash(long frame)
{
    if (gList** list = static_cast<gList**>(get(frame, nullptr)))
        killcirclist(list, freeEntry);
}

// The end frame is included, and a frame without a slot is harmless because trash checks for it.
void ConsListChannel::clear()
{
    for (long f = getStart(); f <= getEnd(); f++)
        trash(f);
}

void* ConsListChannel::grab(long frame)
{
    gList** list = static_cast<gList**>(get(frame, nullptr));
    if (!list)
        return nullptr;
    killcirclist(list, freeEntry);
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env ? env->getConstraints() : nullptr)) {
        // An entry can only store a matrix goal, so constraints with other goal types are left
        // out, as are inactive ones.
        if (!c->isActive() || c->getGoalType() != tnValue::V_MATRIX)
            continue;
        auto* entry = new Entry{c, gMatrix(), c->getWeight()};
        GetGoalTransform(c, &entry->goal);
        appendcirclist(list, entry);
    }
    // Returns the slot's address, so a frame with no matching constraint still gives a non-null
    // result.
    return list;
}

// The fraction is ignored: goals are set exactly as stored, with no blending towards the next
// frame.
void* ConsListChannel::stuff(long frame, float)
{
    gList** list = static_cast<gList**>(get(frame, nullptr));
    if (!list)
        return nullptr;
    for (Entry* entry : gList::snapshot<Entry>(*list)) {
        tnConstraint* constraint = entry->constraint.get();
        if (!constraint)
            continue;
        SetHoldConstraint(constraint, &entry->goal);
        constraint->setWeight(entry->weight);
    }
    return list;
}

// A frame with no list, or whose constraints are all gone, gives "()".
std::string ConsListChannel::frameText(long frame)
{
    std::string text = "(";
    std::vector<char> transform(TEXT_SIZE);
    bool first = true;
    for (Entry* entry : gList::snapshot<Entry>(getEntries(frame))) {
        tnConstraint* constraint = entry->constraint.get();
        if (!constraint)
            continue;
        if (!first)
            text += ",\n\t";
        // Cleared only once a live entry is reached, so skipped entries at the front leave no
        // stray comma.
        first = false;
        sprinttransform(transform.data(), entry->goal.m);
        // As exactly as it reads back: one decimal would round a weight of 0.25 away.
        char weight[64];
        sprintfloatexactly(weight, entry->weight);
        const char* name = constraint->getName() ? constraint->getName() : "";
        text += std::string("(\"") + name + "\",\n\t " + transform.data() + ",\n\t " + weight + ")";
    }
    return text + ")";
}

namespace {

// One entry {name, goal, weight} of a frame's value; null after the warning that says what is wrong.
Entry* readEntry(tnValue* element, int number)
{
    tnValue parts[3];
    tnValue single = *element;
    // Cuts the copy off from its siblings, so that only this element's values are unpacked and not
    // those of the entries chained after it.
    single.next = nullptr;
    const int n = valtoarray(parts, 3, &single);
    if (n != 3) {
        warning("cons #%d: expected 3 values, got %d\n", number, n);
        return nullptr;
    }
    char* name = nullptr;
    if (!parts[0].get(name)) {
        warning("cons #%d: expected a name, got %s\n", number, valueText(&parts[0]).c_str());
        return nullptr;
    }
    if (parts[1].kind != tnValue::V_MATRIX) {
        warning("cons #%d: expected a matrix, got %s\n", number, valueText(&parts[1]).c_str());
        return nullptr;
    }
    if (parts[2].kind != tnValue::V_NUMBER) {
        warning("cons #%d: expected a number (weight), got %s\n", number, valueText(&parts[2]).c_str());
        return nullptr;
    }
    tnConstraint* c = env ? env->findConstraint(name) : nullptr;
    if (!c) {
        warning("cons #%d: '%s' not found\n", number, name);
        return nullptr;
    }
    auto* entry = new Entry{c, gMatrix(), parts[2].number};
    std::memcpy(entry->goal.m, parts[1].matrix, sizeof entry->goal.m);
    return entry;
}

}  // namespace

// The value handed is the list's first entry with the others chained after it. A list of one entry
// reads as that entry's own values (its parentheses only group), and a whole list handed at once
// holds its entries as elements.
void ConsListChannel::scan(long frame, tnValue* value)
{
    gList** list = static_cast<gList**>(get(frame, nullptr));
    if (!list)
        return;
    // The old list goes before the value is checked, so an undefined or unsuitable value leaves
    // the frame empty rather than unchanged.
    killcirclist(list, freeEntry);
    if (!value || value->kind == tnValue::V_UNDEFINED)
        return;
    tnValue one;
    tnValue* entries = value;
    // A lone entry such as ("a", M, 0.5) arrives as the name with M and 0.5 chained after it.
    // Wrapping the chain in a vector gives it the shape readEntry expects; the wrapper is declared
    // outside this branch because the loop below still reads it.
    if (value->kind == tnValue::V_STRING) {
        one.kind = tnValue::V_VECTOR;
        one.ref.object = value;
        entries = &one;
    } else if (value->kind != tnValue::V_VECTOR) {
        warning("expected a vector of constraints, got a %s\n", valname(value->kind));
        return;
    } else if (auto* first = static_cast<tnValue*>(value->ref.object);
               first && first->kind == tnValue::V_VECTOR && !value->next) {
        // For (("a", M, 1), ("b", M, 1)) handed over as one value, the outer vector is stepped
        // into and the loop walks its two entries.
        entries = first;
    }
    int number = 0;
    // The number advances past rejected entries too, so a warning gives the entry's position
    // counted from 0; the remaining entries are still read.
    for (tnValue* element = entries; element; element = element->next, number++)
        if (Entry* entry = readEntry(element, number))
            appendcirclist(list, entry);
}

// ---- one constraint ----

ConstraintChannel::ConstraintChannel(tnConstraint* constraint, long start, long length,
                                     const char* name)
    : tnChannel(CONSTRAINT, start, length, nullptr, sizeof(Data),
                name ? name : (constraint && constraint->getName() ? constraint->getName() : "_constraint")),
      m_constraint(constraint)
{
    fillFromObject();
}

// When the constraint is gone, nothing is put and the frame keeps what it held.
void* ConstraintChannel::grab(long frame)
{
    tnConstraint* constraint = m_constraint.get();
    if (!constraint)
        return nullptr;
    Data value{};
    GetGoalTransform(constraint, &value.goal);
    value.weight = constraint->getWeight();
    return put(frame, &value);
}

void* ConstraintChannel::stuff(long frame, float)
{
    tnConstraint* constraint = m_constraint.get();
    Data* data = static_cast<Data*>(get(frame, nullptr));
    if (!constraint || !data)
        return nullptr;
    SetHoldConstraint(constraint, &data->goal);
    constraint->setWeight(data->weight);
    return data;
}

// ---- flags ----

FlagChannel::FlagChannel(long start, long length, const char* name)
    : tnChannel(FLAG, start, length, nullptr, sizeof(std::int32_t), name ? name : "flagChannel")
{
    fillFromObject();
}

// Every grabbed frame gets the value 1.
void* FlagChannel::grab(long frame)
{
    const std::int32_t one = 1;
    return put(frame, &one);
}

// There is no object to set, so playing a frame only hands back its stored value.
void* FlagChannel::stuff(long frame, float) { return get(frame, nullptr); }
