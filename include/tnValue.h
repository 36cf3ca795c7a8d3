#pragma once
// tnValue: the description language's tagged value. A kind, a 256-byte payload read through the
// view its kind selects, and a next link that chains vector elements and argument lists.
//
// Heap values live in one of two families that are never mixed: copy()/destroy() (new and delete)
// and dupval()/freeval() (calloc and free). A heap value owns the rest of its next chain, the
// elements of a vector, the operands of an operator node, the name and arguments of a function
// call and the text of a long string or a long variable name; these texts are malloc'd and
// released with free(). A value never owns the objects it refers to, nor the DOF chain of a V_DOF.
//
// A reference to a figure, segment, site, joint, constraint, psurf item (by its segment) or joint
// DOF is a checked handle: beside the address it keeps the object's serial number
// (tnObject::liveSerial), so that once the object is deleted the value reads as undefined with an
// error instead of reaching freed memory. Such references are made by the set overloads below.
#include <cstdint>

class tnFigure;
class tnSegment;
class tnSite;
class tnJoint;
class tnConstraint;
class tnMaterial;
class tnTexture;
class tnDOF;
class tnGlyph;
class gMatrix;
class gVector;

class tnValue {
public:
    // The codes are compared by number throughout the library; gaps are unused codes.
    enum vType : int {
        V_UNDEFINED = 0,
        V_UNSUPPLIED = 1,
        V_VARIABLE = 2,
        V_OPERATOR = 3,
        V_ATSIGN = 4,
        V_NUMBER = 5,
        V_MATRIX = 6,
        V_STRING = 7,
        V_DOF = 8,
        V_VECTOR = 9,
        V_FUNCALL = 10,
        V_FIGURE = 11,
        V_SEGMENT = 12,
        V_LIGHT = 13,
        V_SITE = 14,
        V_JOINT = 15,
        V_CONSTRAINT = 16,
        V_NODE = 17,
        V_EDGE = 18,
        V_FACE = 19,
        V_CURVE = 20,
        V_PATCH = 21,
        V_ATTRIBUTE = 22,
        V_TEXTURE = 23,
        V_CHANNEL = 24,
        V_DOFREF = 26,
        // A variable name of STRING_SIZE characters or more, its text held as a long string's.
        V_LONGVARIABLE = 30,
        V_LONGSTRING = 31,
        V_GLYPH = 32
    };

    // Room of the inline text, terminator included; longer texts become V_LONGSTRING (and longer
    // variable names V_LONGVARIABLE).
    static constexpr int STRING_SIZE = 256;

    // Payload views.
    struct Reference {
        void* object;  // scene object; a vector's first element; a long string's or name's text
        int index;     // item number of a psurf node, edge, face, curve or patch
        std::uint64_t serial;  // the scene object's serial number when the reference was made
    };
    struct Operator {
        char oper;  // '+', '-', '*', '/', '^' or 'a' (absolute value)
        tnValue* left;
        tnValue* right;  // null for a unary operator
    };
    struct Call {
        char* name;  // malloc'd copy of the function name
        tnValue* args;
    };
    struct DofRef {
        tnJoint* joint;
        short dof;  // -1: the joint's whole displacement
        std::uint64_t serial;  // the joint's serial number when the reference was made
    };

    vType kind;
    union {
        float number;
        float matrix[4][4];
        char text[STRING_SIZE];  // V_STRING and V_VARIABLE
        Reference ref;
        Operator op;
        Call call;
        DofRef dofref;
    };
    tnValue* next;

    tnValue();
    tnValue(float number);
    tnValue(const char* text);
    tnValue(tnFigure* figure);
    tnValue(tnSegment* segment);
    tnValue(tnSite* site);
    tnValue(tnJoint* joint);
    tnValue(tnConstraint* constraint);
    tnValue(tnMaterial* material);
    tnValue(tnTexture* texture);
    tnValue(tnDOF* dof);
    tnValue(tnGlyph* glyph);
    // Deep copy of source in the new family's manner (its owned members are new copies).
    explicit tnValue(const tnValue* source);
    // Member-wise: the copy shares whatever the original owns; only one of them may be released.
    tnValue(const tnValue&) = default;
    tnValue& operator=(const tnValue&) = default;
    // Releases nothing: values share owned members through plain copies.
    ~tnValue() = default;

    // Each set stores its payload and kind; the old payload is not released and next is kept.
    void set(float number);
    // A string when shorter than STRING_SIZE, else a long string with a malloc'd copy; a null
    // text makes the value undefined.
    void set(const char* text);
    void set(tnFigure* figure);
    void set(tnSegment* segment);
    void set(tnSite* site);
    void set(tnJoint* joint);
    void set(tnMaterial* material);
    void set(tnConstraint* constraint);
    void set(tnTexture* texture);
    void set(tnDOF* dof);
    // Copies the 16 floats; a null matrix makes the value undefined.
    void set(gMatrix* matrix);
    void set(tnGlyph* glyph);
    // A vector of three new numbers (new family) holding x, y and z; null makes it undefined.
    void set(gVector* vector);
    // A reference to DOF dof of the joint's displacement (V_DOFREF); -1 for the whole of it. A dof
    // below -1 makes the value undefined, with an error.
    void set(tnJoint* joint, short dof);
    // A reference to item index (0-based) of the segment's polygon surface; kind is one of V_NODE,
    // V_EDGE, V_FACE, V_CURVE and V_PATCH (any other makes the value undefined).
    void setItem(vType kind, tnSegment* segment, int index);

    // 1 and the payload when the kind matches, else 0 with nothing stored. A reference whose object
    // was deleted is reported and gives 0.
    int get(float& number);
    // The inline text or a long string's text; no copy.
    int get(char*& text);
    int get(tnFigure*& figure);
    int get(tnSegment*& segment);
    int get(tnSite*& site);
    int get(tnJoint*& joint);
    int get(tnMaterial*& material);
    int get(tnConstraint*& constraint);
    int get(tnTexture*& texture);
    int get(tnDOF*& dof);
    int get(tnGlyph*& glyph);
    // Copies the 16 floats into the designated matrix.
    int get(gMatrix*& matrix);
    // Exactly three numbers through the language's vector conversion; defined with that
    // conversion.
    int get(gVector*& vector);

    // A reference made for an object that has been deleted since (or that was never a live one).
    // A null reference is not stale.
    bool isStale() const;

    vType getType() const { return kind; }
    const char* getTypeName() const;
    // The value as language text in one static buffer; defined with the value writer.
    char* tamsprint();

    // Undefined, next null, payload zeroed.
    void nil();
    // A deep copy in the new family.
    tnValue* copy() const;
    // Releases a new-family value with everything it owns; null is ignored.
    static void destroy(tnValue* value);
};

// A deep copy in the calloc family; null for null.
tnValue* dupval(const tnValue* value);
// Releases a calloc-family value with everything it owns; null is ignored.
void freeval(tnValue* value);
// 1, with the error "reference to a deleted %s\n", for a stale value; 0 for any other value.
int reportstale(const tnValue* value);
// The kind's word for messages; "?" for kinds without one.
const char* valname(tnValue::vType kind);
inline const char* valname(int kind) { return valname(static_cast<tnValue::vType>(kind)); }
