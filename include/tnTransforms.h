#pragma once
// Lazy global transforms. Segments and sites cache their global transforms behind their valid
// flags; a joint change only marks what lies beyond it out of date, and a transform is computed
// when asked for, from the nearest valid ancestor, on the global transform stack.
//
// The two update steps expect the caller to have pushed the stack; they leave the requested
// transform on its top for the caller to read before popping. They work without recursion, so no
// depth of tree or of figures hung from figures is too deep for them; the depth argument is kept
// for callers and unused (pass 0).

class tnJointImp;
class tnSegmentImp;
class tnSiteImp;

// Puts the site's global transform on top; 1, or 0 (with an error) when stale pointers lead the
// climb round a loop.
int updatesite(tnSiteImp* site, int depth);
// Puts the segment's global transform on top; 1, or 0 for the world segment, a segment without a
// root site, and a climb round a loop.
int updatesegment(tnSegmentImp* segment, int depth);
// Marks everything beyond the joint out of date, the figures hung from there included; 1.
int outofdatefromjoint(tnJointImp* joint);
// After a joint's displacement changed: outofdatefromjoint, unless the next tree rebuild resets
// the joint's figure anyway (the scene's tree and the figure's are both stale). 1.
int jointmoved(tnJointImp* joint);
