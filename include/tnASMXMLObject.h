#pragma once
// Product-structure documents: assemblies read and written through the sibling product-structure
// library. A document (tnASMXML) holds one object per occurrence (placed part), each with an id,
// a part name, an optional geometry file and a transform in a parent-child hierarchy; an
// occurrence with geometry can get a glyph whose peer shows that file. Moving an occurrence moves
// its sub-assembly and writes the new transforms back into the document, so that saving keeps
// them. Documents are in metres and turned -90 degrees about x against the scene; the objects hold
// scene centimetres and the scene's frame.
#include <string>
#include <unordered_map>
#include <vector>

#include "gMatrix.h"
#include "tnDisplayFlags.h"
#include "tnGlyph.h"
#include "tnSubject.h"

class gList;
class tnASMXMLObject;
class tnASMXMLOccGlyph;
struct ASMXML_occ;

class tnASMXML {
public:
    // The document at the path, or null when the sibling library cannot load it.
    static tnASMXML* load(const char* path);
    // Deletes the objects (they leave the scene) and leaves the document list; the sibling
    // library is not told.
    ~tnASMXML();
    tnASMXML(const tnASMXML&) = delete;
    tnASMXML& operator=(const tnASMXML&) = delete;

    // Writes the document back to the path it was loaded from; the sibling library's answer.
    int save();
    void dump();
    // Gives every object with geometry its glyph: 1 when every object has geometry, else 0.
    int loadAllGeometry();

    // The directory that holds the document file.
    const char* getBaseDir() const { return m_baseDir.c_str(); }
    int getNumObjects() const { return static_cast<int>(m_objects.size()); }
    // The objects in the sibling library's occurrence order.
    gList* getObjects() { return m_list; }

    // The loaded documents that have at least one occurrence.
    static gList* s_docList;

private:
    tnASMXML(void* handle, const char* path);
    // The positions in m_objects of the objects of each occurrence handle.
    using HandleMap = std::unordered_map<void*, std::vector<size_t>>;
    void makeObjects();
    HandleMap objectsByHandle() const;
    void linkParents(const HandleMap& byHandle);
    static std::vector<bool> loopClosers(const std::vector<size_t>& parentOf);
    void linkChildren(const HandleMap& byHandle);
    // Takes every object out of the scene's list in one walk.
    void leaveScene();

    void* m_handle;
    std::string m_baseDir;
    std::string m_path;
    std::vector<tnASMXMLObject*> m_objects;  // owned
    gList* m_list = nullptr;
};

class tnASMXMLObject : public tnSubject {
public:
    // The first object of the list whose name or id equals the text; null if none.
    static tnASMXMLObject* find(gList* list, const char* name);
    // The object a list node holds; null for a null node.
    static tnASMXMLObject* resolve(gList* node);

    tnASMXMLObject(const tnASMXMLObject&) = delete;
    tnASMXMLObject& operator=(const tnASMXMLObject&) = delete;

    // Places the occurrence (scene units), moving its sub-assembly with it and writing every moved
    // transform back into the document, children first; the new placement relative to the parent
    // is kept. 1, or 0 with an error (nothing moved) for a transform that is not finite.
    int setLocation(const gMatrix& transform);
    void getLocation(gMatrix& transform) const { transform = m_transform; }

    int hasGeometry() const { return m_geometryFile.empty() ? 0 : 1; }
    // Makes the glyph that shows the geometry file: 1, or 0 (no glyph) without geometry.
    int loadGeometry();
    // Through the glyph; ignored, or 0, without one. A type outside the flags is refused with an
    // error.
    void setDisplayFlag(tnDisplayFlags::e_displayType type, int value);
    int getDisplayFlag(tnDisplayFlags::e_displayType type);
    int getBoundingBox(gVector* min, gVector* max, int world);

    tnASMXMLObject* getParent() { return m_parent; }
    gList* getChildren() { return m_children; }
    // The part name with '.' and ' ' turned into '_'; null without a part name.
    const char* getName() const { return m_hasName ? m_name.c_str() : nullptr; }
    const char* getId() const { return m_id.c_str(); }
    // "<geometry base name>.jt"; null without geometry.
    const char* getGeometryFilename() const
    {
        return m_geometryFile.empty() ? nullptr : m_geometryFile.c_str();
    }
    tnASMXMLOccGlyph* getGlyph() { return m_glyph; }

private:
    friend class tnASMXML;

    tnASMXMLObject(tnASMXML* document, const ASMXML_occ& record);
    // Deletes the glyph and leaves the scene.
    ~tnASMXMLObject() override;
    // Sets the transform of this object and of its sub-assembly, writing each back.
    void place(const gMatrix& transform);
    // Stores the transform, updates the glyph and writes it back to the document.
    void store(const gMatrix& transform);
    void computeLocal();

    tnASMXML* m_document;  // deletes its objects before it goes
    std::string m_geometryFile;
    std::string m_name;
    bool m_hasName;
    std::string m_id;
    gMatrix m_transform;
    gMatrix m_local;
    bool m_hasLocal = false;
    tnASMXMLOccGlyph* m_glyph = nullptr;  // owned; nothing else deletes it
    bool m_inScene = false;  // on the scene's list of objects
    void* m_occurrence;
    // Of the same document, which deletes all its objects together and nothing else deletes them.
    tnASMXMLObject* m_parent = nullptr;
    gList* m_children = nullptr;
    void* m_parentHandle;
    std::vector<void*> m_childHandles;
};

// The glyph of an occurrence with geometry: its peer shows the geometry file at the transform.
class tnASMXMLOccGlyph : public tnGlyph {
public:
    tnASMXMLOccGlyph(const char* baseDir, tnASMXMLObject* object);
    ~tnASMXMLOccGlyph() override;

    static tnType* getClassType();

    // Copies the transform and stamps the glyph, so that the display updates its peer; one that
    // is not finite is refused with an error.
    void setMatrix(const gMatrix& transform);
    const gMatrix& getMatrix() const { return m_transform; }
    void setDisplayFlag(tnDisplayFlags::e_displayType type, int value);
    int getDisplayFlag(tnDisplayFlags::e_displayType type) const { return m_flags.get(type); }
    const tnDisplayFlags& getDisplayFlags() const { return m_flags; }
    // The visible flag.
    int getDisplay() override { return m_flags.get(tnDisplayFlags::DISPLAY_VISIBLE); }
    int setDisplay(int display) override;
    // The peer's box when the peer is an occurrence node; 0 otherwise.
    int getBoundingBox(gVector* min, gVector* max, int world);

    tnASMXMLObject* getASMXMLObject() { return m_object; }
    const char* getFilename() const { return m_fileName.c_str(); }
    const char* getPathname() const { return m_pathName.c_str(); }

private:
    static tnType* s_classType;

    tnASMXMLObject* m_object;  // owns the glyph and deletes it before it goes
    tnDisplayFlagsImp m_flags;
    std::string m_fileName;
    std::string m_pathName;
    gMatrix m_transform;
};
