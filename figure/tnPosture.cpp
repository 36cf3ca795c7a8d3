#include "tnPosture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "gList.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnFileWriters.h"
#include "tnFindfile.h"
#include "tnHandle.h"
#include "tnHuman.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnObject.h"
#include "tnParserState.h"
#include "tnReaders.h"
#include "tnSpine.h"
#include "tnValue.h"

namespace {

// Each figure's attached postures by name, in the order they were attached: the first of a name is
// the one a walk of the attachment list meets first.
using PosturesByName = std::unordered_map<std::string, std::vector<tnPosture*>>;

std::unordered_map<const tnFigure*, PosturesByName>& postureIndex()
{
    static auto* index = new std::unordered_map<const tnFigure*, PosturesByName>;
    return *index;
}

void leaveIndex(tnPosture* posture, const tnFigure* figure)
{
    auto byName = postureIndex().find(figure);
    if (byName == postureIndex().end())
        return;
    auto holds = [posture](const PosturesByName::value_type& entry) {
        return std::count(entry.second.begin(), entry.second.end(), posture) > 0;
    };
    // Under its name, unless that was written over through getName.
    auto named = byName->second.find(posture->getName());
    if (named == byName->second.end() || !holds(*named))
        named = std::find_if(byName->second.begin(), byName->second.end(), holds);
    if (named == byName->second.end())
        return;
    std::vector<tnPosture*>& postures = named->second;
    postures.erase(std::find(postures.begin(), postures.end(), posture));
    if (postures.empty())
        byName->second.erase(named);
    if (byName->second.empty())
        postureIndex().erase(byName);
}

}  // namespace

// A posture is in the live-object registry, so that a holder by address (a reader's open block)
// tells it from whatever takes its place.
tnPosture::tnPosture(tnFigure* figure, const char* name) : tnRefObject(KIND), m_figure(figure)
{
    tnObject::enterLive(this, "tnPosture");
    set_detach_behavior(1);
    setListedOnce();
    m_name = name ? name : "";
    const char* figureName = figure && figure->getName() ? figure->getName() : "";
    m_fullName = std::string(figureName) + "." + m_name;
    if (auto* owner = static_cast<tnFigureImp*>(figure)) {
        attach(owner->getAttachmentList());
        gList::append(owner->posturesRef(), this);
        postureIndex()[figure][m_name].push_back(this);
    }
}

tnPosture::~tnPosture()
{
    tnObject::leaveLive(this, "tnPosture");
    EndPostureTransitionTo(this);
    dropArguments();
    if (auto* owner = static_cast<tnFigureImp*>(m_figure)) {
        leaveIndex(this, m_figure);
        // Only this constructor lists a posture: once, found from either end.
        gList** postures = owner->posturesRef();
        gList::deleteNode(postures, gList::findOnly(*postures, this), nullptr);
        // Kept, so that leaving the attachment list does not delete the posture a second time.
        setKeep(1);
        detach(owner->getAttachmentList());
    }
}

tnPosture* tnPosture::create(tnFigure* figure, const char* name)
{
    return new (std::nothrow) tnPosture(figure, name);
}

tnPosture* tnPosture::resolve(gList* node)
{
    return node ? static_cast<tnPosture*>(node->data) : nullptr;
}

tnPosture* tnPosture::find(tnFigure* figure, const char* name)
{
    if (!figure || !name)
        return nullptr;
    auto byName = postureIndex().find(figure);
    if (byName == postureIndex().end())
        return nullptr;
    auto named = byName->second.find(name);
    return named == byName->second.end() ? nullptr : named->second.front();
}

bool tnPosture::isAttachedTo(const tnPosture* posture, const tnFigure* figure)
{
    return posture && figure && tnObject::isLive(posture, "tnPosture") &&
           posture->m_figure == figure;
}

// The reference is recorded as the reader records a "postureref": the file is not read.
tnPosture* tnPosture::add(tnFigure* figure, const char* name, const char* file)
{
    if (!figure || !name)
        return nullptr;
    if (tnPosture* posture = find(figure, name))
        return posture;
    tnPosture* posture = create(figure, name);
    if (posture)
        RecordPostureReference(posture, file, static_cast<tnFigureImp*>(figure)->getFilePath(), 0);
    return posture;
}

int tnPosture::remove(tnPosture* posture)
{
    delete posture;
    return 1;
}

void tnPosture::assign(OptionalText& t, const char* value)
{
    t = value ? std::make_unique<std::string>(value) : nullptr;
}

void tnPosture::setFile(const char* file, const char* foundPath)
{
    assign(m_file, file);
    std::string found = foundPath ? foundPath : "";
    for (char& c : found)
        if (c == '\\')
            c = '/';
    assign(m_foundPath, foundPath ? found.c_str() : nullptr);
}

void tnPosture::dropArguments()
{
    if (m_arguments)
        freeval(m_arguments);
    m_arguments = nullptr;
}

void tnPosture::setArguments(tnValue* arguments)
{
    dropArguments();
    if (!arguments || arguments->kind == tnValue::V_UNDEFINED)
        return;
    m_arguments = dupval(arguments);
    assign(m_label, tamargumenttext(arguments).c_str());
}

void tnPosture::setLabel(const char* label)
{
    dropArguments();
    assign(m_label, label);
}

std::string& tnPosture::buffer()
{
    static std::string shared;
    return shared;
}

// A figure that a placement of the reader takes goes with this posture when the guard is let go;
// the answer is then 0, so that no caller goes on with either.
int tnPosture::apply()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    auto* figure = static_cast<tnFigureImp*>(m_figure);
    if (!figure)
        return 1;
    // Null once a callback of the reader destroyed the figure, and this posture with it.
    tnHandle<tnFigureImp> placed(figure);
    if (m_cached) {
        const std::string text = *m_cached;  // the reader may outlive the posture that held it
        ReadPostureText(figure, this, text.c_str());
    } else if (m_foundPath) {
        ReadPostureFile(figure, m_name.c_str(), m_foundPath->c_str(), m_arguments);
    } else {
        warning("posture %s has no file to read\n", m_fullName.c_str());
    }
    if (!tnDeferredDestruction::standing(placed.get()))
        return 0;
    if (tnHuman* human = figure->getHuman())
        if (human->getSpine())
            InitSpineAngles(human->getSpine());
    return 1;
}

namespace {

// The based-on line names the figure's file; a figure read from no file is named instead.
std::string basedOn(tnFigure* figure)
{
    if (figure && figure->getFileName())
        return std::string("Based on a figure from \"") + figure->getFileName() + "\"";
    return std::string("Based on the figure \"") +
           (figure && figure->getName() ? figure->getName() : "") + "\"";
}

}  // namespace

int tnPosture::save(const char* path)
{
    if (!path || !*path) {
        error("Can't save posture to file: %s\n", path ? path : "");
        return 0;
    }
    std::string& out = buffer();
    out.clear();
    sprintfileheader(out, "Posture", path, basedOn(m_figure).c_str());
    // The file form leaves out the figure's constraints: they are the scene's.
    sprintposturedefinition(out, this, 0, 0);
    const WriteFailure report = [&](const char*) {
        error("Can't save posture to file: %s\n", path);
    };
    if (!WriteTextFile(path, out, report))
        return 0;
    assign(m_file, path);
    std::vector<char> found(TN_PATH_MAX, '\0');
    if (findfile(found.data(), path, nullptr, found.size())) {
        unw32ify(found.data());
        assign(m_foundPath, found.data());
    } else {
        m_foundPath.reset();
    }
    return 1;
}

char* tnPosture::saveToBuffer() { return cacheDefinition(nullptr); }

char* tnPosture::saveToBuffer(const std::vector<tnConstraint*>& constraints)
{
    return cacheDefinition(&constraints);
}

char* tnPosture::cacheDefinition(const std::vector<tnConstraint*>* constraints)
{
    OptionalText previous = std::move(m_label);
    // A name that is no identifier is left out: the text is read into this posture either way.
    if (LegalIdentifier(m_name.c_str()))
        assign(m_label, m_name.c_str());
    tnValue* arguments = m_arguments;
    m_arguments = nullptr;
    std::string& out = buffer();
    out.clear();
    sprintposturedefinition(out, this, 0, 1, constraints);
    m_arguments = arguments;
    m_label = std::move(previous);
    assign(m_cached, out.c_str());
    m_file.reset();
    return m_cached->data();
}

char* tnPosture::cacheInBuffer()
{
    if (!m_file)
        return nullptr;
    auto* figure = static_cast<tnFigureImp*>(m_figure);
    std::vector<char> found(TN_PATH_MAX, '\0');
    if (!findfile(found.data(), m_file->c_str(), figure ? figure->getFilePath() : nullptr,
                  found.size())) {
        error("can't find posture file %s\n", m_file->c_str());
        return nullptr;
    }
    std::ifstream in(found.data(), std::ios::binary);
    if (!in) {
        error("can't open posture file %s\n", found.data());
        return nullptr;
    }
    info("caching posture %s on %s", m_file->c_str(),
         figure && figure->getName() ? figure->getName() : "");
    std::string& out = buffer();
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::printf("cache read %d bytes\n", static_cast<int>(out.size()));
    assign(m_cached, out.c_str());
    m_file.reset();
    return m_cached->data();
}
