#pragma once
// Geometry handlers: the loaders a host offers for geometry files of other kinds than psurf text.
// A figure names such a file through its property "geometry", a vector of a type text, a version
// number, then the file and further arguments; when the description language assigns that
// property, the file is resolved to its full path. The library registers no loader of its own.
#include <string>
#include <vector>

class tnCallback;
class tnObject;
class tnValue;

class tnGeometryHandler {
public:
    // The kinds of geometry: the host chooses the values; the library only compares them.
    enum geometryType : int {};
    typedef int (*Loader)(tnObject*& object, tnValue* value, geometryType type, float version);

    // Makes the empty registry and listens for "geometry" assignments: 1, or 0 when already done.
    static int Init();
    // Registers a loader. 0 for a version below 1 or a null name; 1 otherwise, without a second
    // handler when one of that type, name and version exists, and without anything before Init.
    // A version that is not finite is an error: 0.
    static int addLoader(geometryType type, const char* name, float version, Loader loader);
    // 1 when removed (or before Init); 0 when no such handler exists.
    static int removeLoader(geometryType type, const char* name, float version);
    // Splits a "geometry" value: 1 for a vector whose first element is a string and second a
    // number; then type points at the text, version holds the number and rest is the third element
    // or null. Otherwise 0.
    static int getFileTypeAndVersion(tnValue* value, char*& type, float& version, tnValue*& rest);
    // Hands a "geometry" value to the loader registered for its type text and version under the
    // host's kind: the loader's result, or 0 when the value does not split or no loader matches.
    static int loadFor(tnObject*& object, tnValue* value, geometryType type);

    tnGeometryHandler& operator=(const tnGeometryHandler&) = default;

    static int s_inited;
    // In registration order; null until Init.
    static std::vector<tnGeometryHandler*>* s_handlerList;

private:
    tnGeometryHandler(geometryType type, const char* name, float version, Loader loader);
    ~tnGeometryHandler() = default;
    tnGeometryHandler(const tnGeometryHandler&) = default;

    static tnGeometryHandler* find(geometryType type, const char* name, float version);
    int load(tnObject* object, tnValue* value, geometryType type, float version);
    // The "assign_property" callback.
    static int propertyHandler(void* datum, void* assignment, tnCallback* self);

    geometryType m_type;
    std::string m_name;  // owned, so that a copied handler never shares it
    float m_version;
    Loader m_loader;
};
