#pragma once
// The smooth skin's private state, reached by the skin tests: a skin put together by hand from
// segment bones and meshes, bound in the figure's present pose as the rig reader's would be.
#include <vector>

#include "tnBone.h"
#include "tnHumanImp.h"
#include "tnMeshGeometry.h"
#include "tnSmoothSkin.h"

struct tnSmoothSkinTest {
    // One segment bone per segment (null: a bone without a segment); the skin owns the meshes and
    // becomes the human's.
    static tnSmoothSkinImpl* build(tnHuman* human, const std::vector<tnSegment*>& segments,
                                   const std::vector<tnMeshGeometry*>& meshes)
    {
        auto* skin = new tnSmoothSkinImpl();
        skin->m_human = human;
        skin->m_nBones = static_cast<short>(segments.size());
        skin->m_nTwistBones = 0;
        skin->m_bones = new tnBone*[segments.size()];
        for (size_t b = 0; b < segments.size(); b++)
            skin->m_bones[b] = new tnSegmentBone(segments[b]);
        for (tnMeshGeometry* mesh : meshes)
            skin->addMesh(mesh);
        skin->bindRig();
        give(human, skin);
        return skin;
    }
    static void give(tnHuman* human, tnSmoothSkin* skin) { Slot::give(human, skin); }
    // Landmarks the test keeps and frees after the skin.
    static void setLandmarks(tnSmoothSkinImpl* skin, tnLandmarkImpl** landmarks, int count)
    {
        skin->m_landmarks = landmarks;
        skin->m_nLandmarks = count;
    }
    // Lends the skin cross and body sections (arrays and objects stay the caller's); a skin
    // without a rig reader would not free them. Lend empty vectors to take them back.
    static void lendSections(tnSmoothSkinImpl* skin, std::vector<tnCrossSection*>& twoLine,
                             std::vector<tnCrossSection*>& pointNormal,
                             std::vector<tnBodySection*>& body)
    {
        skin->m_twoLineSections = twoLine.empty() ? nullptr : twoLine.data();
        skin->m_nTwoLineSections = static_cast<int>(twoLine.size());
        skin->m_pointNormalSections = pointNormal.empty() ? nullptr : pointNormal.data();
        skin->m_nPointNormalSections = static_cast<int>(pointNormal.size());
        skin->m_bodySections = body.empty() ? nullptr : body.data();
        skin->m_nBodySections = static_cast<int>(body.size());
    }

    static int changed(tnSmoothSkinImpl* skin, int b) { return skin->m_boneChanged[b]; }
    // An update that finds nothing to do leaves the flags as they are.
    static void clearChanged(tnSmoothSkinImpl* skin)
    {
        for (int b = 0; b < skin->getNumBones(); b++)
            skin->m_boneChanged[b] = 0;
    }
    static const gMatrix& boneMatrix(tnSmoothSkinImpl* skin, int b) { return skin->m_boneMatrices[b]; }
    static int outOfDate(tnSmoothSkinImpl* skin) { return skin->m_outOfDate; }
    static int editsOpen(tnSmoothSkinImpl* skin) { return skin->m_editsOpen; }
    static void push(tnSmoothSkinImpl* skin) { skin->_pushState(); }
    static void pop(tnSmoothSkinImpl* skin) { skin->_popState(); }

private:
    struct Slot : tnHumanImp {
        static void give(tnHuman* human, tnSmoothSkin* skin) { human->*(&Slot::m_smoothSkin) = skin; }
    };
};
