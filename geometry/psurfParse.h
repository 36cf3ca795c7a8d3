#pragma once
// Inside the psurf reader: the actions the grammar (psurfParser.y) runs as it reduces, over the
// state of one parse (psurfParse.cpp), and the token reader that feeds it (psurfLex.cpp).

class tnPsurf;

namespace psparse {

// Parse defaults and empty element stores, at the start of every parse.
void reset();
// Element stores emptied after a parse; what the surface did not take over is freed.
void rewind();
// 1 when no node was read.
bool noNodes();
// The surface made from what was read; null (reported) when memory is short.
tnPsurf* build();
// One parse of what rpyylex gives: the surface named name, its nodes scaled when scale is given;
// null after an error or without a node.
tnPsurf* parse(const char* name, float* scale);

// readpsurf's reading of a file, in large blocks of its own rather than through the lexer. False
// (nothing said but progress, nothing changed) when the file must be read through the lexer
// instead: a text that gives a message or holds a token this reader leaves to the lexer.
bool readFile(const char* path, float* scale, tnPsurf** surface);

// Csurfs, nodes and node colours.
void startCsurf();
void finishCsurf();
void addNode(float x, float y, float z);
void addColor(float r, float g, float b);

// Edges: numbering from here on, then each edge's two node numbers.
void startEdges();
void addEdge(float head, float tail);

// Faces, curves and patches: a list starts its numbering, an element starts, takes its vertex
// numbers one by one (markVertex), closes at its ";" (options after it may no longer add texture
// pairs or times) and is finished after its trailing options.
void startFaces();
void startFace();
void finishFace();
void startCurves();
void startCurve();
void finishCurve();
void startPatches();
void finishPatch();
void closeElement();
void markVertex(float number);

// Options.
void setAttribute(float number);
void setBig();
void setSmooth(bool smooth);
void addTexturePair(float u, float v);
void setATexture(float number, float u0, float v0, float u1, float v1);
void addTime(float t);
void setCurveResolution(float res);
void setUResolution(float res);
void setUResolutions(float res, float res2);
void setVResolution(float res);
void setVResolutions(float res, float res2);
void setTube(float b0, float b1, float a0, float a1);
void setType(const char* word);
void unrecognized();

// Room for a WORD token's text (cut to 79 characters), kept until the next WORD.
char* poolWord(const char* text);

}  // namespace psparse
