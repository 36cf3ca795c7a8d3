#pragma once
// Inside the language: the segment block's "path" field, read and written.
#include <cstdio>
#include <string>

struct Tamkey;
class tnSegmentImp;
class tnValue;

// The field's action: hands the value list and the block's segment to assign_path.
int tamfield_path(Tamkey* key, tnValue* value, void* object, int index);
// Writes a path segment's path as its "path" field at the indentation level: 1, or 0 (nothing
// written) for a segment without a path of at least two points, which could not be read back.
int WritePathField(FILE* file, tnSegmentImp* segment, int level);
// The same text appended to out.
int WritePathField(std::string& out, tnSegmentImp* segment, int level);
