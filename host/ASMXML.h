#pragma once
// Our own small stand-in for the sibling product-structure library: the six functions that the
// documents (tnASMXMLObject.h) call, over documents kept in memory. A document comes from a text
// served in memory under a path (ASMXML_serve) or from a file, both in this line form:
//
//     asmxml 1
//     occ "<id>" "<part name>"|- "<geometry base name>"|- "<parent id>"|- <16 numbers>
//
// one occ line per occurrence (blank lines and lines starting with '#' are skipped); texts are in
// double quotes with \" and \\ escapes, '-' stands for none, and the numbers are the transform's
// rows for row vectors in document units. Children follow from the parent ids, in line order.
#include <cstddef>
#include <string>

// One occurrence as the library fills it: the layout of the sibling library's record.
struct ASMXML_occ {
    char* id;
    char* partName;           // may be null
    char* geometryBaseName;   // null when the occurrence has no geometry
    float transform[4][4];    // document units
    void* occurrence;         // handle, for ASMXML_setTransform
    void* parent;             // handle; null without parent
    int numChildren;
    int padding;
    void** children;          // numChildren handles
};

static_assert(sizeof(void*) == 8, "the record mirrors a 64-bit layout");
static_assert(offsetof(ASMXML_occ, id) == 0 && offsetof(ASMXML_occ, partName) == 8 &&
                  offsetof(ASMXML_occ, geometryBaseName) == 16 &&
                  offsetof(ASMXML_occ, transform) == 24 && offsetof(ASMXML_occ, occurrence) == 88 &&
                  offsetof(ASMXML_occ, parent) == 96 && offsetof(ASMXML_occ, numChildren) == 104 &&
                  offsetof(ASMXML_occ, padding) == 108 && offsetof(ASMXML_occ, children) == 112,
              "fields of the occurrence record at their offsets");
static_assert(sizeof(ASMXML_occ) == 120, "the occurrence record is 120 bytes");

// A new document handle, or null (reported) when the path names nothing readable or bad text.
// Handles stay valid until ASMXML_unloadAll or the end of the process.
void* ASMXML_load(const char* path);
int ASMXML_getNumOccurrences(void* document);
// Fills one record per occurrence; its texts and child arrays live as long as the document.
void ASMXML_getOccurrences(void* document, ASMXML_occ* records);
void ASMXML_setTransform(void* occurrence, float transform[4][4]);
// Writes the text form to the path (into memory when the path is served there); 1, or 0 when the
// file cannot be written.
int ASMXML_save(void* document, const char* path);
// Prints the text form on standard output.
void ASMXML_dump(void* document);

// Serves the text under the path: later loads of the path read it, saves to it replace it.
void ASMXML_serve(const char* path, const char* text);
// The text served under the path; empty when none.
std::string ASMXML_served(const char* path);
// Frees every document loaded: their handles and records are dead afterwards.
void ASMXML_unloadAll();
// Called with the occurrence's id on every ASMXML_setTransform (null: nobody).
void ASMXML_setTransformListener(void (*listener)(const char* id));
