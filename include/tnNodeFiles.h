#pragma once
// Node coordinate files: new positions for a surface's nodes, in node order, its topology kept.
// ".apn" is text, one line "x y z" per node; ".bpn" is 3 x n little-endian 32-bit floats. Neither
// has a header: the surface's node count decides how much is read, and what follows is ignored.
// A file is committed only when it was read whole: a short or malformed one changes nothing and
// is reported.
class tnPsurf;

// 1 when every node got a line (a line without some of its three numbers leaves those coordinates
// as they were); 0 when the file cannot be opened (silently) or is short or malformed (error).
int read_apn(tnPsurf* surface, char* path);
// 1 when all 3 x n floats were read; 0 when the file cannot be opened (silently) or is short or
// malformed (error).
int read_bpn(tnPsurf* surface, char* path);
