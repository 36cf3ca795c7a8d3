#pragma once
// The block writers: one scene object as the text of its description-language block, which the
// block tables read back. The std::string forms append to out and return the characters appended;
// the char* forms write at the start of the caller's buffer (the caller provides the room) and
// return the length. Lines are indented 4 blanks per level, a block's lines one level deeper than
// its header. Names that are not legal identifiers are legalised, with a warning.
//
// base and owner are handed to makePathRelative for every file a block mentions.
#include <string>

class tnConstraint;
class tnFigureImp;
class tnJointImp;
class tnMaterial;
class tnSegmentImp;
class tnSiteImp;
class tnTexture;

// Which lines an attribute block holds: all, all but those that name other materials (the solid
// texture and the textures), or only those, for a material naming what is defined after it.
enum tnAttributeLines { TN_ATTRIBUTE_ALL = 0, TN_ATTRIBUTE_NO_TEXTURES = 1, TN_ATTRIBUTE_TEXTURES = 2 };

// An "attribute" block at the level; "-" or null owner for a scene material. plainNames: the
// materials its textures name by their plain names, as a figure file defines them.
int sprintattribute(std::string& out, tnMaterial* material, int level, const char* base,
                    const char* owner, int plainNames = 0, tnAttributeLines lines = TN_ATTRIBUTE_ALL);
int sprintattribute(char* buffer, tnMaterial* material, int level, const char* base,
                    const char* owner);
// The "ambient" and "diffuse" lines with the indentation text.
int sprintambientdiffuse(char* buffer, const float* ambient, const float* diffuse, const char* indent,
                         tnMaterial* material);
// A texture vector, without a line end.
int sprinttexture(std::string& out, tnTexture* texture, const char* base, const char* owner);
int sprinttexture(char* buffer, tnTexture* texture, const char* base, const char* owner);
// A "site" block for a site with forces or moments, else its "->location" (and "->visibility")
// statements. segmentScaled: the segment's non-uniform scalings are undone in the location.
int sprintsite(std::string& out, tnSiteImp* site, const char* name, int level, int segmentScaled);
int sprintsite(char* buffer, tnSiteImp* site, const char* name, int level, int segmentScaled);
// A "segment" or "light" block with its sites.
int sprintsegment(std::string& out, tnSegmentImp* segment, const char* name, const char* base,
                  int level, long withAttributes, int plainNames);
int sprintsegment(char* buffer, tnSegmentImp* segment, const char* name, const char* base, int level,
                  long withAttributes, int plainNames);
// "attribute = a;\n" or "attributes = (a,b);\n" without indentation; nothing without materials.
int sprintsegmentattributes(std::string& out, tnSegmentImp* segment, int plainNames);
int sprintsegmentattributes(char* buffer, tnSegmentImp* segment, int plainNames);
// "display_mode = \"...\";\n" without indentation.
int sprintsegmentdisplay(char* buffer, tnSegmentImp* segment);
// A "joint" block.
int sprintjoint(std::string& out, tnJointImp* joint, const char* name, long withDisplacement,
                int level);
int sprintjoint(char* buffer, tnJointImp* joint, const char* name, long withDisplacement, int level);
// The constraint's own block.
int sprintconstraint(std::string& out, tnConstraint* constraint, int level);
int sprintconstraint(char* buffer, tnConstraint* constraint, int level);
// Write nothing; 0.
int sprintfigure(char* buffer, tnFigureImp* figure, int level);
int sprintfiguredefinition(char* buffer, tnFigureImp* figure, const char* name, int level);

// The name as a legal identifier, with a warning when it had to change; each "."-separated part
// of a full name is legalised on its own.
std::string legalname(const char* name);
// A material's own name as written: legalised whole, since a material may bear a dot in its name.
std::string legalMaterialName(const char* name);
// A material as a text names it, by its owner and its own name ("scene.red", "figure.red") or by
// its name alone: the owner as legalname writes it, the own name as writtenMaterialName does.
std::string legalMaterialReference(const char* text, const tnMaterial* material);
// The material's own name as files write it: legal, and set apart by the first free "_n" from the
// other materials of its owner's list that legalise alike, so that reading keeps them apart; while
// a writer has aliases in force (tnMaterialAliases), the name they give it.
std::string writtenMaterialName(const tnMaterial* material);
