#pragma once
// Path motions: tnPathMotion runs the moving site of a path segment's path along the path over the
// motion's span, forward or in reverse; tnFigurePathMotion also carries a figure (a human through
// its own location call, so its holds follow) to that site at every frame.
#include <string>
#include <vector>

#include "tnChannel.h"
#include "tnHandle.h"
#include "tnMotion.h"
#include "tnSite.h"

class tnChannel;
class tnPath;
class tnSite;
class tnTypeTable;

class tnPathMotion : public tnMotion {
public:
    enum Direction : int { FORWARD = 1, REVERSE = 2 };

    // A segment of the path kind gives the motion its figure and path; any other leaves both null.
    tnPathMotion(const char* name, tnSegment* segment);
    ~tnPathMotion() override;

    // Stores the direction (a value of "path_directions"); the result of init. Another value is
    // refused with an error: 0, the direction kept.
    int setParams(int direction);
    static tnTypeTable* getDirectionTypes();

    tnSegment* getSegment() const;
    // The segment's own path, or null; looked up each time, so a replaced path is never stale.
    tnPath* getPath() const;
    // Null once the channel went (its site was deleted).
    tnChannel* getChannel() const { return m_channel.get(); }
    int getDirection() const { return m_direction; }

    int init() override;
    void updatetime() override;
    int preaction() override;
    int apply(long frame) override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;

protected:
    // Its ending touches the path and its points by handle: a reverse run that loses the figure
    // it carries still gives the path back.
    bool endsWithoutObserved() const override { return true; }
    // Reads the segment and the direction, advancing the list.
    void scanPath(tnValue** list);
    // The path's moving site when there is a path with one; else null after one report per motion.
    tnSite* movingSite();

private:
    // What a reverse run changes of each point, to give it back at the end.
    struct SavedPoint {
        tnHandle<tnSite> site;  // a point deleted meanwhile leaves the order alone
        float t;
        int direction;
        std::string name;
    };
    // The motion's figure becomes the path segment's; a segment without a path sets it to null
    // unless keepFigure.
    void bindSegment(tnSegment* segment, bool keepFigure);
    void reportNoPath(const char* format, const char* name);
    void savePoints(tnPath* path);
    void restorePoints(tnPath* path);

    // Observed: the motion goes with it; its ending, run as it goes, finds it null.
    tnHandle<tnSegment> m_segment;
    int m_direction = 0;
    tnHandle<tnChannel> m_channel;   // reads null once the moving site took it away
    bool m_reported = false;
    bool m_reversed = false;
    std::vector<SavedPoint> m_saved;
};

class tnFigurePathMotion : public tnPathMotion {
public:
    // The figure is observed: the motion goes with it.
    tnFigurePathMotion(const char* name, tnSegment* segment, tnFigure* figure);
    ~tnFigurePathMotion() override;

    tnFigure* getPathFigure() const { return m_pathFigure; }

    int apply(long frame) override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;

private:
    tnFigure* m_pathFigure = nullptr;  // observed: the motion goes with it
};
