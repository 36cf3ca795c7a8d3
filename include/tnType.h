#pragma once
// tnType: the library's own run-time class descriptor. Each class that must be told apart at run time
// keeps one in a static s_classType, made on first use by its getClassType(); every type is also
// registered by name and under its ancestor. Types are never destroyed.
//
// The class-type pattern:
//     private:  static tnType* s_classType;  static void initClass();   // new tnType(Base::getClassType(), "Name")
//     public:   static tnType* getClassType();                           // initClass() when still null

class tnType {
public:
    // Stores the name pointer itself (pass a string literal); a later type of the same name takes
    // over the name's registry entry.
    tnType(tnType* ancestor, const char* name);

    tnType(const tnType&) = delete;
    tnType& operator=(const tnType&) = delete;

    // The type registered under the name, or null.
    static tnType* getType(const char* name);
    static int getNumTypes();

    // 1 when other is a proper ancestor of this type; 0 for null, for this type itself, or otherwise.
    int isDerivedFrom(const tnType* other) const;
    int getNumDescendents() const;
    // The direct descendant at the 1-based position, newest first; null for 0 or beyond the count.
    tnType* getDescendent(unsigned int index) const;

    const char* getName() const { return m_name; }
    tnType* getAncestor() const { return m_ancestor; }
    int getNumAncestors() const { return m_numAncestors; }

private:
    int addDescendent(tnType* descendent);

    int m_numAncestors;
    tnType* m_ancestor;
    const char* m_name;

    static int s_numTypes;
};
