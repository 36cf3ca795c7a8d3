#pragma once
// The flat functions over materials, which the description language calls attributes.

class tnMaterial;
class tnMaterialImp;

// The scene's material of that name, or a new scene material.
tnMaterialImp* NewAttribute(const char* name);
// The number of materials in existence.
int CountAttributes();
// The material's base colour into rgb; a null material is reported and rgb left alone.
void GetAttributeColor(tnMaterial* material, float rgb[3]);
// Sets the material's base colour; a null material is reported.
void SetAttributeColor(tnMaterial* material, float r, float g, float b);
// A scene material by name ("red", "scene.red"), or a figure's ("bob.red"); null when none.
tnMaterialImp* FindAttribute(const char* name);

// Splits an ambient and a diffuse colour into a base colour rgb (the diffuse colour over its
// largest component) and the factors kd (that component) and ka. 0 when the ambient colour is not
// a multiple of the diffuse one: then kd 1, ka 0 and rgb the diffuse colour. 1 otherwise. 0 with
// an error, the results untouched, for a null argument or a colour that is not finite.
int getambientdiffuse(float* ka, float* kd, float rgb[3], const float ambient[3],
                      const float diffuse[3]);
