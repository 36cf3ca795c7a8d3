#pragma once
// Cross sections: named planes through the skinned body, placed by the rig's landmarks once, in
// the rest pose. Normal lines are fixed directions, landmark lines the direction from one landmark
// to another; a two-line cross section spans a breadth and a depth direction, a point-and-normal
// one passes through a landmark with a fixed normal.
#include "gVector.h"

class tnLandmark;

class tnNormalLine {
public:
    tnNormalLine(char* name, gVector direction);
    ~tnNormalLine();
    tnNormalLine(const tnNormalLine&) = delete;
    tnNormalLine& operator=(const tnNormalLine&) = delete;

    char* getName() const { return m_name; }
    gVector getDirection() const { return m_direction; }

private:
    gVector m_direction;
    char* m_name;
};

class tnLandmarkLine {
public:
    // Either landmark may be null (a name the landmark file did not find).
    tnLandmarkLine(char* name, tnLandmark* head, tnLandmark* tail);
    ~tnLandmarkLine();
    tnLandmarkLine(const tnLandmarkLine&) = delete;
    tnLandmarkLine& operator=(const tnLandmarkLine&) = delete;

    char* getName() const { return m_name; }
    tnLandmark* getHead() const { return m_head; }
    tnLandmark* getTail() const { return m_tail; }

private:
    // The skin's landmarks, freed after its lines.
    tnLandmark* m_head;
    tnLandmark* m_tail;
    char* m_name;
};

// Deleted through the base by the rig's clean-up, so the destructor is virtual.
class tnCrossSection {
public:
    explicit tnCrossSection(char* name);
    virtual ~tnCrossSection();
    tnCrossSection(const tnCrossSection&) = delete;
    tnCrossSection& operator=(const tnCrossSection&) = delete;

    // The common last step: both normals made unit, the offset, built.
    virtual void build();
    char* getName() const { return m_name; }
    int isBuilt() const { return m_built; }

    // Read directly by body sections and the skin's lookups.
    gVector m_normal;
    gVector m_reverseNormal;
    gVector m_point;
    float m_offset = 0;
    char* m_name;
    int m_built = 0;
};

class tnXSection_2lines : public tnCrossSection {
public:
    tnXSection_2lines(char* name, int breadthIsNormal, tnLandmarkLine* breadthLine,
                      tnNormalLine* breadthNormal, int depthIsNormal, tnLandmarkLine* depthLine,
                      tnNormalLine* depthNormal, int depthMirrored, int breadthMirrored);
    void build() override;
    ~tnXSection_2lines() override;

private:
    int m_breadthIsNormal;
    // Lines belong to the skin, which frees its cross sections first.
    tnLandmarkLine* m_breadthLine;
    tnNormalLine* m_breadthNormal;
    int m_depthIsNormal;
    tnLandmarkLine* m_depthLine;
    tnNormalLine* m_depthNormal;
    int m_depthMirrored;
    int m_breadthMirrored;
};

class tnXSection_point_normal : public tnCrossSection {
public:
    tnXSection_point_normal(char* name, tnLandmark* landmark, tnNormalLine* normal);
    void build() override;
    ~tnXSection_point_normal() override;

private:
    // The skin's, freed after its cross sections.
    tnLandmark* m_landmark;
    tnNormalLine* m_normalLine;
};
