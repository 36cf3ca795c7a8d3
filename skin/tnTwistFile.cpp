// The twist and mesh-neighbour files of the rig: twist regions made into twist links, and each
// listed mesh given its neighbour meshes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "tnBone.h"
#include "tnFigure.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnMessages.h"
#include "tnParseMesh.h"
#include "tnRigText.h"
#include "tnTwistLink.h"

namespace {

// Twist file lines are short.
constexpr int TWIST_LINE_MAX = 255;

// The i-th blank-separated token of the line (from 0); empty when it has none.
std::string twistToken(const std::string& line, int i)
{
    // Only the start of the wanted token is tracked. Stepping past the last token makes the search
    // return npos, which ends the loop. For "axis 2" and i = 1, at moves from 0 past the blank at
    // 4 to 5, giving "2".
    const char* blanks = " \t\r\n\v\f";
    size_t at = line.find_first_not_of(blanks);
    for (; i > 0 && at != std::string::npos; i--)
        at = line.find_first_not_of(blanks, line.find_first_of(blanks, at));
    if (at == std::string::npos)
        return "";
    return line.substr(at, line.find_first_of(blanks, at) - at);
}

// One region's lines in order; reading stops for good at the end of the file.
class TwistLines {
public:
    TwistLines(FILE* file) : m_file(file) {}
    bool next(std::string& line)
    {
        // The flag is tested before the read, so after one failed read the file is not touched
        // again. The line is then emptied, so that word() yields an empty string and not a stale
        // value.
        m_ended = m_ended || !readRigLine(m_file, line, TWIST_LINE_MAX);
        if (m_ended)
            line.clear();
        return !m_ended;
    }
    // The value of a "word value" line.
    std::string word()
    {
        std::string line;
        next(line);
        return twistToken(line, 1);
    }
    int integer() { return rigInt(word().c_str()); }
    bool ended() const { return m_ended; }

private:
    // Borrowed: a TwistLines lives for one region, while the file stays open across regions and is
    // closed by _readTwistFile or failTwistFile.
    FILE* m_file;
    bool m_ended = false;
};

// The figure's site written segment.site.
tnSite* twistSite(tnFigure* figure, const std::string& text)
{
    // A figure named "hero" and the text "arm.in" give the lookup name "hero.arm.in". Without a
    // figure the result is null.
    const std::string name = std::string(figure && figure->getName() ? figure->getName() : "") + "." + text;
    return figure ? figure->findSite(name.c_str()) : nullptr;
}

}  // namespace

// A region of a twist file, as read.
struct tnParseMesh::TwistRegion {
    std::string meshes[3];  // twist, from, to
    std::string joint, fromSite, toSite, toSegment, fromSegment;
    // The -1 in computed stays when outgoing is 0, since the file then has no line for it.
    int angleIndex = 0, axis = 0, toGap = 0, fromGap = 0, outgoing = 0, computed = -1;
    std::string angleSites[4];
    int angleAxes[4] = {-1, -1, -1, -1};
    // Parallel arrays: entry k of both describes the same twist bone, so they must grow together.
    std::vector<float> offsets, scales;
};

// Reads the region count, then turns one region at a time into a link, so a bad region stops the
// load before later ones are read. Returns 1 on success or when there is nothing to read. It
// returns 0 if the file cannot be opened, ends early or names a joint or site that is not found;
// any links already made are then deleted.
int tnParseMesh::_readTwistFile(tnFigure* figure, tnTwistLink*** twistLinks, tnMeshGeometry** meshes)
{
    m_twistLinkCount = 0;
    // A rig without a twist file has no twist links.
    if (!m_twistFile)
        return 1;
    std::string path;
    FILE* file = openRigFile(m_twistFile->c_str(), "twist configuration", path, m_configPath.c_str());
    if (file == nullptr)
        return 0;
    std::string line;
    int count = 0;
    // Lines are passed over until one yields a count of at least 1. If none does, count stays 0
    // and an empty array is made below.
    while (count < 1 && readRigLine(file, line, TWIST_LINE_MAX)) {
        if (isSkippedLine(line))
            continue;
        // The width 255 in the scan format leaves room for the terminator; the two must change
        // together.
        char word[256] = "";
        int value = 0;
        if (std::sscanf(line.c_str(), "%255s %d", word, &value) < 2)
            continue;
        // An explicit zero leaves before the array is allocated, so *twistLinks is not written.
        if (std::strcmp(word, "nregions") == 0 && value == 0) {
            std::printf("0 twist bones: exiting\n");
            std::fflush(stdout);
            std::fclose(file);
            return 1;
        }
        count = rigCount(value);
    }
    *twistLinks = new tnTwistLink*[static_cast<size_t>(count)]();
    m_twistLinksAllocated = 1;
    int sum = 0;
    for (int i = 0; i < count; i++) {
        TwistRegion region;
        if (!readTwistRegion(file, region)) {
            error("ERROR: twist configuration file %s ends after %d of %d regions\n", path.c_str(), i, count);
            // Here i is the number of links finished, so slots 0 to i - 1 are deleted.
            return failTwistFile(file, twistLinks, i);
        }
        tnTwistLink* link = makeTwistLink(figure, region, meshes);
        if (link == nullptr)
            return failTwistFile(file, twistLinks, i);
        (*twistLinks)[i] = link;
        m_twistLinkCount = static_cast<short>(i + 1);
        // Counts the bones kept, not the number the region announces: a region that lists 4 and
        // has 1 out of range adds 3.
        sum += static_cast<int>(region.offsets.size());
    }
    std::fclose(file);
    // A mismatch is only reported. The number read replaces the configured one, and fitTwistBones
    // later sizes the bone array by it.
    if (sum != m_twistBoneCount) {
        std::printf("error expected twist bones: %d; actual: %d\n", static_cast<int>(m_twistBoneCount), sum);
        std::fflush(stdout);
    }
    m_twistBoneCount = rigCount(sum);
    return 1;
}

// Drops the links made and their array.
int tnParseMesh::failTwistFile(FILE* file, tnTwistLink*** twistLinks, int made)
{
    std::fclose(file);
    for (int i = 0; i < made; i++)
        delete (*twistLinks)[i];
    delete[] *twistLinks;
    *twistLinks = nullptr;
    m_twistLinkCount = 0;
    m_twistLinksAllocated = 0;
    return 0;
}

// False when the file ends before the region does.
bool tnParseMesh::readTwistRegion(FILE* file, TwistRegion& region)
{
    std::string line;
    TwistLines lines(file);
    // Skips to the line that opens a region, recognised by its first letter alone. An empty line
    // is harmless, as index 0 of an empty string reads as the null character.
    do
        lines.next(line);
    while (!lines.ended() && line[0] != 's');
    // The opening line itself carries the twist mesh's name. From here on the format is
    // positional: lines are taken strictly in turn and none is skipped, so a blank or extra line
    // would shift every later field.
    region.meshes[0] = twistToken(line, 1);
    region.meshes[1] = lines.word();
    region.meshes[2] = lines.word();
    region.joint = lines.word();
    region.angleIndex = lines.integer();
    region.fromSite = lines.word();
    region.toSite = lines.word();
    region.axis = lines.integer();
    region.toSegment = lines.word();
    region.fromSegment = lines.word();
    region.toGap = lines.integer();
    region.fromGap = lines.integer();
    region.outgoing = lines.integer();
    // The optional lines exist in the file only under these conditions. Reading them otherwise
    // would swallow the bone count and the bones.
    if (region.outgoing != 0) {
        region.computed = lines.integer();
        if (region.computed != 0)
            for (int k = 0; k < 4; k++) {
                region.angleSites[k] = lines.word();
                region.angleAxes[k] = lines.integer();
            }
    }
    const int n = rigCount(lines.integer());
    for (int b = 0; b < n && lines.next(line); b++) {
        float offset = 0, scale = 0;
        // A value missing from the line keeps its 0.
        std::sscanf(line.c_str(), "%f %f", &offset, &scale);
        // Both are fractions (of the link's length, of the twist): a bone the blend cannot carry is
        // left out, as a mesh file's influence is.
        if (!usableRigFraction(offset) || !usableRigFraction(scale)) {
            // The b reported is the bone's place in the file. After a bone is left out it no
            // longer equals the index in offsets.
            error("error: twist bone %d of joint %s out of range: offset %g, scale %g\n", b, region.joint.c_str(),
                  static_cast<double>(offset), static_cast<double>(scale));
            continue;
        }
        region.offsets.push_back(offset);
        region.scales.push_back(scale);
    }
    // One check covers all the reads above, because the end is remembered. It is set only by a
    // read that fails, so a region whose last bone is the file's last line is still complete.
    return !lines.ended();
}

// Null after reporting a missing joint or site.
tnTwistLink* tnParseMesh::makeTwistLink(tnFigure* figure, TwistRegion& region, tnMeshGeometry** meshes)
{
    tnJoint* joint = figure ? figure->findJoint(region.joint.c_str()) : nullptr;
    tnSite* fromSite = twistSite(figure, region.fromSite);
    tnSite* toSite = twistSite(figure, region.toSite);
    const char* kinds[3] = {"twist", "from", "to"};
    tnMeshGeometry* found[3];
    for (int k = 0; k < 3; k++) {
        found[k] = findMeshByName(region.meshes[k].c_str(), meshes, m_submeshTotal);
        // A missing mesh is reported but does not stop the link, which is then built with a null
        // for it.
        if (found[k] == nullptr)
            error("ERROR: parsing neighbor: invalid %s mesh %s\n", kinds[k], region.meshes[k].c_str());
    }
    // A null figure also ends here, because its joint is null; the code below can therefore use
    // figure unchecked.
    if (joint == nullptr || fromSite == nullptr || toSite == nullptr) {
        const std::string toName =
            std::string(figure && figure->getName() ? figure->getName() : "") + "." + region.toSite;
        error("unable to find joint %s and/or fromsite and /or tosite %s, abandoning twist link usage\n",
              region.joint.c_str(), toName.c_str());
        return nullptr;
    }
    tnSegment* toSegment = nullptr;
    tnSegment* fromSegment = nullptr;
    // The word NULL in the file means no segment is wanted, so it causes no message and the gap
    // value stays. A name that is not found resets the gap to 0.
    if (region.toSegment != "NULL" && (toSegment = figure->findSegment(region.toSegment.c_str())) == nullptr) {
        error("unable to find toSegment %s, using default gap weigthing \n", region.toSegment.c_str());
        region.toGap = 0;
    }
    if (region.fromSegment != "NULL" &&
        (fromSegment = figure->findSegment(region.fromSegment.c_str())) == nullptr) {
        error("unable to find fromSegment %s,using default gap weighting\n", region.fromSegment.c_str());
        region.fromGap = 0;
    }
    tnSite* angleSites[4] = {nullptr, nullptr, nullptr, nullptr};
    if (region.outgoing != 0 && region.computed != 0) {
        bool all = true;
        // The lookup stands before "&& all" so that it runs for all four sites even after one has
        // failed.
        for (int k = 0; k < 4; k++)
            all = (angleSites[k] = twistSite(figure, region.angleSites[k])) != nullptr && all;
        if (!all) {
            error("TwistLink parser: unable to find plane/proj sites %s and/or %s and/or %s and/or %s, using "
                  "joint angle \n", region.angleSites[0].c_str(), region.angleSites[1].c_str(),
                  region.angleSites[2].c_str(), region.angleSites[3].c_str());
            // Sites that were found are still passed on; the 0 is what tells the link that they
            // are not a full set.
            region.computed = 0;
        }
    }
    // The constructor takes the from gap and segment before the to pair, the reverse of the file's
    // order. The offset and scale arrays belong to region, which the caller discards at the end of
    // its loop turn.
    return new tnTwistLink(joint, region.angleIndex, fromSite, toSite, region.axis, found[0], found[1], found[2],
                           region.fromGap, fromSegment, region.toGap, toSegment, region.outgoing,
                           region.computed, angleSites[0], region.angleAxes[0], angleSites[1],
                           region.angleAxes[1], angleSites[2], region.angleAxes[2], angleSites[3],
                           region.angleAxes[3], static_cast<int>(region.offsets.size()),
                           region.offsets.data(), region.scales.data());
}

// The configured twist bones' slots made to fit the twist bones read.
void tnParseMesh::fitTwistBones(tnBone*** bones, int configuredTwistBones, tnMeshGeometry** meshes)
{
    if (bones == nullptr || *bones == nullptr || configuredTwistBones == m_twistBoneCount)
        return;
    // Segment bones fill the front of the array and twist bones the tail. With 60 bones, 10 of
    // them configured as twist, and 12 read, 50 slots are kept and the total becomes 62.
    const int segmentBones = m_boneCount - configuredTwistBones;
    // The counts are stored as short, hence the cap. With 32760 segment bones and 12 twist bones,
    // the total is 32767 and 7 twist bones remain.
    const int total = std::min(32767, segmentBones + m_twistBoneCount);
    m_twistBoneCount = static_cast<short>(total - segmentBones);
    // Only the segment pointers are carried over; the twist slots start as null.
    auto** fitted = new tnBone*[static_cast<size_t>(total)]();
    for (int i = 0; i < segmentBones; i++)
        fitted[i] = (*bones)[i];
    delete[] *bones;
    *bones = fitted;
    // Must run before m_boneCount is overwritten, since it compares with the old total. Only a
    // shrinking array can leave influences pointing past its end.
    if (total < m_boneCount)
        dropInfluencesFrom(meshes, total);
    m_boneCount = static_cast<short>(total);
}

// The meshes were read against the configured twist bones: a slot naming one the twist file did
// not make would name a bone past the array's end.
void tnParseMesh::dropInfluencesFrom(tnMeshGeometry** meshes, int boneCount)
{
    int dropped = 0;
    for (int k = 0; meshes && k < m_submeshTotal; k++) {
        if (meshes[k] == nullptr)
            continue;
        tnMeshInternals* rig = meshes[k]->getMeshInternals();
        for (int v = 0; v < meshes[k]->getNumNodes(); v++) {
            int slots[4];
            if (!rig->getVertexBones(v, slots))
                continue;
            // Going from 60 bones to 57 clears slots naming 57, 58 or 59. A slot already at -1 is
            // below the limit and is not counted.
            for (int slot = 0; slot < 4; slot++)
                if (slots[slot] >= boneCount) {
                    rig->setInfluence(v, slot, -1, 0);
                    dropped++;
                }
        }
    }
    if (dropped > 0)
        error("tamsel: error: %d influences named twist bones that were not made: dropped\n", dropped);
}

// Appends to neighbors without emptying it, so the caller must pass an empty list for each line. A
// null mainMesh on return means that the line is to be ignored.
void tnParseMesh::parseNeighborLine(const std::string& line, tnMeshGeometry*& mainMesh,
                                    std::list<tnMeshGeometry*>& neighbors, tnMeshGeometry** meshes,
                                    int count)
{
    const char* separators = ", \t\r\n";
    const size_t end = line.find_first_of(separators);
    const std::string name = line.substr(0, end);
    mainMesh = findMeshByName(name.c_str(), meshes, count);
    if (mainMesh == nullptr) {
        // The rest of the line belongs to a mesh that is not there.
        error("could not find main mesh %s\n", name.c_str());
        return;
    }
    // Only blanks are skipped here, so at may rest on a comma. In "arm, hand", the comma at 3 and
    // the blank at 4 each give an empty piece, which is ignored, and then "hand" is read from 5.
    size_t at = end == std::string::npos ? end : line.find_first_not_of(" \t", end);
    while (at != std::string::npos) {
        const size_t stop = line.find_first_of(separators, at);
        const std::string piece = line.substr(at, stop - at);
        if (!piece.empty()) {
            if (tnMeshGeometry* neighbor = findMeshByName(piece.c_str(), meshes, count))
                neighbors.push_back(neighbor);
            else
                error("ERROR: could not find neighbor %s", piece.c_str());
        }
        at = stop == std::string::npos ? stop : stop + 1;
    }
}

// Returns 0 only when the file cannot be opened; unknown mesh names are reported and reading goes
// on.
int tnParseMesh::_readMeshNeighbors(tnMeshGeometry** meshes)
{
    // A rig without a neighbour file has no seams to match.
    if (!m_meshNeighborFile)
        return 1;
    std::string path;
    FILE* file =
        openRigFile(m_meshNeighborFile->c_str(), "mesh neighbor configuration", path, m_configPath.c_str());
    if (file == nullptr)
        return 0;
    std::string line;
    std::list<tnMeshGeometry*> neighbors;
    while (readRigLine(file, line)) {
        if (isSkippedLine(line))
            continue;
        tnMeshGeometry* mainMesh = nullptr;
        parseNeighborLine(line, mainMesh, neighbors, meshes, m_submeshTotal);
        if (mainMesh)
            mainMesh->getMeshInternals()->setNeighbors(neighbors);
        // Without this, the neighbours of one line would be added to the next line's mesh.
        neighbors.clear();
    }
    std::fclose(file);
    return 1;
}

// The count must not exceed the array's length. Null slots are fine to delete, and as the caller's
// pointer is cleared at the end, a second call returns at once.
void tnParseMesh::freeTwistLinks(tnTwistLink*** twistLinks, int nTwistLinks)
{
    if (twistLinks == nullptr || *twistLinks == nullptr)
        return;
    // Each link deletes its twist bones.
    for (int i = 0; i < nTwistLinks; i++)
        delete (*twistLinks)[i];
    delete[] *twistLinks;
    *twistLinks = nullptr;
}
