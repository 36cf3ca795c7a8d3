#pragma once
// tnPropertyList: the named description-language values attached to one tnObject, ordered by name
// (strcmp order, case-sensitive). The list keeps its own heap copies of the values.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

class tnObject;
class tnValue;

// What a property assignment hands to the "assign_property" callbacks.
struct tnPropertyAssignment {
    tnObject* object;
    const char* name;
    tnValue* value;  // as written, not evaluated
};

class tnPropertyList {
public:
    tnPropertyList();
    ~tnPropertyList();

    tnPropertyList(const tnPropertyList&) = delete;
    tnPropertyList& operator=(const tnPropertyList&) = delete;

    // Found: copies the stored value member-wise into value (its heap parts stay the list's, valid
    // until the property is replaced or removed) and returns 1. Otherwise the undefined value and 0.
    int get(const char* name, tnValue* value) const;
    // Stores a copy of the value as evaluated (a variable gives its value at this moment): 1 when a
    // property of that name was replaced, 0 when one was added; 0 for a null name. A value holding
    // a number that is not finite (which no text could write) is refused with an error and 0, the
    // old value kept.
    int set(const char* name, tnValue value);
    // 1 when the property existed; it is released.
    int remove(const char* name);
    // Every name, in descending strcmp order; the texts are the list's own.
    std::list<const char*> names() const;
    // Whether any list of the process holds a property of that name.
    static bool anyHolds(const char* name);
    // Whether a property of any list names the material (in a list value too): reading keeps such
    // a material even when no surface uses it.
    static bool namesMaterial(const tnObject* material);

private:
    struct ValueRelease {
        void operator()(tnValue* value) const;
    };
    using Value = std::unique_ptr<tnValue, ValueRelease>;

    // How many lists hold a property of each name; never freed, since objects may outlive static
    // destruction.
    static std::unordered_map<std::string, size_t>& holders();
    // How many stored values name each material, by the material's serial number.
    static std::unordered_map<std::uint64_t, size_t>& materialNames();
    static void countMaterials(const tnValue* value, bool add);
    void added(const std::string& name);
    void dropped(const std::string& name);

    // std::string orders bytes as strcmp does.
    std::map<std::string, Value> m_values;
};

// A description-language assignment to a name that is not a field of the block: sets the object's
// property and fires "assign_property" with a tnPropertyAssignment. The block id is not used.
// Returns 1; 0, changing nothing, for a null name, value or object, and (with an error) for a value
// that set refuses.
int assignproperty(const char* name, tnValue* value, int block, tnObject* object);
