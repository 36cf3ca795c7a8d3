#pragma once
// The writers of whole description-language files.

class gList;

// Writes the materials of the list, in list order, as the user palette at the path the file-finding
// module gives for writing: 1, or 0 without a list, a path or a file that can be written.
int WriteUserPalette(gList* materials);
