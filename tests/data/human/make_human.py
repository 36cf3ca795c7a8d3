# Writes the test human: python3 make_human.py [vertebrae [figure name [file]]]; the defaults
# write human.fig, and "18 long long_trunk.fig" the variant whose trunk has 19 joints.
import sys
N = int(sys.argv[1]) if len(sys.argv) > 1 else 17
NAME = sys.argv[2] if len(sys.argv) > 2 else "human"
OUT = sys.argv[3] if len(sys.argv) > 3 else "human.fig"
L = []
w = L.append
w("/* The test human: the named segments, sites and joints of a standing human. Every limb runs")
w("   along its segments' local z; the root placement turns local z to world down, local x forward")
w("   (world x) and local y to the figure's right (world z). Each segment carries a small block. */")
w("figure %s {" % NAME)
segs = []
def seg(name, sites):
    w("    segment %s { psurf = \"part.pss\"; }" % name)
    for s, loc in sites:
        if loc:
            w("    site %s.%s { location = trans(%g, %g, %g); }" % ((name, s) + loc))
        else:
            w("    site %s.%s { }" % (name, s))
def joint(name, a, b, typ, lo, hi):
    w("    joint %s {" % name)
    w("        connect %s to %s;" % (a, b))
    w("        type = %s;" % typ)
    w("        llimit = (%s);" % ", ".join("%g" % v for v in lo))
    w("        ulimit = (%s);" % ", ".join("%g" % v for v in hi))
    w("    }")
R3 = "R(x) * R(y) * R(z)"
# Trunk joints bend forward on DOF 0 (about the figure's left), twist on DOF 1 and bend sideways on
# DOF 2 (about the figure's back), as a vertical torso expects of them.
SPINE = "R(-y) * R(z) * R(-x)"
seg("lower_torso", [("proximal", None), ("h_point", (0, 0, 5)), ("waist", (0, 0, -6)),
                    ("left_hip", (0, -9, 5)), ("right_hip", (0, 9, 5)),
                    ("left_hiphandle", (0, -12, 3)), ("right_hiphandle", (0, 12, 3))])
for k in range(1, N + 1):
    sites = [("base", None), ("top", (0, 0, -3))]
    if k == N - 2:
        sites += [("left_clavicle", (0, -2, -2)), ("right_clavicle", (0, 2, -2))]
    seg("vertebra_%d" % k, sites)
joint("waist", "lower_torso.waist", "vertebra_1.base", SPINE, (-8, -6, -5), (10, 6, 5))
for k in range(2, N + 1):
    # a few joints differ so that the spread of a bend depends on the limits
    hi = (10 + (k % 3), 6, 5 + (k % 2))
    joint("spine_%d" % k, "vertebra_%d.top" % (k - 1), "vertebra_%d.base" % k, SPINE, (-8, -6, -5),
          hi)
# "neck.distal" is the frame in which the head's aim is measured: the head looks along its +x,
# turns toward +y (the figure's left) on DOF 0 and toward -z (down) on DOF 1, against the eyes'
# senses, so that the eyes give back what the head takes over.
seg("neck", [("base", None), ("top", (0, 0, -8))])
w("    site neck.distal { location = xyz(180, 0, 0) * trans(0, 0, -8); }")
joint("base_of_neck", "vertebra_%d.top" % N, "neck.base", SPINE, (-8, -6, -5), (10, 6, 5))
seg("bottom_head", [("base", None), ("left_eye_socket", (8, -3, -8)),
                    ("right_eye_socket", (8, 3, -8)), ("sight", (10, 0, -8))])
# The eyes' aiming frames: at the sockets, looking along +y, turning toward +z (the figure's
# right) on DOF 0 and toward -x (up) on DOF 1.
for side, s in (("left", -1), ("right", 1)):
    w("    site bottom_head.%s_eyeball { location = xyz(-90, 0, -90) * trans(8, %g, -8); }"
      % (side, 3 * s))
joint("atlanto_occipital", "neck.top", "bottom_head.base", "R(-z) * R(-y) * R(x)", (-30, -30, -30),
      (30, 30, 30))
for side, s in (("left", -1), ("right", 1)):
    seg("%s_eyeball" % side, [("base", None), ("sight", (1, 0, 0))])
    joint("%s_eyeball" % side, "bottom_head.%s_eye_socket" % side, "%s_eyeball.base" % side,
          "R(z) * R(y)", (-40, -40), (40, 40))
for side, s in (("left", -1), ("right", 1)):
    seg("%s_clavicle" % side, [("base", None), ("shoulder", (0, 15 * s, 0))])
    joint("%s_clavicle" % side, "vertebra_%d" % (N - 2) + ".%s_clavicle" % side, "%s_clavicle.base" % side,
          "R(x) * R(z)", (-90, -90), (90, 90))
    seg("%s_upperarm" % side, [("base", None), ("elbow", (0, 0, 30))])
    joint("%s_shoulder" % side, "%s_clavicle.shoulder" % side, "%s_upperarm.base" % side, R3,
          (-180, -180, -180), (180, 180, 180))
    seg("%s_forearm" % side, [("base", None), ("wrist", (0, 0, 26))])
    joint("%s_elbow" % side, "%s_upperarm.elbow" % side, "%s_forearm.base" % side,
          "R(z) * R(y)", (-80, 0), (80, 150))
    seg("%s_palm" % side, [("base", None), ("palmcenter", (0, 0, 5)), ("thumb", (2, 0, 3))] +
        [("finger%d" % f, (-3 + 2 * f, 0, 8)) for f in range(4)])
    joint("%s_wrist" % side, "%s_forearm.wrist" % side, "%s_palm.base" % side,
          "R(x) * R(y)", (-60, -70), (60, 70))
# Fingers: segments "left_finger12" (finger 1, part 2), joints "lmidfinger12"; thumbs likewise.
fingers = ["index", "mid", "ring", "pin"]
for side, s in (("left", -1), ("right", 1)):
    for f in range(4):
        parent = "%s_palm.finger%d" % (side, f)
        for j in range(3):
            name = "%s_finger%d%d" % (side, f, j)
            seg(name, [("base", None), ("tip", (0, 0, 2))])
            joint("%s%sfinger%d%d" % (side[0], fingers[f], f, j), parent, name + ".base",
                  "R(y)", (-10,), (90,))
            parent = name + ".tip"
    parent = "%s_palm.thumb" % side
    for j in range(3):
        name = "%s_thumb%d" % (side, j)
        seg(name, [("base", None), ("tip", (0, 0, 2))])
        joint("%sthumb%d" % (side[0], j), parent, name + ".base", "R(y)", (-10,), (90,))
        parent = name + ".tip"
for side, s in (("left", -1), ("right", 1)):
    seg("%s_thigh" % side, [("base", None), ("knee", (0, 0, 42))])
    joint("%s_hip" % side, "lower_torso.%s_hip" % side, "%s_thigh.base" % side, R3,
          (-120, -45, -45), (30, 45, 45))
    seg("%s_shank" % side, [("base", None), ("ankle", (0, 0, 40))])
    joint("%s_knee" % side, "%s_thigh.knee" % side, "%s_shank.base" % side,
          "R(z) * R(y)", (-30, 0), (30, 150))
    seg("%s_foot" % side, [("base", None), ("distal", (0, 0, 8)), ("heel", (-5, 0, 8)),
                           ("toes", (15, 0, 8))])
    joint("%s_ankle" % side, "%s_shank.ankle" % side, "%s_foot.base" % side,
          "R(y) * R(x)", (-40, -25), (40, 25))
    seg("%s_toes" % side, [("base", None), ("toetip", (5, 0, 0))])
    # The toes site looks ahead (z forward, y up), as the feet's balance and body frames expect.
    w("    site %s_toes.distal { location = xyz(-90, 90, 0) * trans(3, 0, 0); }" % side)
    joint("%s_toes" % side, "%s_foot.toes" % side, "%s_toes.base" % side, "R(y)", (-30,), (60,))
w("    root = %s.lower_torso.proximal;" % NAME)
w("    location = xyz(90, 0, 0) * trans(0, 95, 0);")
w("}")
open(OUT, "w").write("\n".join(L) + "\n")
