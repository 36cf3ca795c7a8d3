// The posture block writer, posture references in figure and environment files, and the reader's
// record of a posture's file reference.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "NamedType.h"
#include "gList.h"
#include "language/tnBlocks.h"
#include "language/tnWriterText.h"
#include "language/tnTamselFiles.h"
#include "tnArguments.h"
#include "tnBlockWriters.h"
#include "tnConstraint.h"
#include "tnFileWriters.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnGroupJoints.h"
#include "tnHandle.h"
#include "tnHuman.h"
#include "tnHumanImp.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnKit.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnLexer.h"
#include "tnParserState.h"
#include "tnPosture.h"
#include "tnReaders.h"
#include "tnScene.h"
#include "tnWriter.h"

namespace {

// The label as it may stand after the keyword: an identifier as it is, the reference's arguments
// printed again from their value, any other text as a quoted string, so that no label can end
// the block or add statements.
std::string labelText(tnPosture* posture)
{
    const char* label = posture->getLabel();
    if (!label)
        return "";
    if (posture->getArguments())
        return tamargumenttext(posture->getArguments());
    if (LegalIdentifier(label))
        return label;
    return "(" + writertext::quoted(label) + ")";
}

void putGroups(std::string& out, tnFigureImp* figure, const std::string& indent)
{
    for (tnGroupJoints* group : gList::snapshot<tnGroupJoints>(figure->getGroups())) {
        if (!GetGroupValid(group))
            continue;
        const float* values = group->getParameters();
        int n = group->getParameterCount();
        std::string vector = writertext::printed(
            [&](char* b) { return sprintvector(b, values, n, -1); });
        out += indent + "jointcouple " + legalname(group->getName()) + "->displacement = " +
               vector + ";\n";
    }
}

// Where the body of the posture block that text holds starts, just after its opening brace
// (comments before the keyword and a quoted label skipped); npos when it holds no posture block.
size_t postureBody(const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        else if (text.compare(at, 2, "/*") == 0 && text.find("*/", at + 2) != std::string::npos)
            at = text.find("*/", at + 2) + 2;
        else
            break;
    }
    if (text.compare(at, 7, "posture") != 0)
        return std::string::npos;
    bool quoted = false;
    for (at += 7; at < text.size(); ++at) {
        if (quoted && text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            quoted = !quoted;
        else if (!quoted && text[at] == '{')
            return at + 1;
    }
    return std::string::npos;
}

// The text from the index on, one level deeper: a line that starts inside a quoted text or a
// comment is left as it is.
void putIndented(std::string& out, const std::string& text, size_t from)
{
    bool quoted = false, comment = false;
    for (size_t at = from; at < text.size(); ++at) {
        const char c = text[at];
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        out += c;
        if (comment || quoted) {
            if (quoted && c == '\\' && next) {
                out += next;
                ++at;
            } else if (comment ? c == '*' && next == '/' : c == '"') {
                comment = quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '/' && next == '*') {
            comment = true;
            out += next;
            ++at;
        } else if (c == '\n' && next && next != '\n') {
            out += "    ";
        }
    }
}

// A posture without a file of its own, inside its figure's block: its text, or for one that
// has none (made but never saved) the figure as it stands, as saving it to its text would.
bool putInlinePosture(std::string& out, tnPosture* posture)
{
    std::string text;
    if (const char* cached = posture->getCachedText())
        text = cached;
    else
        sprintposturedefinition(text, posture, 0);
    const size_t body = postureBody(text);
    if (body == std::string::npos) {
        warning("posture %s: its text holds no posture block: not written\n", posture->getFullName());
        return false;
    }
    // Such a block keeps the figure's place across the ground, so the figure first stands where
    // the posture's own root and location lines have it: the posture reads back with those lines.
    for (const char* field : {"\n    root = ", "\n    location = "}) {
        const size_t at = text.rfind(field);
        const size_t end = at == std::string::npos ? at : text.find(";\n", at);
        if (end != std::string::npos && at > body)
            out.append(text, at + 1, end + 2 - (at + 1));
    }
    out += "    posture " + legalname(posture->getName()) + " {";
    putIndented(out, text, body);
    if (out.back() != '\n')
        out += "\n";
    return true;
}

// The constraints whose blocks stood in the block of each posture being read.
std::vector<std::pair<const tnPosture*, tnHandle<tnConstraint>>>& blockConstraints()
{
    static std::vector<std::pair<const tnPosture*, tnHandle<tnConstraint>>> noted;
    return noted;
}

bool isPostureKey(Tamkey* key)
{
    return key && (key->id == tamblockid("posture") || key->id == tamblockid("postureref"));
}

}  // namespace

int sprintposturedefinition(std::string& out, tnPosture* posture, int level, int withConstraints,
                            const std::vector<tnConstraint*>* only)
{
    auto* figure = posture ? static_cast<tnFigureImp*>(posture->getFigure()) : nullptr;
    if (!figure)
        return 0;
    size_t before = out.size();
    std::string next = writertext::indent(level + 1);
    out += writertext::indent(level) + "posture ";
    std::string label = labelText(posture);
    if (!label.empty())
        out += label + " ";
    out += "{\n";
    tnHuman* human = figure->getHuman();
    if (human) {
        const char* support = TypeName(human->getSupport(), support_types);
        out += next + "support = \"" + (support ? support : "") + "\";\n";
    }
    out += next + "user_defined = 1;\n";
    for (tnJointImp* joint : gList::snapshot<tnJointImp>(figure->getJoints()))
        WriteJointDisplacement(out, joint, level + 1, 0);
    putGroups(out, figure, next);
    WriteFigureRoot(out, figure, level + 1, 0);
    WriteFigureLocation(out, figure, level + 1, 0);
    if (auto* behaviors = dynamic_cast<tnHumanImp*>(human)) {
        // A posture is read into whichever figure applies it (a figure file read under another
        // name among them): the behaviours name the figure's own parts as its block reads them.
        const tnWritingWithinFigure within(figure);
        out += behaviors->behaviorText(level + 1, 0, 1);
    }
    if (withConstraints)
        for (tnConstraint* constraint : gList::snapshot<tnConstraint>(figure->getConstraints()))
            if (!constraint->isBehavior() &&
                (!only || std::find(only->begin(), only->end(), constraint) != only->end()))
                sprintconstraint(out, constraint, level);
    out += "\n};\n";
    return static_cast<int>(out.size() - before);
}

int sprintposturedefinition(char* buffer, tnPosture* posture, int level)
{
    std::string out;
    int n = sprintposturedefinition(out, posture, level);
    if (buffer)
        std::memcpy(buffer, out.c_str(), out.size() + 1);
    return n;
}

int fprintposturedefinition(FILE* file, tnPosture* posture, int level)
{
    std::string out;
    sprintposturedefinition(out, posture, level, 0);
    return file && std::fwrite(out.data(), 1, out.size(), file) == out.size() ? 1 : 0;
}

void RecordPostureReference(tnPosture* posture, const char* file, const char* parent, int read)
{
    if (!posture)
        return;
    std::string found;
    if (!file || !tamfindfile(found, file, parent)) {
        if (!read) {
            std::string message =
                std::string("posture file \"") + (file ? file : "") + "\" does not exist\n";
            tnKit::sendMsg(message.c_str(), 0);
            posture->setFile(nullptr, nullptr);
        }
        return;
    }
    if (!posture->getFile())
        posture->setFile(file, found.c_str());
}

void tamposturereference(Tamkey* key, Tamstate* state, const char* file, const char* found,
                         tnValue* arguments)
{
    if (!isPostureKey(key) || !state || !state->object.get() || state->block != key->id)
        return;
    auto* posture = static_cast<tnPosture*>(state->object.get());
    if (found) {
        if (!posture->getFile())
            posture->setFile(file, found);
    } else {
        char directory[LEX_NAME_MAX];
        getcurrentlexdir(directory);
        RecordPostureReference(posture, file, directory[0] ? directory : nullptr, 0);
    }
    if (arguments && arguments->kind != tnValue::V_UNDEFINED)
        posture->setArguments(arguments);
}

namespace {

// The references of the figure's postures, or of the one named only when given.
int writeRefs(std::string& out, tnFigureImp* figure, const std::string& prefix, const char* base,
              const char* only)
{
    std::string pending = prefix;
    bool wrote = false;
    for (tnRefObject* record : gList::snapshot<tnRefObject>(*figure->getAttachmentList())) {
        if (record->getKind() != tnPosture::KIND)
            continue;
        auto* posture = static_cast<tnPosture*>(record);
        if (!posture->getFile() || std::strcmp(posture->getName(), "__") == 0)
            continue;
        if (only && std::strcmp(posture->getName(), only) != 0)
            continue;
        const char* path = posture->getFoundPath() ? posture->getFoundPath() : posture->getFile();
        pending += "    postureref [" +
                   writertext::quoted(writertext::relative(base, path, figure->getName()).c_str()) +
                   "] ";
        std::string label = labelText(posture);
        if (!label.empty())
            pending += label + " ";
        pending += legalname(posture->getName()) + ";\n";
        out += pending;
        pending.clear();
        wrote = true;
    }
    return wrote ? 1 : 0;
}

}  // namespace

int WritePostureRefs(std::string& out, tnFigureImp* figure, const std::string& prefix,
                     const char* base)
{
    if (!tnGiven(figure, "WritePostureRefs", "figure"))
        return 0;
    return writeRefs(out, figure, prefix, base, nullptr);
}

namespace {

// The figure's postures that have no file of its own (or the one named only when given), each as a
// posture block; since reading a block poses the figure, its present pose follows them. 1 when one
// was written.
int WriteInlinePostures(std::string& out, tnFigureImp* figure, const std::string& prefix, const char* only)
{
    std::string blocks;
    for (tnRefObject* record : gList::snapshot<tnRefObject>(*figure->getAttachmentList())) {
        if (record->getKind() != tnPosture::KIND)
            continue;
        auto* posture = static_cast<tnPosture*>(record);
        if (only && std::strcmp(posture->getName(), only) != 0)
            continue;
        if (!posture->getFile() && std::strcmp(posture->getName(), "__") != 0)
            putInlinePosture(blocks, posture);
    }
    if (blocks.empty())
        return 0;
    out += prefix + blocks;
    WriteFigurePose(out, figure);
    // The posture blocks set the human's behaviours too: its own ones follow them.
    if (auto* human = dynamic_cast<tnHumanImp*>(figure->getHuman()))
        out += human->behaviorText(1, 0, 1);
    return 1;
}

// The figure's postures (or the one named only when given) in a figure block of their own.
void writePostureBlock(std::string& out, tnFigureImp* figure, const char* base, const char* only)
{
    const std::string prefix = "figure " + legalname(figure->getName()) + " {\n";
    const int referenced = writeRefs(out, figure, prefix, base, only);
    if (WriteInlinePostures(out, figure, referenced ? "" : prefix, only) || referenced)
        out += "}\n\n";
}

// The posture a smooth skin is rigged in: a skinned human read without it loses its skin.
constexpr const char* kRigPosture = "TPose";

}  // namespace

int WriteRigPosture(std::string& out, tnFigureImp* figure, const char* base)
{
    tnHuman* human = figure ? figure->getHuman() : nullptr;
    if (!human || !human->getSmoothSkin())
        return 1;
    if (!tnPosture::find(figure, kRigPosture)) {
        error("can't write figure %s: it has no rig posture %s, without which its skin would not read "
              "back\n",
              orEmpty(figure->getName()), kRigPosture);
        return 0;
    }
    writePostureBlock(out, figure, base, kRigPosture);
    return 1;
}

int WritePostureRefBlocks(std::string& out, const char* base)
{
    if (!env)
        return 1;
    for (tnFigureImp* figure : gList::snapshot<tnFigureImp>(env->getFigures()))
        writePostureBlock(out, figure, base, nullptr);
    return 1;
}

void NotePostureConstraint(const tnPosture* posture, tnConstraint* constraint)
{
    if (posture && constraint)
        blockConstraints().emplace_back(posture, constraint);
}

std::vector<tnConstraint*> TakePostureConstraints(const tnPosture* posture)
{
    std::vector<tnConstraint*> taken;
    auto& noted = blockConstraints();
    for (const auto& [owner, constraint] : noted)
        if (owner == posture && constraint.get())
            taken.push_back(constraint.get());
    noted.erase(std::remove_if(noted.begin(), noted.end(),
                               [posture](const auto& entry) { return entry.first == posture; }),
                noted.end());
    return taken;
}
