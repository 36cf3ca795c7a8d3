#pragma once
// Text of a figure whose segment "paths" carries a path: the sites base, point and one site per
// location (pnt0, pnt1 ...), then the segment's path field.
#include <string>
#include <vector>

inline std::string walkFigure(const std::vector<std::string>& siteLocations,
                              const std::string& field, const std::string& figure = "walk")
{
    std::string text = "figure " + figure +
        " {\n    segment paths { }\n    site paths.base { }\n"
        "    site paths.point { }\n";
    for (size_t i = 0; i < siteLocations.size(); i++)
        text += "    site paths.pnt" + std::to_string(i) + " { location = " + siteLocations[i] +
            "; }\n";
    return text + "    segment paths {\n        " + field + "\n    }\n}\n";
}
