# Writes the test human: python3 make_human.py [vertebrae [figure name [file]]]; the defaults
# write human.fig, and "18 long long_trunk.fig" the variant whose trunk has 19 joints.
# python3 make_human.py --anthro writes anthro_human.fig: the same human with the standard segment
# names and the measurement sites that anthropometric scaling reads.
# python3 make_human.py --skin writes ../skin/skin_human.fig: the anthropometric human with the
# test rig's configuration (found by name in the installed data directories) and the rig posture.
import sys
SKIN = "--skin" in sys.argv[1:]
ANTHRO = "--anthro" in sys.argv[1:] or SKIN
ARGS = [a for a in sys.argv[1:] if a not in ("--anthro", "--skin")]
N = int(ARGS[0]) if len(ARGS) > 0 else (7 if ANTHRO else 17)
NAME = ARGS[1] if len(ARGS) > 1 else "human"
OUT = ARGS[2] if len(ARGS) > 2 else ("../skin/skin_human.fig" if SKIN else
                                     "anthro_human.fig" if ANTHRO else "human.fig")
# The skinned human lives beside its rig and takes the test human's surface from here.
PSURF = "../human/part.pss" if SKIN else "part.pss"
L = []
w = L.append
if SKIN:
    w("/* The skinned test human: the anthropometric test human (written by ../human/make_human.py")
    w("   --skin) with the rig of rig.cfg and its rig posture TPose, the arms held out sideways. */")
elif ANTHRO:
    w("/* The anthropometric test human: the test human with the standard segment names and the sites")
    w("   that body measurements read. Sites are written in the test human's limb frame (x forward, y")
    w("   to the figure's right, z down along limbs and spine); the spine, hand and clavicle segments")
    w("   turn their own axes (each site's location ends in that turn), so every site, joint and")
    w("   posture sits where it sits on the test human. */")
else:
    w("/* The test human: the named segments, sites and joints of a standing human. Every limb runs")
    w("   along its segments' local z; the root placement turns local z to world down, local x forward")
    w("   (world x) and local y to the figure's right (world z). Each segment carries a small block. */")
w("figure %s {" % NAME)
segs = []
# Anthropometric names and frames: the spine segments get x across, y along the spine, z front to
# back; the hand segments x across the palm, y along the fingers, z through the palm; the clavicles
# x forward, y up, z along the clavicle.
SPINE_NAMES = ["l5", "l3", "l1", "t10", "t6", "t1", "upper_torso"]
SPINE_LENGTHS = [6, 6, 6, 7, 7, 7, 12]
Q_SPINE, Q_HAND, Q_CLAVICLE = "xyz(-90, 0, -90)", "xyz(-90, 0, 0)", "xyz(90, 0, 0)"
RENAME = {}
FRAME = {}
EXTRA = {}
if ANTHRO:
    for k, n in enumerate(SPINE_NAMES[:N]):
        RENAME["vertebra_%d" % (k + 1)] = n
        if n != "upper_torso":
            FRAME[n] = Q_SPINE
    for side, s in (("left", -1), ("right", 1)):
        RENAME.update({"%s_upperarm" % side: "%s_upper_arm" % side,
                       "%s_forearm" % side: "%s_lower_arm" % side,
                       "%s_thigh" % side: "%s_upper_leg" % side,
                       "%s_shank" % side: "%s_lower_leg" % side})
        FRAME["%s_clavicle" % side] = Q_CLAVICLE
        FRAME["%s_palm" % side] = Q_HAND
        for f in range(4):
            for j in range(3):
                FRAME["%s_finger%d%d" % (side, f, j)] = Q_HAND
        for j in range(3):
            FRAME["%s_thumb%d" % (side, j)] = Q_HAND
        EXTRA.update({
            "%s_clavicle" % side: [("acromion", (0, 16 * s, -1))],
            "%s_upper_arm" % side: [("proximal", (0, 0, 0)), ("distal", (0, 0, 30)),
                                    ("acromion", (0, 0, -3)), ("deltoid", (0, 5 * s, 3)),
                                    ("left", (0, -4, 15)), ("right", (0, 4, 15)),
                                    ("back", (-4.5, 0, 10)), ("front", (4.5, 0, 10))],
            "%s_lower_arm" % side: [("proximal", (0, 0, 0)), ("distal", (0, 0, 26)),
                                    ("elbow", (-2, 0, 1)), ("left", (0, -3, 10)),
                                    ("right", (0, 3, 10)), ("back", (-2.5, 0, 10)),
                                    ("front", (2.5, 0, 10))],
            "%s_palm" % side: [("left", (-4, 0, 4)), ("right", (4, 0, 4)), ("back", (0, 1.5, 4)),
                               ("front", (0, -1.5, 4))],
            "%s_upper_leg" % side: [("proximal", (0, 0, 0)), ("distal", (-5, 0, 42)),
                                    ("left", (0, -7, 15)), ("right", (0, 7, 15)),
                                    ("back", (-8, 0, 15)), ("front", (8, 0, 15))],
            "%s_lower_leg" % side: [("proximal", (0, 0, 0)), ("distal", (0, 0, 40)),
                                    ("knee", (5, 0, 2)), ("left", (0, -5, 12)),
                                    ("right", (0, 5, 12)), ("back", (-5, 0, 12))],
            "%s_foot" % side: [("proximal", (0, 0, 0)), ("normal", (3, 0, 8)), ("left", (6, -5, 7)),
                               ("right", (6, 5, 7))],
        })
    EXTRA.update({
        "lower_torso": [("distal", (0, 0, 12)), ("rhip_lateral", (0, 16, 5)), ("butt", (-12, 0, 8)),
                        ("front", (10, 0, 2)), ("left_side", (0, -17, 5)),
                        ("right_side", (0, 17, 5))],
        "l5": [("proximal", (0, 0, 0)), ("back", (-10, 0, -3)), ("front", (10, 0, -3)),
               ("left", (0, -14, -3)), ("right", (0, 14, -3))],
        "t10": [("back", (-10, 0, -3))],
        "t1": [("distal", (0, 0, -7))],
        "neck": [("proximal", (0, 0, 0)), ("back", (-5, 0, -4)), ("front", (5, 0, -4)),
                 ("base_rt", (0, 6, 0))],
        "bottom_head": [("proximal", (0, 0, 0)), ("top", (2, 0, -15)), ("menton", (9, 0, 8)),
                        ("back", (-9, 0, -6)), ("front", (10, 0, -6)), ("left", (0, -7.5, -6)),
                        ("right", (0, 7.5, -6)), ("tragion_left", (0, -7, -5))],
    })
def name_of(s):
    return RENAME.get(s, s)
# A segment.site name with its segment renamed.
def at(ref):
    s, _, rest = ref.partition(".")
    return name_of(s) + ("." + rest if rest else "")
def location(segname, loc, turn=None):
    parts = [] if turn is None else [turn]
    if loc:
        parts.append("trans(%g, %g, %g)" % loc)
    if segname in FRAME:
        parts.append(FRAME[segname])
    return " * ".join(parts)
def seg(name, sites):
    name = name_of(name)
    w("    segment %s { psurf = \"%s\"; }" % (name, PSURF))
    for s, loc in sites + EXTRA.get(name, []):
        text = location(name, loc, PROXIMAL_TURN if (name, s) == ("lower_torso", "proximal") else None)
        if text:
            w("    site %s.%s { location = %s; }" % (name, s, text))
        else:
            w("    site %s.%s { }" % (name, s))
# A site with a turn of its own in the test human's limb frame.
def turned_site(segname, s, turn, loc):
    segname = name_of(segname)
    w("    site %s.%s { location = %s; }" % (segname, s, location(segname, loc, turn)))
# In the scaling pose (seated, root at the lower torso's proximal site) the anthropometric human
# stands upright with x across, y up and z forward only when that site is turned half round x.
PROXIMAL_TURN = "xyz(180, 0, 0)" if ANTHRO else None
JOINTS = []
def joint(name, a, b, typ, lo, hi):
    JOINTS.append((name, lo, hi))
    w("    joint %s {" % name)
    w("        connect %s to %s;" % (at(a), at(b)))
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
# The anthropometric human's clavicles hang from its upper torso, the top of its trunk.
CLAVICLE_ON = N if ANTHRO else N - 2
for k in range(1, N + 1):
    length = SPINE_LENGTHS[k - 1] if ANTHRO else 3
    sites = [("base", None), ("top", (0, 0, -length))]
    if k == CLAVICLE_ON:
        z = 2 - length if ANTHRO else -2
        sites += [("left_clavicle", (0, -2, z)), ("right_clavicle", (0, 2, z))]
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
    joint("%s_clavicle" % side, "vertebra_%d" % CLAVICLE_ON + ".%s_clavicle" % side, "%s_clavicle.base" % side,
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
if SKIN:
    # The rig posture lives in a posture file, so that posing the figure in it reads it again:
    # every joint straight (or as near as its limits allow), the arms held out sideways.
    w("    mesh = \"rig.cfg\";")
    w("    postureref [\"skin_tpose.post\"] TPose;")
    ARMS = {"left_shoulder": (90, 0, 0), "right_shoulder": (-90, 0, 0)}
    P = ["/*", " * Posture file \"skin_tpose.post\"", " * The skinned test human's rig posture: every joint straight, the arms held out sideways.", " */", "posture {", "    user_defined = 1;"]
    for name, lo, hi in JOINTS:
        values = ARMS.get(name, tuple(min(max(0, l), h) for l, h in zip(lo, hi)))
        P.append("    joint %s->displacement = (%s);" % (name, ", ".join("%g" % v for v in values)))
    P += ["", "};"]
    open(OUT.replace("skin_human.fig", "skin_tpose.post"), "w").write("\n".join(P) + "\n")
w("    root = %s.lower_torso.proximal;" % NAME)
# The root site's own turn is taken back out, so both humans stand in the same place.
w("    location = %s * trans(0, 95, 0);" % ("xyz(-90, 0, 0)" if ANTHRO else "xyz(90, 0, 0)"))
w("}")
open(OUT, "w").write("\n".join(L) + "\n")
