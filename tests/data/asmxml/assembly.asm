# A lid on a box with two screws.
asmxml 1
occ "box" "Box" "box" - 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
occ "lid" "Lid 2.0" "lid" "box" 1 0 0 0 0 0 1 0 0 -1 0 0 0 0.25 0 1
occ "s1" "Screw M3" "screw" "lid" 1 0 0 0 0 1 0 0 0 0 1 0 0.1 0 0.05 1
occ "s2" "Screw M3" "screw" "lid" 1 0 0 0 0 1 0 0 0 0 1 0 -0.1 0 0.05 1
occ "air" - - - 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
