#pragma once
// The names a figure file gives the materials it defines whose own names another material of the
// file already takes: the file names them all plainly, so two of one name would read back as one.
#include <map>
#include <string>
#include <vector>

class tnMaterial;
class tnMaterialImp;

class tnMaterialAliases {
public:
    using Names = std::map<const tnMaterial*, std::string>;

    // In force while it stands; the writers name the materials by it.
    explicit tnMaterialAliases(Names names) : m_kept(current()) { current() = std::move(names); }
    ~tnMaterialAliases() { current() = std::move(m_kept); }
    tnMaterialAliases(const tnMaterialAliases&) = delete;
    tnMaterialAliases& operator=(const tnMaterialAliases&) = delete;

    // The name the file gives the material instead of its own; null when it keeps its own.
    static const std::string* of(const tnMaterial* material)
    {
        auto found = current().find(material);
        return found == current().end() ? nullptr : &found->second;
    }

private:
    static Names& current()
    {
        static Names names;
        return names;
    }

    Names m_kept;
};

// Each material of the list under its legal name, set apart by the first free "_n" where another
// of the list legalises alike: a material whose name is legal already keeps it, the others take
// theirs in list order.
tnMaterialAliases::Names distinctMaterialNames(const std::vector<tnMaterialImp*>& scope);

// The names writtenMaterialName gives those of the materials whose own names are not legal, each
// among its figure's materials or the scene's, every list named once: a writer of many materials
// puts them in force rather than have each material's list named again.
tnMaterialAliases::Names writtenMaterialNames(const std::vector<const tnMaterialImp*>& materials);
