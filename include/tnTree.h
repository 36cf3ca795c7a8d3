#pragma once
// The environment tree: rooting every figure from the world (MkTamselTree), depth-first walks with
// visitors, joint paths between segments, and a debug listing.
class gList;
class tnFigure;
class tnFigureImp;
class tnJointImp;
class tnSegment;
class tnSegmentImp;
class tnSite;
class tnSiteImp;

// Visitors return 0 to stop a walk; a joint visitor's -1 skips the rest of its site's joints.
typedef int (*tnSegmentVisitor)(tnSegmentImp* segment, void** data);
typedef int (*tnSiteVisitor)(tnSite* site, void** data);
typedef int (*tnJointVisitor)(tnJointImp* joint, void** data);

// The most joints a path search follows.
constexpr int MAX_JOINT_PATH = 1000;

// How many segments deep a figure's tree may be: the tree builder, the walks over the tree and the
// invalidations downwards stop there with an error.
constexpr int TREE_MAX_DEPTH = 4096;

// The figure's part of the environment tree, and with it the scene's tree, must be rebuilt before
// the next read. The figure's flag is kept whether or not the set-root optimisation is on, so that
// turning it on never skips a changed figure. A null figure (a part of the world) marks the scene.
void TreeChanged(tnFigure* figure);
// The scene's tree is out of date in that figure only (null: anywhere), without the figure's own
// marks: the next whole rebuild may then redo that figure alone.
void SceneTreeChangedIn(tnFigure* figure);
// Held while a figure goes: the scene's tree is out of date, but a figure whose tree kept to
// itself leaves nothing else to redo, and the changes to its own parts as they go need none.
class SceneTreeFigureGoing {
public:
    explicit SceneTreeFigureGoing(tnFigure* figure);
    ~SceneTreeFigureGoing();
    SceneTreeFigureGoing(const SceneTreeFigureGoing&) = delete;
    SceneTreeFigureGoing& operator=(const SceneTreeFigureGoing&) = delete;

private:
    const void* m_figure;
};
// Told by tnScene::setCleanTree(0): the next rebuild redoes the whole scene.
void SceneTreeChangedAnywhere();
// A site of the figure was shown or hidden: a rebuild would mark the figure's traversal anew.
void SceneTreeMarksStale(tnFigure* figure);
// Whether the scene's tree is built, and built as a rebuild of the figure would leave it: nothing
// waits, the last rebuilds reported nothing, and no mark or constraint chain a rebuild would
// redo is stale.
bool SceneTreeAsRebuilt(tnFigure* figure);
// After parts of the figure went from a tree SceneTreeAsRebuilt approved and the caller mended
// what they changed: when nothing but the figure changed, the tree is clean again as a rebuild
// leaves it (the constraint sets dropped); false, leaving the rebuild to come, otherwise.
bool SceneTreeMended(tnFigure* figure);
// An invalidation of the figure's transforms (null: of the world's) was left to the next rebuild;
// that rebuild resets the figure however little else it redoes.
void TreeRebuildResets(tnFigure* figure);

// Rebuilds the tree of the whole scene (under the set-root optimisation, of every figure whose tree
// is not clean) and marks it clean.
void MkTamselTree();
// Re-roots one figure; with constraints non-zero also recomputes every constraint's joint chain.
void MkTamselTree(tnFigure* figure, int constraints);
int SetFigureRoot(tnFigure* figure, tnSite* site);
int SetFigureRootJoint(tnFigureImp* figure, tnSite* site);

// The segment beyond the joint and every segment below it, into out; their number, or 0 when that
// segment is not rooted.
int AffectedSegments(tnJointImp* joint, tnSegmentImp** out);
// A chain of joints from one segment to the other, first joint first; its length, 0 for none.
int JointPath(tnSegment* from, tnSegment* to, tnJointImp** out);
// The same search as a new list of the joints in path order; null for none.
gList* JointPathList(tnSegmentImp* from, tnSegmentImp* to);
// The first joint of the path; null for none.
tnJointImp* Reachable(tnSegmentImp* from, tnSegmentImp* to);
// 1 when every segment of every figure is rooted; reports each one that is not.
int VerifyTamTree();

// The walks' all argument: 0 follows the display marks only; 1 also visits every site and segment
// it reaches, but not the joints that lead only to hidden parts; WALK_EVERY_JOINT follows those
// too, so that splitting and merging move everything beyond a cut.
constexpr long WALK_EVERY_JOINT = 2;

// Walks the whole scene: every figure not being read, then the world. The last status.
int TraverseEnvironment(tnSegmentVisitor segmentVisitor, tnSiteVisitor siteVisitor,
                        tnJointVisitor jointVisitor, void** data, long all);
// Walks the part of the tree entered at the site: the site, what hangs from it, its segment and
// recursively the segment's other sites. Both walks rebuild a stale tree first, so that they follow
// a tree and never a loop.
int traverseenvfromroot(tnSiteImp* site, tnSegmentVisitor segmentVisitor, tnSiteVisitor siteVisitor,
                        tnJointVisitor jointVisitor, void** data, long all);
// Visits the site and walks through each joint hanging from it.
int traverseenvfromsite(tnSiteImp* site, tnSegmentVisitor segmentVisitor, tnSiteVisitor siteVisitor,
                        tnJointVisitor jointVisitor, void** data, long all);
// The tree through info; 1.
int printtree();
