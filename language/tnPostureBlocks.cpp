// The posture block writer, posture references in figure and environment files, and the reader's
// record of a posture's file reference.
#include <cstring>
#include <string>

#include "NamedType.h"
#include "gList.h"
#include "language/tnBlocks.h"
#include "language/tnWriterText.h"
#include "language/tnTamselFiles.h"
#include "tnBlockWriters.h"
#include "tnConstraint.h"
#include "tnFileWriters.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnHumanImp.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnKit.h"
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

bool isPostureKey(Tamkey* key)
{
    return key && (key->id == tamblockid("posture") || key->id == tamblockid("postureref"));
}

}  // namespace

int sprintposturedefinition(std::string& out, tnPosture* posture, int level, int withConstraints)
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
    if (auto* behaviors = dynamic_cast<tnHumanImp*>(human))
        out += behaviors->behaviorText(level + 1, 0, 1);
    if (withConstraints)
        for (tnConstraint* constraint : gList::snapshot<tnConstraint>(figure->getConstraints()))
            if (!constraint->isBehavior())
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

int WritePostureRefs(std::string& out, tnFigureImp* figure, const std::string& prefix,
                     const char* base)
{
    std::string pending = prefix;
    bool wrote = false;
    for (tnRefObject* record : gList::snapshot<tnRefObject>(*figure->getAttachmentList())) {
        if (record->getKind() != tnPosture::KIND)
            continue;
        auto* posture = static_cast<tnPosture*>(record);
        if (!posture->getFile() || std::strcmp(posture->getName(), "__") == 0)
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

int WritePostureRefBlocks(std::string& out, const char* base)
{
    if (!env)
        return 1;
    for (tnFigureImp* figure : gList::snapshot<tnFigureImp>(env->getFigures()))
        if (WritePostureRefs(out, figure, "figure " + legalname(figure->getName()) + " {\n", base))
            out += "}\n\n";
    return 1;
}
