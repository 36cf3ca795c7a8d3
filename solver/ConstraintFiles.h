#pragma once
// ConstraintFiles: constraints filed under the addresses of the objects they name (a goal's site
// or segment; a start joint and the joints of a chain), so that the constraints that may name one
// object are found without walking every constraint of the scene. An address is compared, never
// dereferenced: a caller checks each constraint found against the object itself.
#include <set>
#include <utility>
#include <vector>

class tnConstraint;

class ConstraintFiles {
public:
    // Files of goals, of end effectors and of joints; never freed, since constraints may outlive
    // static destruction.
    static ConstraintFiles& goals();
    static ConstraintFiles& ends();
    static ConstraintFiles& joints();

    // The constraint leaves the keys it was under and is filed under the new ones.
    void refile(tnConstraint* constraint, std::vector<const void*>& filed,
                std::vector<const void*> keys);
    // The same from keys the caller reuses; they are put in order in place.
    void refileFrom(tnConstraint* constraint, std::vector<const void*>& filed,
                    std::vector<const void*>& keys);
    // The constraints filed under the key, once each, in the scene's order; those the scene no
    // longer lists are left out.
    std::vector<tnConstraint*> listedUnder(const std::vector<const void*>& keys) const;
    // Whether no constraint is filed.
    bool empty() const { return m_files.empty(); }

private:
    // Puts the keys in order, once each; whether they differ from the filed ones, which they
    // then replace in the files.
    bool moved(tnConstraint* constraint, const std::vector<const void*>& filed,
               std::vector<const void*>& keys);

    std::set<std::pair<const void*, tnConstraint*>> m_files;
};
