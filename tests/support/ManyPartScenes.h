#pragma once
// Scene texts that grow in one direction each: many figures, many scene materials, many figures
// with materials of their own, many point constraints, many joint motions. The scale tests read and
// write them at a small size; the scene benchmark times them at two sizes ten times apart.
#include <string>

namespace manyparts {

// A one-triangle surface of one attribute slot: segments that use a material need a surface.
inline std::string triangleSurface() { return "0 0 0,\n1 0 0,\n0 1 0\n;;\n1 2 3;\n;;\n"; }

// A figure of the segments seg0 .. seg(parts-1) in a chain of three-rotation joints.
inline std::string chainFigure(const std::string& name, int parts, const std::string& extra = "")
{
    std::string text = "figure " + name + " {\n" + extra;
    for (int s = 0; s < parts; ++s) {
        const std::string seg = "seg" + std::to_string(s);
        text += "    segment " + seg + " { }\n    site " + seg + ".in { }\n";
        text += "    site " + seg + ".out { location = trans(0 cm, " + std::to_string(s % 5 + 1) +
                " cm, 0 cm); }\n";
    }
    for (int j = 0; j + 1 < parts; ++j)
        text += "    joint j" + std::to_string(j) + " {\n        connect seg" + std::to_string(j) +
                ".out to seg" + std::to_string(j + 1) + ".in;\n        type = R(x) * R(y) * R(z);\n" +
                "        displacement = (" + std::to_string(j % 7) + " deg, 5 deg, -" +
                std::to_string(j % 3) + " deg);\n    }\n";
    return text + "    root = seg0.in;\n}\n";
}

// Figures of 8 segments and 7 three-rotation joints, each placed apart.
inline std::string figures(int count)
{
    std::string text;
    for (int f = 0; f < count; ++f) {
        const std::string name = "fig" + std::to_string(f);
        text += chainFigure(name, 8);
        text += "figure " + name + "->location = trans(" + std::to_string(f % 17) + " cm, 0 cm, " +
                std::to_string(f / 17) + " cm);\n";
    }
    return text;
}

// One figure of count segments, each of its own scene material.
inline std::string sceneMaterials(int count, const std::string& surface)
{
    std::string text;
    for (int m = 0; m < count; ++m)
        text += "attribute paint" + std::to_string(m) + " { color = (" + std::to_string(m % 10) +
                " / 10, 0.5, 1); }\n";
    text += "figure painted {\n";
    for (int s = 0; s < count; ++s)
        text += "    segment s" + std::to_string(s) + " { psurf = \"" + surface +
                "\"; attribute = paint" + std::to_string(s) + "; }\n";
    return text + "    site s0.in { }\n    root = s0.in;\n}\n";
}

// Figures of two segments, each segment of a material of the figure's own; the material names
// repeat from figure to figure.
inline std::string ownMaterials(int count, const std::string& surface)
{
    std::string text;
    for (int f = 0; f < count; ++f) {
        text += "figure owner" + std::to_string(f) + " {\n";
        text += "    attribute skin { color = (1, " + std::to_string(f % 10) + " / 10, 0); }\n";
        text += "    attribute cloth { color = (0, 0, " + std::to_string(f % 4) + " / 4); }\n";
        text += "    segment body { psurf = \"" + surface + "\"; attribute = skin; }\n";
        text += "    segment coat { psurf = \"" + surface + "\"; attribute = cloth; }\n";
        text += "    site body.in { }\n    site coat.in { }\n";
        text += "    joint wear { connect body.in to coat.in; }\n    root = body.in;\n}\n";
    }
    return text;
}

// Point constraints from the sites of one figure to sites of the world; some are named alike, so
// that the names the reader numbers show.
inline std::string constraints(int count)
{
    std::string text = chainFigure("arm", 4);
    for (int t = 0; t < 4; ++t)
        text += "site world.target" + std::to_string(t) + " { location = trans(" +
                std::to_string(10 * t) + " cm, 5 cm, 0 cm); }\n";
    for (int c = 0; c < count; ++c) {
        const std::string name = c == 4 || c == 9 || c == 14 ? "pull" : "reach" + std::to_string(c);
        text += "constraint " + name + " {\n    endeffector = (site)arm.seg" +
                std::to_string(c % 4) + ".out;\n    goal = (site)world.target" +
                std::to_string(c % 4) + ";\n    type = point_to_point;\n    weight = " +
                std::to_string(c % 3 + 1) + ";\n}\n";
    }
    return text;
}

// Joint motions of one figure whose start times repeat and go back and forth, so that the
// timeline's order of equal start times shows.
inline std::string motions(int count)
{
    std::string text = chainFigure("bob", 4);
    for (int m = 0; m < count; ++m)
        text += "motion turn" + std::to_string(m) + " {\n    figure = (figure)bob;\n" +
                "    type = \"joint\";\n    starttime = " + std::to_string((m * 7) % 13) +
                " sec;\n    duration = " + std::to_string(m % 3 + 1) + " sec;\n" +
                "    data = (1, (joint)bob.j" + std::to_string(m % 3) + ", (" +
                std::to_string(m % 90) + " deg, 0 deg, 0 deg));\n}\n";
    return text;
}

}  // namespace manyparts
