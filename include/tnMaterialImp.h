#pragma once
// Materials: named colour, shading and texture records, each owned by the scene or a figure.

class gList;

class tnMaterialImp {
public:
    // Every material in existence, in construction order; null while there is none.
    static gList* list();
    // After an environment read: moves the materials parsed at scene level into the live registry;
    // 1.
    static int loadScene();
    // Reads the user palette and merges its scene materials into the live registry; 1 when a
    // palette was read.
    static int loadUserPalette();

private:
    static gList* _list;
};
