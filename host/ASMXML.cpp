// The stand-in product-structure library: documents in memory, read from and written to their
// line form.
#include "ASMXML.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "tnMessages.h"
#include "tnTextFile.h"

namespace {

// One occ line in memory. Its address is the handle given to callers, and parent and children
// point at other occurrences of the same document, so an Occurrence must stay where it was
// created. The children are kept as void* so that the array can be handed out directly in a
// record.
struct Occurrence {
    std::string id;
    // Null stands for '-', which is not the same as an empty quoted text; both forms survive a
    // load and a save.
    std::unique_ptr<std::string> partName;
    std::unique_ptr<std::string> geometry;
    // Read only by link(); saving takes the id from the parent pointer instead.
    std::string parentId;  // empty without parent
    float transform[4][4];
    Occurrence* parent = nullptr;
    std::vector<void*> children;
};

struct Document {
    std::list<Occurrence> occurrences;  // stable addresses: the handles
};

// Every document loaded; handles stay valid until the process ends.
std::list<Document>& documents()
{
    static std::list<Document> all;
    return all;
}

// Keyed by the exact path text. These entries are separate from the loaded documents and stay when
// ASMXML_unloadAll clears those.
std::map<std::string, std::string>& servedTexts()
{
    static std::map<std::string, std::string> texts;
    return texts;
}

void (*transformListener)(const char*) = nullptr;

// ---- reading ----

// Reads one token of a line: a quoted text (into text, present set), '-' (present cleared), or
// fails.
bool readText(const char*& at, std::string& text, bool& present)
{
    while (*at == ' ' || *at == '\t')
        ++at;
    // The dash counts only when it stands alone: "-x" falls through to the quote test and fails.
    // The text is left as it was, so callers must look at present first.
    if (*at == '-' && (at[1] == ' ' || at[1] == '\t' || at[1] == '\0')) {
        ++at;
        present = false;
        return true;
    }
    if (*at != '"')
        return false;
    text.clear();
    for (++at; *at != '"'; ++at) {
        if (*at == '\0')
            return false;
        if (*at == '\\') {
            ++at;
            if (*at != '"' && *at != '\\')
                return false;
        }
        text += *at;
    }
    ++at;
    present = true;
    return true;
}

bool readNumbers(const char*& at, float (&m)[4][4])
{
    // Row by row, sixteen numbers; strtof skips the blanks before each one.
    for (auto& row : m)
        for (float& value : row) {
            char* end = nullptr;
            value = std::strtof(at, &end);
            // Overflowing moves may have saved "inf" or "nan": read back what was written.
            if (end == at)
                return false;
            at = end;
        }
    while (*at == ' ' || *at == '\t' || *at == '\r')
        ++at;
    // Anything after the sixteenth number, such as a seventeenth, makes the line fail.
    return *at == '\0';
}

bool readOccurrence(const char* at, Occurrence& occ)
{
    std::string text;
    bool present = false;
    // The id may be an empty text but not '-'.
    if (!readText(at, occ.id, present) || !present)
        return false;
    if (!readText(at, text, present))
        return false;
    if (present)
        occ.partName = std::make_unique<std::string>(text);
    if (!readText(at, text, present))
        return false;
    if (present)
        occ.geometry = std::make_unique<std::string>(text);
    if (!readText(at, text, present))
        return false;
    // An empty parentId means no parent to link(), so a quoted empty parent is refused rather than
    // silently turned into a root.
    if (present && text.empty())
        return false;
    occ.parentId = present ? text : std::string();
    return readNumbers(at, occ.transform);
}

// Each parent id names the first occurrence of that id; children follow in line order.
bool link(Document& document, const std::string& source)
{
    std::map<std::string, Occurrence*> byId;
    // All ids are gathered before any parent is looked up, so a child's line may come before its
    // parent's. With duplicate ids emplace keeps the entry already there.
    for (Occurrence& occ : document.occurrences)
        byId.emplace(occ.id, &occ);
    for (Occurrence& occ : document.occurrences) {
        if (occ.parentId.empty())
            continue;
        auto found = byId.find(occ.parentId);
        if (found == byId.end()) {
            error("%s: occurrence \"%s\" names an unknown parent \"%s\"\n", source.c_str(),
                  occ.id.c_str(), occ.parentId.c_str());
            return false;
        }
        occ.parent = found->second;
        occ.parent->children.push_back(&occ);
    }
    return true;
}

bool parse(const std::string& text, const std::string& source, Document& document)
{
    std::istringstream in(text);
    std::string line;
    bool headed = false;
    // Skipped lines are counted too, so the number in a message matches the line in the text.
    for (int number = 1; std::getline(in, line); ++number) {
        // Files are read in binary mode, so CRLF endings arrive whole; a leftover '\r' would make
        // the header comparison fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const char* at = line.c_str() + start;
        bool ok;
        if (!headed) {
            // The rest of the line must match exactly, so even a trailing blank fails. Once the
            // header is seen, a second one is judged as an occ line and refused.
            ok = headed = line.compare(start, std::string::npos, "asmxml 1") == 0;
        } else {
            ok = std::strncmp(at, "occ", 3) == 0 && (at[3] == ' ' || at[3] == '\t');
            if (ok) {
                // Filled in place, as the list node is its final home. A bad line leaves a
                // half-read occurrence behind, which goes when the caller drops the document.
                document.occurrences.emplace_back();
                ok = readOccurrence(at + 3, document.occurrences.back());
            }
        }
        if (!ok) {
            error("%s, line %d: not a product-structure line: %s\n", source.c_str(), number,
                  line.c_str());
            return false;
        }
    }
    if (!headed) {
        error("%s: not a product-structure document\n", source.c_str());
        return false;
    }
    return link(document, source);
}

// ---- writing ----

void appendQuoted(std::string& out, const std::string* text)
{
    if (!text) {
        out += '-';
        return;
    }
    out += '"';
    for (char c : *text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

std::string format(const Document& document)
{
    std::string out = "asmxml 1\n";
    char number[32];
    for (const Occurrence& occ : document.occurrences) {
        out += "occ ";
        appendQuoted(out, &occ.id);
        out += ' ';
        appendQuoted(out, occ.partName.get());
        out += ' ';
        appendQuoted(out, occ.geometry.get());
        out += ' ';
        // A parent's id is written, not its position. Where ids repeat, reading back ties the
        // child to the first occurrence with that id.
        appendQuoted(out, occ.parent ? &occ.parent->id : nullptr);
        // Nine significant digits bring every finite float back exactly. The longest text, such as
        // " -1.17549435e-38" with 16 characters, fits the buffer, so the length snprintf returns
        // is what it wrote.
        for (const auto& row : occ.transform)
            for (float value : row)
                out.append(number, static_cast<size_t>(
                                       snprintf(number, sizeof number, " %.9g", value)));
        out += '\n';
    }
    return out;
}

// The handle is taken on trust: an occurrence handle passed here would be misread as a document.
Document* documentOf(void* handle) { return static_cast<Document*>(handle); }

}  // namespace

void* ASMXML_load(const char* path)
{
    if (!path)
        return nullptr;
    std::string text;
    // A served text wins over a file of the same path.
    auto served = servedTexts().find(path);
    if (served != servedTexts().end()) {
        text = served->second;
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error("cannot read the product-structure document %s\n", path);
            return nullptr;
        }
        std::ostringstream content;
        content << file.rdbuf();
        text = content.str();
    }
    // Parsed into a local first, so a failed load adds nothing to documents().
    Document document;
    if (!parse(text, path, document))
        return nullptr;
    // Moving a std::list hands over its nodes without relocating them, so the parent and child
    // pointers set by link() still hold.
    documents().push_back(std::move(document));
    return &documents().back();
}

int ASMXML_getNumOccurrences(void* handle)
{
    return handle ? static_cast<int>(documentOf(handle)->occurrences.size()) : 0;
}

void ASMXML_getOccurrences(void* handle, ASMXML_occ* records)
{
    if (!handle || !records)
        return;
    // Records follow line order, and the caller must provide room for ASMXML_getNumOccurrences of
    // them.
    for (Occurrence& occ : documentOf(handle)->occurrences) {
        ASMXML_occ& record = *records++;
        // The texts are the document's own, not copies, so writing through these pointers changes
        // what is saved. Taking the first character's address works for an empty string too,
        // giving its terminator.
        record.id = &occ.id[0];
        record.partName = occ.partName ? &(*occ.partName)[0] : nullptr;
        record.geometryBaseName = occ.geometry ? &(*occ.geometry)[0] : nullptr;
        // The transform is copied: a later ASMXML_setTransform does not show in records already
        // filled.
        std::memcpy(record.transform, occ.transform, sizeof record.transform);
        record.occurrence = &occ;
        record.parent = occ.parent;
        record.numChildren = static_cast<int>(occ.children.size());
        record.padding = 0;
        // With no children this pointer may or may not be null; numChildren decides.
        record.children = occ.children.data();
    }
}

void ASMXML_setTransform(void* handle, float transform[4][4])
{
    if (!handle || !transform)
        return;
    // Expects the occurrence field of a record, not the document's handle; nothing checks which
    // one came.
    auto* occ = static_cast<Occurrence*>(handle);
    std::memcpy(occ->transform, transform, sizeof occ->transform);
    // Runs after the new transform is stored, and even when the values are the same as before.
    if (transformListener)
        transformListener(occ->id.c_str());
}

int ASMXML_save(void* handle, const char* path)
{
    if (!handle || !path)
        return 0;
    std::string text = format(*documentOf(handle));
    auto served = servedTexts().find(path);
    // Only a path already served is saved to memory; any other path goes to a file.
    if (served != servedTexts().end()) {
        served->second = text;
        return 1;
    }
    return WriteTextFile(path, text);
}

void ASMXML_dump(void* handle)
{
    if (handle)
        fputs(format(*documentOf(handle)).c_str(), stdout);
}

void ASMXML_serve(const char* path, const char* text)
{
    // Null text serves an empty document, which then fails to load for want of a header line.
    if (path)
        servedTexts()[path] = text ? text : "";
}

std::string ASMXML_served(const char* path)
{
    auto served = path ? servedTexts().find(path) : servedTexts().end();
    return served == servedTexts().end() ? std::string() : served->second;
}

void ASMXML_unloadAll() { documents().clear(); }

void ASMXML_setTransformListener(void (*listener)(const char*)) { transformListener = listener; }
