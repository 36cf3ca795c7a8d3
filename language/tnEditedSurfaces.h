#pragma once
// The surfaces of edited segments, saved to files of their own for a text that names them. Until
// the text is written and they are kept, the saving can be undone: the files go and the segments
// and figures are as they were, so that a text that could not be written leaves nothing new.
#include <string>
#include <vector>

class tnFigureImp;
class tnSegmentImp;

class tnEditedSurfaces {
public:
    tnEditedSurfaces() = default;
    ~tnEditedSurfaces();  // undoes what was not kept
    tnEditedSurfaces(const tnEditedSurfaces&) = delete;
    tnEditedSurfaces& operator=(const tnEditedSurfaces&) = delete;

    // Saves each edited surface of the figures where the names of a text written at textPath find
    // it; the segment names that file from then on. False, having said why, when one cannot be.
    bool save(const std::vector<tnFigureImp*>& figures, const std::string& textPath);
    // The text was written: the files and names stay.
    void keep();

private:
    struct Segment {
        tnSegmentImp* segment;
        std::string file;  // the file saved
        std::string name;  // the segment's file name before
        bool surfaceNamed;
        std::string surfaceName;
        float scale[3], readScale[3];
        int scaleSaved, modified;
    };
    // The segment as it is before its surface is saved to file; its figure's mark, once.
    Segment remember(tnFigureImp* figure, tnSegmentImp* segment, const std::string& file);
    void undo();

    std::vector<Segment> m_segments;
    std::vector<std::pair<tnFigureImp*, int>> m_figures;  // each figure's modified mark before
};
