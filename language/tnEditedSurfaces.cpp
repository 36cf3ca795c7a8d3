#include "language/tnEditedSurfaces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tnFigureImp.h"
#include "tnFileNames.h"
#include "tnListSnapshot.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "NonUniformScale.h"
#include "tnPsurf.h"
#include "tnSegmentImp.h"

namespace {
namespace editedsurfaces {

// Where the surfaces of a text written at path go: beside the file it really is (a link's target,
// also one the write is still to make), or the current folder for a pipe, terminal or device,
// whose text names its files in full.
std::string folderFor(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        std::error_code failed;
        const std::string here = std::filesystem::current_path(failed).string();
        return failed ? "." : here;
    }
    return RealFolderOf(path);
}

bool fileNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// A name for a new file in the directory, from the stem: a file already there may be another
// segment's or another scene's, so none is overwritten. A name that cannot be looked up is
// returned as it is; saving to it then fails and says so.
std::string freeFileName(const std::string& directory, const std::string& stem)
{
    std::string plain;
    for (char c : stem.substr(0, 200))
        plain += fileNameCharacter(c) ? c : '_';
    for (int n = 0;; ++n) {
        std::string path = directory + "/" + plain + (n ? std::to_string(n) : "") + ".pss";
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0)
            return path;
    }
}

}  // namespace editedsurfaces
}  // namespace

tnEditedSurfaces::~tnEditedSurfaces() { undo(); }

tnEditedSurfaces::Segment tnEditedSurfaces::remember(tnFigureImp* figure, tnSegmentImp* segment,
                                                     const std::string& file)
{
    tnPsurf* surface = segment->getPsurf();
    Segment was{segment, file, segment->getFileName(), surface->filename != nullptr,
                orEmpty(surface->filename), {}, {}, surface->scalesaved, segment->getModified()};
    std::copy(surface->scale, surface->scale + 3, was.scale);
    std::copy(surface->readscale, surface->readscale + 3, was.readScale);
    if (std::none_of(m_figures.begin(), m_figures.end(),
                     [&](const auto& kept) { return kept.first == figure; }))
        m_figures.emplace_back(figure, figure->getModified());
    return was;
}

void tnEditedSurfaces::keep()
{
    m_segments.clear();
    m_figures.clear();
}

// A segment marked modified holds a surface its file does not (a merge, a moved node, faces given
// other materials); the text names the file only, so the surface is saved first. A figure file
// that named the old one no longer matches the figure.
bool tnEditedSurfaces::save(const std::vector<tnFigureImp*>& figures, const std::string& textPath)
{
    const std::string folder = editedsurfaces::folderFor(textPath);
    for (tnFigureImp* figure : figures)
        for (tnSegmentImp* segment : listed<tnSegmentImp>(figure->getSegments())) {
            if (!segment->getPsurf() || !segment->getFileName() || !segment->getModified())
                continue;
            const std::string file =
                editedsurfaces::freeFileName(folder, orEmpty(segment->getFullName()));
            const Segment was = remember(figure, segment, file);
            if (!segment->savePsurfToFile(was.file.c_str(), 0)) {
                error("can't save the edited surface of segment %s\n",
                      orEmpty(segment->getFullName()));
                return false;
            }
            m_segments.push_back(was);
            // The file holds the surface as scaled: reading it must not scale it again.
            if (HasNonUniformScale(segment))
                segment->setPsurfScaleSaved();
            figure->setModified(1);
        }
    return true;
}

void tnEditedSurfaces::undo()
{
    for (auto was = m_segments.rbegin(); was != m_segments.rend(); ++was) {
        ::unlink(was->file.c_str());
        tnPsurf* surface = was->segment->getPsurf();
        if (surface) {
            surface->setFileName(was->surfaceNamed ? was->surfaceName.c_str() : nullptr);
            std::copy(was->scale, was->scale + 3, surface->scale);
            std::copy(was->readScale, was->readScale + 3, surface->readscale);
            surface->scalesaved = was->scaleSaved;
        }
        was->segment->setFileName(was->name.c_str());
        was->segment->setModified(was->modified);
    }
    for (const auto& figure : m_figures)
        figure.first->setModified(figure.second);
    keep();
}
