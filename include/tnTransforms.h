#pragma once
// Lazy global transforms. Segments and sites cache their global transforms behind their valid
// flags; a joint change only marks what lies beyond it out of date, and a transform is computed
// when asked for, from the nearest valid ancestor, on the global transform stack.
//
// The two update steps expect the caller to have pushed the stack; they leave the requested
// transform on its top for the caller to read before popping. depth counts the recursion (pass 0).

class tnJointImp;
class tnSegmentImp;
class tnSiteImp;

// How deep the updates and the invalidation may recurse before they give up with an error; a
// well-formed tree is never this deep.
constexpr int TRANSFORM_MAX_DEPTH = 4096;

// Puts the site's global transform on top; 1, or 0 when the tree is deeper than allowed.
int updatesite(tnSiteImp* site, int depth);
// Puts the segment's global transform on top; 1, or 0 for the world segment, a segment without a
// root site, and a tree deeper than allowed.
int updatesegment(tnSegmentImp* segment, int depth);
// Marks everything beyond the joint out of date; 1.
int outofdatefromjoint(tnJointImp* joint);
