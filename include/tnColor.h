#pragma once
// Colour conversions between RGB floats, HSV floats, grey levels and packed integers.
// RGB and HSV components lie in 0..1; the hue is a fraction of a full turn on a warped wheel (red
// to yellow spans 120 degrees, yellow to green 60, green to cyan and cyan to blue 30 each, blue to
// magenta and magenta to red 60 each). A packed colour holds r, g and b as 0..255 in bits 0-7, 8-15
// and 16-23.

// The RGB colour of an HSV colour; s == 0 gives the grey (v, v, v). A hue beyond two full turns
// writes nothing.
void hsvtorgb(float h, float s, float v, float* r, float* g, float* b);
// The HSV colour of an RGB colour, the inverse of hsvtorgb.
void rgbtohsv(float r, float g, float b, float* h, float* s, float* v);
// gray = 0.3 r + 0.59 g + 0.11 b.
void rgbtogray(float* gray, float r, float g, float b);
// Replaces a packed colour by the inverted grey of it.
void tobw(int* packed);
// Packs three components of 0..1 (truncated, not limited).
void c3ftocpack(long* packed, const float* rgb);
void cpacktoc3f(float* rgb, long packed);
