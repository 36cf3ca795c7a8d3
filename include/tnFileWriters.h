#pragma once
// The writers of whole description-language files: environments, figure files and the user
// palette. Files that a written file mentions are named as makePathRelative gives them.
//
// Every file goes through WriteTextFile (tnTextFile.h): the old file stays as it was or a whole
// new one takes its place, and a failed write returns 0 with an error naming the file. A null
// figure, joint, constraint, material or object is reported and answers 0 with nothing written.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tnTextFile.h"

class gList;
class tnConstraint;
class tnFigureImp;
class tnJointImp;
class tnMaterial;
class tnMaterialImp;
class tnObject;

// "/*\n * <kind> file \"<path>\"\n * <text>\n */\n" (no path: " * <kind> file\n"; no text: no line).
int sprintfileheader(std::string& out, const char* kind, const char* path, const char* text);
int sprintfileheader(char* buffer, const char* kind, const char* path, const char* text);

// The scene (or one figure) as an environment file: 1, 0 when it could not be written.
int WriteEnvironment(const char* path, int withConstraints, int withPostures, tnFigureImp* figure,
                     int archive);
// WriteEnvironment with more text after the scene's, appended by `more` (given the path written
// to; false writes nothing): the old file stays or the whole takes its place at once.
int WriteEnvironmentWith(const char* path, int withConstraints, int withPostures,
                         tnFigureImp* figure, int archive,
                         const std::function<bool(std::string& out, const char* path)>& more);
// Materials in use, the world's sites, figures, constraints (unless switched off or owned by a
// behaviour or a motion) and attachments; 1, 0 when a write failed.
int WriteEnvironmentBody(FILE* file, int withConstraints, int forceAttachment, tnFigureImp* figure,
                         const char* base);
int WriteEnvironmentBody(std::string& out, int withConstraints, int forceAttachment,
                         tnFigureImp* figure, const char* base);
// A figure of an environment: a reference to its unmodified ".fig" file, or inline.
int WriteFigureBlock(std::string& out, tnFigureImp* figure, const char* base);
// The figure as a figure file; unless keepPath, the figure then refers to that file. 1, 0 when it
// could not be written.
int WriteFigureFile(tnFigureImp* figure, const char* path, int withAttributes, int withDisplacement,
                    const char* base, int keepPath);
int WriteSegmentsAndJoints(std::string& out, tnFigureImp* figure, const char* base,
                           int withAttributes, int withDisplacement, int plainNames);
int WriteFigureRoot(std::string& out, tnFigureImp* figure, int level, int fullForm);
int WriteFigureProperties(std::string& out, tnFigureImp* figure, const char* base);
// The file of the object's "geometry" property made relative to base, its full path (with
// slashes) kept for the restore: 1, or 0 (nothing changed) when the property names no file.
int RelativizeGeometryProperty(tnObject* object, const char* base, std::string& kept);
// The kept full path put back: 1, or 0 when nothing was kept or the property names no file.
int RestoreGeometryProperty(tnObject* object, const std::string& kept);
int WriteFigureAttributeReferences(std::string& out, tnFigureImp* figure, int level, int fullNames);
int WriteFigureLocation(std::string& out, tnFigureImp* figure, int level, int fullForm);
// The figure's pose as it stands, as lines of its figure block: its joints (a human's support and
// joint groups too), root and location; 1.
int WriteFigurePose(std::string& out, tnFigureImp* figure);
int WriteConstraint(std::string& out, tnConstraint* constraint);
int WriteJointDisplacement(std::string& out, tnJointImp* joint, int level, int fullName);
int WriteAttribute(std::string& out, tnMaterial* material, const char* base);

// Orders the materials of the segments (in list order) so that each is defined before it is used:
// the materials that stextures and textures refer to come first. Duplicates draw
// "duplicate attributes: %d,%d %s\n" and "duplicate attribute names: %d,%d %s\n" warnings. The
// number of materials, table[0 .. n-1].
int NumberFigureAttributes(gList* segments, std::vector<tnMaterialImp*>& table);

// Writes the materials of the list, in list order, as the user palette at the path the file-finding
// module gives for writing: 1, or 0 without a list, a path or a file that can be written.
int WriteUserPalette(gList* materials);
