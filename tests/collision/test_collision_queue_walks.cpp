// The collision queue's indexes and box sweep against the walks they replace, over random steps
// with a fixed seed: a model queue keeps the pair and segment lists by walking them (finding a pair,
// a segment's partners, the segment list's rebuild, the pairs a removal or a deletion takes), and
// each update is compared with the walk over every pair in list order, run in a child process on
// the same state: every pair's flag, distance, timestamp and simplex, the count, the highlights and
// what the callbacks were told.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gList.h"
#include "support/CollisionScene.h"
#include "support/SceneDigest.h"
#include "support/StartUp.h"
#include "tnCollision.h"
#include "tnCollisionPair.h"
#include "tnCollisionQueue.h"
#include "tnFigureFunctions.h"
#include "tnGlobal.h"
#include "tnPsurf.h"
#include "tnScene.h"

// Named: the test sources of a directory are built as one unit.
namespace queuewalks {

// The boxes made so far, numbered for good; a deleted one's slot holds null.
std::vector<PlacedBox> made;

std::string told;

std::string number(tnSegment* s)
{
    for (size_t i = 0; i < made.size(); ++i)
        if (made[i].segment == s && s != nullptr)
            return std::to_string(i);
    return "?";
}

int walkCB(tnSegment* s, int colliding)
{
    told += "cb " + number(s) + " " + std::to_string(colliding) + "\n";
    return 1;
}

int walkFaceCB(tnSegment* s, std::list<int>* faces, int colliding)
{
    told += "faces " + number(s) + " " + std::to_string(colliding) + ":";
    for (int f : *faces)
        told += " " + std::to_string(f);
    told += "\n";
    return 1;
}

std::string bits(float value)
{
    unsigned u;
    std::memcpy(&u, &value, sizeof u);
    char text[16];
    std::snprintf(text, sizeof text, "%08x", u);
    return text;
}

// Everything an update leaves that a host can see, the timestamps counted from before it.
std::string updateDigest(int count, int before)
{
    std::string out = "count " + std::to_string(count) + "\n" + told;
    for (tnCollisionPair* p : gList::snapshot<tnCollisionPair>(Q.getPairs())) {
        auto* pair = static_cast<tnCollisionPairImp*>(p);
        out += number(pair->getSegmentA()) + "-" + number(pair->getSegmentB()) + " " +
               std::to_string(pair->collision()) + " " + bits(pair->distance()) + " " +
               std::to_string(pair->getLastUpdate() - before) + " s" +
               std::to_string(pair->getSimplexSize());
        for (int k = 0; k < 3; k++)
            out += " " + bits(pair->getWitnessA()[k]) + " " + bits(pair->getWitnessB()[k]);
        for (int k = 0; k < std::min(std::max(pair->getSimplexSize(), 0), 4); k++)
            out += " " + std::to_string(pair->getSimplexA()[k]) + ":" + std::to_string(pair->getSimplexB()[k]);
        out += "\n";
    }
    for (const PlacedBox& box : made)
        if (box.segment)
            out += std::to_string(box.segment->highlight);
    return out + "\n";
}

// The update as a walk over every pair in list order (the queue's rebuild first when it is due).
int walkedUpdate(bool rebuildDue)
{
    if (rebuildDue)
        Q.rebuild();
    std::unordered_map<tnSegment*, std::list<int>> faces;
    int count = 0;
    for (tnCollisionPair* pair : gList::snapshot<tnCollisionPair>(Q.getPairs())) {
        if (pair->update(Q.getType()) == 0)
            continue;
        count++;
        if (Q.getDisplay() == 4) {
            pair->highlight();
        } else if (Q.getDisplay() == 32) {
            tnSegment* a = pair->getSegmentA();
            tnSegment* b = pair->getSegmentB();
            auto* sa = static_cast<tnPsurf*>(a->getGeometry());
            auto* sb = static_cast<tnPsurf*>(b->getGeometry());
            pair->highlight();
            float sphere[4];
            GetPsurfGlobals(a, sphere);
            GetPsurfGlobals(b, sphere);
            std::list<int>& ofA = faces[a];
            for (int i = 0; i < sa->nfaces; i++)
                if (fast_face_psurf_int(sa, i, sb) == 1)
                    ofA.push_front(i);
            std::list<int>& ofB = faces[b];
            for (int i = 0; i < sb->nfaces; i++)
                if (fast_face_psurf_int(sb, i, sa) == 1)
                    ofB.push_front(i);
        }
    }
    for (tnSegment* s : gList::snapshot<tnSegment>(Q.getSegments())) {
        if (Q.getDisplay() == 4) {
            walkCB(s, s->highlight ? 1 : 0);
        } else if (Q.getDisplay() == 32) {
            if (s->highlight) {
                auto found = faces.find(s);
                if (found != faces.end())
                    walkFaceCB(s, &found->second, 1);
                if (found != faces.end())
                    faces.erase(found);
                continue;
            }
            std::list<int> all;
            for (int i = 0; i < static_cast<tnPsurf*>(s->getGeometry())->nfaces; i++)
                all.push_front(i);
            walkFaceCB(s, &all, 0);
        }
    }
    return count;
}

// The queue as walks over plain lists of box numbers.
struct Model {
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> segments;
    bool rebuildDue = false;

    int find(int a, int b) const
    {
        for (size_t i = 0; i < pairs.size(); ++i)
            if ((pairs[i].first == a && pairs[i].second == b) || (pairs[i].first == b && pairs[i].second == a))
                return static_cast<int>(i);
        return -1;
    }
    bool named(int s) const
    {
        for (auto& p : pairs)
            if (p.first == s || p.second == s)
                return true;
        return false;
    }
    bool listed(int s) const { return std::find(segments.begin(), segments.end(), s) != segments.end(); }
    void drop(int s) { segments.erase(std::remove(segments.begin(), segments.end(), s), segments.end()); }

    int add(int a, int b)
    {
        if (a == b || find(a, b) >= 0)
            return 0;
        pairs.emplace_back(a, b);
        return 1;
    }
    // A pair leaves: what the queue does as a pair dies, dying being a segment that goes.
    void leave(int at, int dying)
    {
        auto pair = pairs[at];
        pairs.erase(pairs.begin() + at);
        rebuildDue = true;
        if (dying >= 0)
            drop(dying);
        for (int s : {pair.first, pair.second})
            if (s != dying && listed(s) && !named(s))
                drop(s);
    }
    int remove(int a, int b)
    {
        int at = find(a, b);
        if (at < 0)
            return 0;
        leave(at, -1);
        return 1;
    }
    void removeSegment(int s)
    {
        for (int t : std::vector<int>(segments))
            remove(s, t);
    }
    void removeAll()
    {
        std::vector<int> all = segments;
        for (size_t i = 0; i < all.size(); i++)
            for (size_t j = i + 1; j < all.size(); j++)
                remove(all[i], all[j]);
    }
    void rebuild()
    {
        segments.clear();
        for (auto& p : pairs)
            for (int s : {p.first, p.second})
                if (!listed(s))
                    segments.push_back(s);
    }
    void died(int s)
    {
        for (int at = 0; at < static_cast<int>(pairs.size());)
            if (pairs[at].first == s || pairs[at].second == s)
                leave(at, s);
            else
                ++at;
        drop(s);
    }
    std::list<int> partners(int s) const
    {
        std::list<int> out;
        for (auto& p : pairs)
            if (p.first == s)
                out.push_front(p.second);
            else if (p.second == s)
                out.push_front(p.first);
        return out;
    }
};

std::vector<int> numbers(gList* list)
{
    std::vector<int> out;
    for (tnSegment* s : gList::snapshot<tnSegment>(list))
        out.push_back(std::stoi(number(s)));
    return out;
}

std::vector<std::pair<int, int>> pairNumbers()
{
    std::vector<std::pair<int, int>> out;
    for (tnCollisionPair* p : gList::snapshot<tnCollisionPair>(Q.getPairs()))
        out.emplace_back(std::stoi(number(p->getSegmentA())), std::stoi(number(p->getSegmentB())));
    return out;
}

class CollisionQueueWalks : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }

    // Unit cubes on a half-unit grid in a small room: many touch exactly, many overlap, many are
    // a little apart.
    void newBox()
    {
        made.push_back(placedBox(("b" + std::to_string(made.size())).c_str(), 0, 0, 0));
        place(static_cast<int>(made.size()) - 1);
    }
    void place(int i)
    {
        auto at = [this] { return 0.5f * static_cast<float>(std::uniform_int_distribution<int>(0, 8)(random)); };
        float x = at(), y = at(), z = at();
        made[i].moveTo(x, y, z);
    }
    int anyBox()
    {
        std::vector<int> alive;
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i].segment)
                alive.push_back(static_cast<int>(i));
        return alive[std::uniform_int_distribution<size_t>(0, alive.size() - 1)(random)];
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    std::mt19937 random{113};
    Model model;
};

}  // namespace queuewalks

using namespace queuewalks;

TEST_F(CollisionQueueWalks, RandomStepsMatchTheWalks)
{
    for (int i = 0; i < 9; ++i)
        newBox();
    Q.setCB(walkCB);
    Q.setFaceCB(walkFaceCB);
    const float thresholds[] = {0.0f, 0.5f, 0.75f, -1.0f};
    const int types[] = {1, 3, 3, 5, 2, 0};
    const int displays[] = {2, 4, 32};
    int updates = 0;
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int a = anyBox(), b = anyBox();
        switch (pick(12)) {
        case 0:
        case 1:
            ASSERT_EQ(Q.add(made[a].segment, made[b].segment), model.add(a, b));
            break;
        case 2:
            ASSERT_EQ(Q.remove(made[a].segment, made[b].segment), model.remove(a, b));
            break;
        case 3:
            if (pick(2)) {
                Q.add(made[a].segment);
                for (tnSegment* t : gList::snapshot<tnSegment>(env->getSegments()))
                    if (number(t) != "?")
                        model.add(a, std::stoi(number(t)));
            } else {
                Q.remove(made[a].segment);
                model.removeSegment(a);
            }
            break;
        case 4:
            if (pick(4) == 0) {
                Q.remove();
                model.removeAll();
            } else {
                Q.add();
                std::vector<int> all;
                for (tnSegment* t : gList::snapshot<tnSegment>(env->getSegments()))
                    if (number(t) != "?")
                        all.push_back(std::stoi(number(t)));
                for (size_t i = 0; i < all.size(); i++)
                    for (size_t j = i + 1; j < all.size(); j++)
                        model.add(all[i], all[j]);
            }
            break;
        case 5:
            Q.rebuild();
            model.rebuild();
            break;
        case 6:
            // A figure deleted with its pairs queued, and a new box that may take its place.
            if (pick(3) == 0) {
                DeleteFigure(made[a].figure);
                made[a].segment = nullptr;
                model.died(a);
                newBox();
            } else {
                Q.remove(made[a].figure);
                for (int t : std::vector<int>(model.segments))
                    model.remove(t, a);
            }
            break;
        case 7:
            place(a);
            break;
        case 8: {
            // What a host reads between updates, owed or not.
            if (tnCollisionPair* pair = Q.findpair(made[a].segment, made[b].segment))
                pair->distance();
            std::list<tnSegment*> partners;
            ASSERT_EQ(Q.findSegments(made[a].segment, partners), model.partners(a).empty() ? 0 : 1);
            std::list<int> got;
            for (tnSegment* s : partners)
                got.push_back(std::stoi(number(s)));
            ASSERT_EQ(got, model.partners(a));
            break;
        }
        default: {
            Q.setType(types[pick(6)]);
            Q.setThreshold(thresholds[pick(4)]);
            Q.setDisplay(displays[pick(3)]);
            if (pick(2)) {
                place(a);
                place(b);
            }
            const int before = tnGlobal::getTimestamp();
            const bool due = model.rebuildDue;
            // Some updates go unread, so that the next one starts from results still owed; an
            // unread one has nothing to compare.
            const bool read = pick(4) != 0;
            const std::string walked = read ? scenedigest::inChild([before, due] {
                told.clear();
                return updateDigest(walkedUpdate(due), before);
            })
                                            : std::string();
            told.clear();
            const int count = Q.update();
            if (due)
                model.rebuild();
            model.rebuildDue = false;
            if (read) {
                ASSERT_EQ(updateDigest(count, before), walked);
            }
            updates++;
            break;
        }
        }
        ASSERT_EQ(pairNumbers(), model.pairs);
        ASSERT_EQ(numbers(Q.getSegments()), model.segments);
        ASSERT_EQ(Q.findpair(made[a].segment, made[b].segment) != nullptr, model.find(a, b) >= 0);
    }
    EXPECT_GT(updates, 40);
}
