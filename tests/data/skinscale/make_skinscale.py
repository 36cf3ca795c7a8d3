# Writes the skinned human on which smooth-skin anthropometric scaling is tested: python3
# make_skinscale.py, run in this folder. It writes
#   skinscale_human.fig              the figure "human" (segments, sites, joints, properties)
#   skinscale_tpose.post             its rig posture TPose: every joint at 0, the arms held out
#   skinscale_seated_erect.post      hips and knees at 90 degrees, arms down, elbows at 90
#   skinscale_stand_straight.post    standing, arms down
#   skinscale.cfg and the rig files it names (skeleton, meshes, materials, mesh names, landmarks)
#   skinscale_dims.txt               the 49 body dimensions the rig was designed to measure
#   skinscale_measurements.txt       the 26 standard measurements at the fixed measuring location
#
# Everything is laid out in body coordinates, which are also the world coordinates of the rig's
# mesh state: x to the figure's left, y up from the floor, z to the front, every joint at 0 (the
# arms held out sideways, palms down). The root site "lower_torso.proximal" (the seat) has x to
# the front, y to the left and z up, and the figure stands with it at xyz(-90, 0, -90), as the
# rig root places it; the standard measurements place it at nearly that rotation, so breadths come
# out along world x, heights along y and depths along z there too.
#
# Frames of the parts (zero pose, body axes):
#   lower torso, neck, head, upper torso: x front, y left, z up
#   h-point: x left, y up, z front; spine segments l5 ... t1: x left, y up (the spine), z front,
#     their sites "l5.proximal" and "t1.distal" turned like the lower torso (z up the spine)
#   legs, feet and toes (both sides): x front, y right, z down the limb, as the human model's
#     foot sites have it; "foot.normal" on the sole turned with z up
#   right clavicle and arm: x front, y up, z to the right, along the limb
#   left clavicle and arm: x front, y down, z to the left, along the limb
#   palms and fingers: x across the palm (to the front), y along the hand, z through the palm;
#     the palm's root site "palm.base" turned like the forearm (z along the hand)
#   eyeballs: y along the line of sight
# Matrices are row-vector 4x4 lists as the library keeps them: a point p in a frame F is p x F,
# row 3 is the translation, and a child's global frame is its local frame times its parent's.
import math
import os

# ---------------------------------------------------------------------------------------------
# Row-vector matrices.


def ident():
    return [[1.0 if i == j else 0.0 for j in range(4)] for i in range(4)]


def mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def elementary(axis, angle):
    """Rotation about a coordinate axis by angle (radians) in the library's sense (x: y to z)."""
    m = ident()
    c, s = math.cos(angle), math.sin(angle)
    a, b = (axis + 1) % 3, (axis + 2) % 3
    m[a][a], m[a][b], m[b][a], m[b][b] = c, s, -s, c
    return m


def xyz_rad(a, b, c):
    """The description language's xyz(): Rz(c) Ry(b) Rx(a), as gMatrix::setRotation builds it."""
    return mul(elementary(2, c), mul(elementary(1, b), elementary(0, a)))


def xyz_of(m):
    """Angles (degrees) of xyz() that give m's rotation."""
    sb = max(-1.0, min(1.0, m[2][0]))
    b = math.asin(sb)
    if abs(math.cos(b)) > 1e-9:
        a = math.atan2(-m[2][1], m[2][2])
        c = math.atan2(-m[1][0], m[0][0])
    else:
        a = 0.0
        c = math.atan2(m[0][1], m[1][1])
    return tuple(math.degrees(v) for v in (a, b, c))


def translation(m):
    return m[3][:3]


def with_translation(m, t):
    out = [row[:] for row in m]
    out[3] = [t[0], t[1], t[2], 1.0]
    return out


def inv_rigid(m):
    r = [[m[j][i] for j in range(3)] for i in range(3)]
    t = m[3][:3]
    out = ident()
    for i in range(3):
        for j in range(3):
            out[i][j] = r[i][j]
    for j in range(3):
        out[3][j] = -sum(t[k] * r[k][j] for k in range(3))
    return out


def point(p, m):
    return [sum(p[k] * m[k][j] for k in range(3)) + m[3][j] for j in range(3)]


def direction(p, m):
    return [sum(p[k] * m[k][j] for k in range(3)) for j in range(3)]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


def add(a, b):
    return [x + y for x, y in zip(a, b)]


def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def scale(v, f):
    return [x * f for x in v]


def frame(x, y, origin):
    """The frame with axes x, y and x cross y at origin (body coordinates)."""
    m = ident()
    z = cross(x, y)
    for i, axis in enumerate((x, y, z)):
        m[i][:3] = list(axis)
    m[3][:3] = list(origin)
    return m


def fmt(v):
    text = "%.6f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


# ---------------------------------------------------------------------------------------------
# Body axes and part frames.

LEFT, RIGHT, UP, DOWN, FRONT, BACK = [1, 0, 0], [-1, 0, 0], [0, 1, 0], [0, -1, 0], [0, 0, 1], [0, 0, -1]
AXES = {
    "trunk": (FRONT, LEFT),      # x front, y left, z up
    "hpoint": (LEFT, UP),        # x left, y up, z front
    "spine": (LEFT, UP),         # the spine segments: the same axes
    "leg": (FRONT, RIGHT),       # z down the limb
    "arm_right": (FRONT, UP),    # z along the arm, to the right
    "arm_left": (FRONT, DOWN),   # z along the arm, to the left
    "palm_right": (FRONT, RIGHT),  # y along the hand, z palmar
    "palm_left": (FRONT, LEFT),    # y along the hand, z dorsal
    "eyeball": (RIGHT, FRONT),   # y along the line of sight, z up
    "sight": (RIGHT, UP),        # the head's sight: y up, z back
    "toes_distal": (LEFT, UP),   # z ahead, y up
    "foot_across": (LEFT, BACK),  # x across the foot, z up
}


def axes(kind):
    x, y = AXES[kind]
    return list(x), list(y)


SIDES = (("right", "R", -1), ("left", "L", 1))  # name, bone suffix, sign of body x


def arm_axes(side):
    return axes("arm_right" if side == "right" else "arm_left")


def palm_axes(side):
    return axes("palm_right" if side == "right" else "palm_left")


def thumb_axes(side, s):
    """The thumb runs 35 degrees off the hand's axis toward the front; z through the palm as the
    palm's."""
    a = math.radians(35)
    y = unit([s * math.cos(a), 0, math.sin(a)])
    z = list(DOWN) if side == "right" else list(UP)
    return cross(y, z), y


# ---------------------------------------------------------------------------------------------
# The design: the body dimensions the rig measures (cm, kg), in the order of the dimension record.

DIMS = [
    ("HEAD_B", 15.4), ("HEAD_D", 19.7), ("HEAD_H", 23.1), ("NECK_B", 11.8), ("NECK_D", 12.6),
    ("NECK_L", 9.4), ("BICEP_B", 10.2), ("BICEP_D", 11.1), ("ELBOW_B", 7.3), ("ELBOW_D", 8.6),
    ("WRIST_B", 5.7), ("WRIST_D", 4.1), ("BICEP_L", 33.6), ("FOREARM_L", 26.7), ("HAND_B", 8.9),
    ("HAND_D", 3.2), ("HAND_L", 19.3), ("CHEST_B", 32.4), ("CHEST_ANT_D", 13.4),
    ("CHEST_PST_D", 10.6), ("WAIST_B", 29.8), ("WAIST_ANT_D", 12.2), ("WAIST_PST_D", 8.7),
    ("FULL_TORSO_L", 52.1), ("TORSO_L", 43.9), ("PELVIS_H", 8.2), ("BUTT_B", 35.6),
    ("BUTT_ANT_D", 9.9), ("BUTT_PST_D", 14.7), ("THIGH_INT_B", 16.9), ("THIGH_INT_D", 18.3),
    ("THIGH_B", 15.2), ("THIGH_D", 16.4), ("KNEE_B", 10.5), ("KNEE_D", 10.8), ("CALF_B", 11.4),
    ("CALF_D", 12.1), ("ANK_MIN_B", 6.4), ("ANK_MIN_D", 7.8), ("ANKLE_B", 7.1), ("ANKLE_D", 9.6),
    ("THIGH_L", 43.4), ("CALF_L", 41.7), ("FOOT_B", 9.8), ("FOOT_L", 26.4), ("FOOT_H", 7.6),
    ("HT", 175.0), ("WT", 72.5), ("HEAD_TOP_H", 20.8),
]
D = dict(DIMS)
assert len(DIMS) == 49
assert len(set(v for _, v in DIMS)) == 49, "every designed dimension is distinct"

# Heights along the body's centre line: the vertical chain adds up to the stature.
Y_FLOOR = 0.0
Y_ANKLE = D["FOOT_H"]
Y_KNEE = Y_ANKLE + D["CALF_L"]
Y_HIP = Y_KNEE + D["THIGH_L"]              # the h-point and the hip joints
Y_SEAT = Y_HIP - 8.6                        # "lower_torso.proximal", the root and seat
Y_WAIST = Y_HIP + D["PELVIS_H"]            # "lower_torso.distal" = "l5.proximal"
SPINE = [("l5", 3.0), ("l4", 3.0), ("l3", 2.9), ("l2", 2.9), ("l1", 2.8), ("t12", 2.7),
         ("t11", 2.7), ("t10", 2.6), ("t9", 2.6), ("t8", 2.5), ("t7", 2.5), ("t6", 2.4),
         ("t5", 2.4), ("t4", 2.3), ("t3", 2.3), ("t2", 2.2), ("t1", 2.1)]
assert abs(sum(l for _, l in SPINE) - D["TORSO_L"]) < 1e-9
Y_NECK = Y_WAIST + D["TORSO_L"]            # "t1.distal" = "neck.proximal"
Y_HEAD = Y_NECK + D["NECK_L"]              # "neck.distal" = "bottom_head.proximal"
Y_TOP = Y_HEAD + D["HEAD_TOP_H"]
assert abs(Y_TOP - D["HT"]) < 1e-9
X_HIP = 8.6
Y_SHOULDER = 142.0
X_SHOULDER = 18.4                          # the shoulder joints
X_ELBOW = X_SHOULDER + D["BICEP_L"]
X_WRIST = X_ELBOW + D["FOREARM_L"]

# ---------------------------------------------------------------------------------------------
# The figure: segments, sites and joints, given in body coordinates at the zero pose.

SEGMENTS = []        # (name, body frame)
SEGFRAME = {}
SITES = []           # (segment, site, body frame)
SITEFRAME = {}
JOINTS = []          # (name, from "seg.site", to "seg.site", DOFs [(axis, sign)], lower, upper)


def segment(name, kind_or_axes, origin):
    x, y = axes(kind_or_axes) if isinstance(kind_or_axes, str) else kind_or_axes
    f = frame(x, y, origin)
    SEGMENTS.append((name, f))
    SEGFRAME[name] = f


def site(seg, name, origin, kind_or_axes=None):
    """A site at origin; turned as kind_or_axes, or as its segment when not given."""
    if kind_or_axes is None:
        f = with_translation(SEGFRAME[seg], origin)
    else:
        x, y = axes(kind_or_axes) if isinstance(kind_or_axes, str) else kind_or_axes
        f = frame(x, y, origin)
    SITES.append((seg, name, f))
    SITEFRAME[seg + "." + name] = f


def joint(name, a, b, dofs="", lower=(), upper=()):
    """dofs: the DOF chain as axis letters with an optional minus, e.g. "x -y z"."""
    chain = []
    for token in dofs.split():
        chain.append(("xyz".index(token[-1]), -1 if token.startswith("-") else 1))
    assert len(chain) == len(lower) == len(upper), name
    JOINTS.append((name, a, b, chain, lower, upper))


def side_x(s, x):
    return s * x


# Lower torso: the seat, the h-point, the hips and the top of the pelvis.
segment("lower_torso", "trunk", [0, Y_SEAT, 0])
site("lower_torso", "proximal", [0, Y_SEAT, 0])
site("lower_torso", "h_point", [0, Y_HIP, 0], "hpoint")
site("lower_torso", "distal", [0, Y_WAIST, 0])
site("lower_torso", "butt", [0, 88.0, -12.4])
site("lower_torso", "front", [0, 92.0, 11.0])
site("lower_torso", "left_side", [17.3, 92.0, 0])
site("lower_torso", "right_side", [-17.3, 92.0, 0])
for side, _, s in SIDES:
    site("lower_torso", side + "_hip", [s * X_HIP, Y_HIP, 0], "leg")
    site("lower_torso", side + "_hiphandle", [s * 12.5, 95.5, 0])

# Spine: seventeen vertebrae up their own y axis.
y = Y_WAIST
below = "lower_torso.distal"
for k, (name, length) in enumerate(SPINE):
    segment(name, "spine", [0, y, 0])
    site(name, "proximal", [0, y, 0], "trunk" if name == "l5" else None)
    site(name, "distal", [0, y + length, 0], "trunk" if name == "t1" else None)
    if name == "l5":
        joint("waist", below, "l5.proximal", "y z x", (-20, -20, -20), (30, 20, 20))
    else:
        joint("spine_" + name, below, name + ".proximal", "x y z", (-8, -6, -5), (10, 6, 5))
    below = name + ".distal"
    y += length
site("l5", "front", [0, 102.0, 11.5])
site("l5", "back", [0, 102.0, -9.0])
site("l5", "left", [14.2, 102.0, 0])
site("l5", "right", [-14.2, 102.0, 0])
site("t10", "front", [0, 122.0, 13.0])
site("t10", "back", [0, 122.0, -10.3])
site("t1", "upper_torso", [0, 143.5, 0], "trunk")

# The upper torso carries the clavicles: its y runs across the shoulders.
segment("upper_torso", "trunk", [0, 143.5, 0])
site("upper_torso", "proximal", [0, 143.5, 0])
joint("upper_torso", "t1.upper_torso", "upper_torso.proximal")
for side, _, s in SIDES:
    site("upper_torso", side + "_clavicle", [s * 2.5, Y_SHOULDER, 0], arm_axes(side))

# Neck and head.
segment("neck", "trunk", [0, Y_NECK, 0])
site("neck", "proximal", [0, Y_NECK, 0])
site("neck", "distal", [0, Y_HEAD, 0])
joint("base_of_neck", "t1.distal", "neck.proximal", "y z x", (-30, -30, -30), (30, 30, 30))
segment("bottom_head", "trunk", [0, Y_HEAD, 0])
site("bottom_head", "proximal", [0, Y_HEAD, 0])
site("bottom_head", "top", [0, Y_TOP, 0])
site("bottom_head", "menton", [0, 152.1, 9.0])
site("bottom_head", "back", [0, 163.0, -9.6])
site("bottom_head", "front", [0, 163.0, 9.6])
site("bottom_head", "left", [7.5, 162.0, 0])
site("bottom_head", "right", [-7.5, 162.0, 0])
site("bottom_head", "tragion_right", [-7.2, 160.0, -0.5])
site("bottom_head", "sight", [0, 164.0, 13.0], "sight")
site("bottom_head", "hair", [0, 171.0, -1.0])
joint("atlanto_occipital", "neck.distal", "bottom_head.proximal", "y z x", (-30, -30, -30),
      (30, 30, 30))
joint("hair", "bottom_head.hair", "hair.proximal")
segment("hair", "trunk", [0, 171.0, -1.0])
site("hair", "proximal", [0, 171.0, -1.0])
EYE = {}
for side, _, s in SIDES:
    eye = [s * 3.2, 164.0, 8.0]
    EYE[side] = eye
    site("bottom_head", side + "_eyeball", eye)
    site("bottom_head", side + "_eye_socket", eye, "eyeball")
    segment(side + "_eyeball", "eyeball", eye)
    site(side + "_eyeball", "base", eye)
    site(side + "_eyeball", "sight", add(eye, [0, 0, 1.2]))
    joint(side + "_eyeball", "bottom_head.%s_eye_socket" % side, side + "_eyeball.base", "z x",
          (-40, -40), (40, 40))
    for lid, dy in (("upper", 0.9), ("lower", -0.9)):
        name = "eyelid_%s_%s" % (lid, side)
        at = add(eye, [0, dy, 1.0])
        site("bottom_head", name, at)
        segment(name, "trunk", at)
        site(name, "proximal", at)
        joint(name, "bottom_head." + name, name + ".proximal", "y", (-10,), (40,))
    ear = [s * 7.6, 161.0, -1.0]
    site("bottom_head", "ear_" + side, ear)
    segment("ear_" + side, "trunk", ear)
    site("ear_" + side, "proximal", ear)
    joint("ear_" + side, "bottom_head.ear_" + side, "ear_%s.proximal" % side)

# Arms, held out sideways with the palms down.
FINGERS = [  # name for joints, segment digit, across (toward the front), lengths of the phalanges
    ("index", 0, 2.4, (4.2, 2.5, 1.8)),
    ("mid", 1, 0.8, (4.6, 2.8, 1.9)),
    ("ring", 2, -0.8, (4.3, 2.7, 1.8)),
    ("pin", 3, -2.4, (3.4, 2.0, 1.6)),
]
THUMB = (0.8, 4.4, 3.2, 2.7)  # thumb axis, then the three phalanges
PHALANGES = {}  # segment -> (side, length)
for side, bone, s in SIDES:
    ax = arm_axes(side)
    px, py = palm_axes(side)
    along = [s, 0, 0]
    segment(side + "_clavicle", ax, [s * 2.5, Y_SHOULDER, 0])
    site(side + "_clavicle", "proximal", [s * 2.5, Y_SHOULDER, 0])
    site(side + "_clavicle", "distal", [s * X_SHOULDER, Y_SHOULDER, 0])
    site(side + "_clavicle", "acromion", [s * 19.6, 145.6, 0])
    joint(side + "_clavicle", "upper_torso.%s_clavicle" % side, side + "_clavicle.proximal",
          "-x y", (-30, -30), (30, 30))
    ua = side + "_upper_arm"
    segment(ua, ax, [s * X_SHOULDER, Y_SHOULDER, 0])
    site(ua, "proximal", [s * X_SHOULDER, Y_SHOULDER, 0])
    site(ua, "distal", [s * X_ELBOW, Y_SHOULDER, 0])
    site(ua, "acromion", [s * 19.2, 145.4, 0])
    site(ua, "deltoid", [s * 23.0, 146.5, 0])
    site(ua, "right", [s * 33.4, Y_SHOULDER + 5.0 * (1 if side == "right" else -1), 0])
    site(ua, "left", [s * 33.4, Y_SHOULDER - 5.0 * (1 if side == "right" else -1), 0])
    site(ua, "front", [s * 33.4, Y_SHOULDER, 5.4])
    site(ua, "back", [s * 33.4, Y_SHOULDER, -5.4])
    # Abduction first (+90 takes the arm down), twist, then the swing about the vertical (+90
    # takes the arm to the front).
    joint(side + "_shoulder", side + "_clavicle.distal", ua + ".proximal",
          "x z y" if side == "right" else "-x z y", (-180, -180, -180), (180, 180, 180))
    la = side + "_lower_arm"
    segment(la, ax, [s * X_ELBOW, Y_SHOULDER, 0])
    site(la, "proximal", [s * X_ELBOW, Y_SHOULDER, 0])
    site(la, "distal", [s * X_WRIST, Y_SHOULDER, 0])
    site(la, "elbow", [s * (X_ELBOW + 0.6), Y_SHOULDER, -3.8])
    site(la, "right", [s * 62.0, Y_SHOULDER + 3.3 * (1 if side == "right" else -1), 0])
    site(la, "left", [s * 62.0, Y_SHOULDER - 3.3 * (1 if side == "right" else -1), 0])
    site(la, "front", [s * 62.0, Y_SHOULDER, 2.9])
    site(la, "back", [s * 62.0, Y_SHOULDER, -2.9])
    # A hinge: +90 takes the forearm to the front.
    joint(side + "_elbow", ua + ".distal", la + ".proximal", "y", (0,), (150,))
    palm = side + "_palm"
    wrist = [s * X_WRIST, Y_SHOULDER, 0]

    def in_palm(across, length, depth=0.0):
        return add(add(add(wrist, scale(px, across)), scale(py, length)), scale(cross(px, py), depth))

    segment(palm, (px, py), wrist)
    site(palm, "base", wrist, ax)
    site(palm, "palmcenter", in_palm(0, 5.0))
    site(palm, "left", in_palm(4.45, 5.0))
    site(palm, "right", in_palm(-4.45, 5.0))
    # The back of the hand is dorsal: -z of the right palm, +z of the left.
    dorsal = -1 if side == "right" else 1
    site(palm, "back", in_palm(0, 5.0, 1.6 * dorsal))
    site(palm, "front", in_palm(0, 5.0, -1.6 * dorsal))
    joint(side + "_wrist", la + ".distal", palm + ".base", "y x", (-70, -30), (70, 30))
    flex = "x" if side == "right" else "-x"  # +values bend toward the palm
    for fname, digit, across, lengths in FINGERS:
        parent = palm + ".finger%d" % digit
        at = in_palm(across, 10.0)
        site(palm, "finger%d" % digit, at)
        for j, length in enumerate(lengths):
            seg = "%s_finger%d%d" % (side, digit, j)
            segment(seg, (px, py), at)
            site(seg, "proximal", at)
            at = add(at, scale(py, length))
            site(seg, "tip", at)
            PHALANGES[seg] = (side, length)
            joint("%s%sfinger%d%d" % (side[0], fname, digit, j), parent, seg + ".proximal", flex,
                  (-10,), (90,))
            parent = seg + ".tip"
    tx, ty = thumb_axes(side, s)
    at = in_palm(3.2, 2.0)
    site(palm, "thumb", at, (tx, ty))
    taxis = "thumb_axis_" + side
    segment(taxis, (tx, ty), at)
    site(taxis, "proximal", at)
    at = add(at, scale(ty, THUMB[0]))
    site(taxis, "distal", at)
    joint("%sthumbAxis" % side[0], palm + ".thumb", taxis + ".proximal", "y", (-30,), (30,))
    parent = taxis + ".distal"
    for j in range(3):
        seg = "%s_thumb%d" % (side, j)
        segment(seg, (tx, ty), at)
        site(seg, "proximal", at)
        at = add(at, scale(ty, THUMB[j + 1]))
        site(seg, "tip", at)
        PHALANGES[seg] = (side, THUMB[j + 1])
        if j == 0:
            joint("%sthumb0" % side[0], parent, seg + ".proximal", flex + " z", (-20, -30),
                  (60, 30))
        else:
            joint("%sthumb%d" % (side[0], j), parent, seg + ".proximal", flex, (-10,), (90,))
        parent = seg + ".tip"

# Legs, straight down.
for side, bone, s in SIDES:
    hip = [s * X_HIP, Y_HIP, 0]
    knee = [s * X_HIP, Y_KNEE, 0]
    ankle = [s * X_HIP, Y_ANKLE, 0]
    lateral = s  # body x of the side away from the centre
    ul = side + "_upper_leg"
    segment(ul, "leg", hip)
    site(ul, "proximal", hip)
    site(ul, "distal", knee)
    site(ul, "knee", [s * X_HIP, Y_KNEE + 1.4, 5.5])
    # "right" and "left" stand on those sides of the thigh: the outer one 8.9 off its axis.
    site(ul, side, [s * X_HIP + lateral * 8.9, 87.7, 0])
    site(ul, "left" if side == "right" else "right", [s * X_HIP - lateral * 7.2, 87.7, 0])
    site(ul, "front", [s * X_HIP, 77.7, 8.3])
    site(ul, "back", [s * X_HIP, 77.7, -8.3])
    # Flexion first: +90 takes the thigh to the front.
    joint(side + "_hip", "lower_torso.%s_hip" % side, ul + ".proximal", "y x z", (-30, -45, -45),
          (120, 45, 45))
    ll = side + "_lower_leg"
    segment(ll, "leg", knee)
    site(ll, "proximal", knee)
    site(ll, "distal", ankle)
    site(ll, "knee", [s * X_HIP, Y_KNEE - 1.0, 5.4])
    site(ll, "back", [s * X_HIP, Y_KNEE - 12.0, -6.6])
    site(ll, side, [s * X_HIP + lateral * 5.4, Y_KNEE - 12.0, 0])
    site(ll, "left" if side == "right" else "right", [s * X_HIP - lateral * 5.4, Y_KNEE - 12.0, 0])
    # A hinge: +90 takes the lower leg back under the thigh.
    joint(side + "_knee", ul + ".distal", ll + ".proximal", "-y", (0,), (150,))
    foot = side + "_foot"
    segment(foot, "leg", ankle)
    site(foot, "proximal", ankle)
    site(foot, "normal", [s * X_HIP, Y_FLOOR, 5.0], "trunk")
    site(foot, "distal", [s * X_HIP, Y_FLOOR, 15.0])
    site(foot, "heel", [s * X_HIP, Y_FLOOR, -5.0])
    site(foot, side, [s * X_HIP + lateral * 4.7, 1.5, 10.0], "foot_across")
    site(foot, "left" if side == "right" else "right", [s * X_HIP - lateral * 4.7, 1.5, 10.0],
         "foot_across")
    site(foot, "toes", [s * X_HIP, 1.5, 15.5])
    joint(side + "_ankle", ll + ".distal", foot + ".proximal", "y x", (-40, -25), (40, 25))
    toes = side + "_toes"
    segment(toes, "leg", [s * X_HIP, 1.5, 15.5])
    site(toes, "proximal", [s * X_HIP, 1.5, 15.5])
    site(toes, "toetip", [s * X_HIP, 1.0, 20.6])
    site(toes, "distal", [s * X_HIP, 1.0, 19.0], "toes_distal")
    joint(side + "_toes", foot + ".toes", toes + ".proximal", "y", (-30,), (60,))

# Every joint joins two sites that coincide at the zero pose.
for name, a, b, *_ in JOINTS:
    fa, fb = SITEFRAME[a], SITEFRAME[b]
    assert all(abs(fa[i][j] - fb[i][j]) < 1e-9 for i in range(4) for j in range(4)), name


def local(seg, site_frame):
    return mul(site_frame, inv_rigid(SEGFRAME[seg]))


# ---------------------------------------------------------------------------------------------
# Forward kinematics: every site's global frame for joint values (degrees) with the root site at
# root_global.

JOINT_BY_NAME = {j[0]: j for j in JOINTS}
SEG_OF = {}
for seg, name, _ in SITES:
    SEG_OF[seg + "." + name] = seg


def displacement(chain, values_deg):
    d = ident()
    for (axis, sign), v in zip(chain, values_deg):
        d = mul(d, elementary(axis, sign * math.radians(v)))
    return d


def forward(values, root_global):
    """values: joint name -> DOF values in degrees (missing joints at 0)."""
    segs = {"lower_torso": mul(inv_rigid(local("lower_torso", SITEFRAME["lower_torso.proximal"])),
                               root_global)}
    pending = list(JOINTS)
    while pending:
        rest = []
        for name, a, b, chain, _, _ in pending:
            pa, pb = SEG_OF[a], SEG_OF[b]
            if pa not in segs:
                rest.append((name, a, b, chain, None, None))
                continue
            from_global = mul(local(pa, SITEFRAME[a]), segs[pa])
            d = displacement(chain, values.get(name, [0] * len(chain)))
            to_global = mul(d, from_global)
            segs[pb] = mul(inv_rigid(local(pb, SITEFRAME[b])), to_global)
        assert len(rest) < len(pending)
        pending = rest
    return {full: mul(local(SEG_OF[full], f), segs[SEG_OF[full]]) for full, f in SITEFRAME.items()}


RIG_ROOT = SITEFRAME["lower_torso.proximal"]
RIG_ROOT_ANGLES = (-90.0, 0.0, -90.0)
assert all(abs(RIG_ROOT[i][j] - xyz_rad(*map(math.radians, RIG_ROOT_ANGLES))[i][j]) < 1e-9
           for i in range(3) for j in range(3))
ZERO = forward({}, RIG_ROOT)
for full, f in SITEFRAME.items():  # the mesh state is the body
    assert all(abs(ZERO[full][i][j] - f[i][j]) < 1e-9 for i in range(4) for j in range(4)), full

# ---------------------------------------------------------------------------------------------
# Landmarks: name -> (position, {bone: weight}, [meshes]); the right side, mirrored to the left.

LANDMARKS = {}


def landmark(name, pos, bones, meshes):
    assert name not in LANDMARKS, name
    LANDMARKS[name] = (list(pos), bones, meshes)


def sided(name, pos, bones, meshes):
    """A right-side landmark and its left mirror ("_right" and "_left" anywhere in the names)."""
    landmark(name, pos, {b + ".R" if "." not in b and b in LIMB_BONES else b: w
                         for b, w in bones.items()}, [m + "_right" for m in meshes])
    landmark(name.replace("right", "left"), [-pos[0], pos[1], pos[2]],
             {b + ".L" if b in LIMB_BONES else b.replace(".R", ".L"): w for b, w in bones.items()},
             [m + "_left" for m in meshes])


LIMB_BONES = {"thigh", "calf", "foot", "toes", "bicep", "forearm", "hand"}

landmark("head_posterior", [0, 165.0, -10.2], {"head": 1}, ["head"])
landmark("glabella", [0, 166.0, 9.5], {"head": 1}, ["head"])
landmark("head_left", [7.7, 163.0, -0.5], {"head": 1}, ["head"])
landmark("head_right", [-7.7, 163.0, -0.5], {"head": 1}, ["head"])
landmark("head_top", [0, Y_TOP, -0.3], {"head": 1}, ["head"])
landmark("menton", [0, Y_TOP - D["HEAD_H"], 8.2], {"head": 1}, ["head"])
landmark("neck_level_posterior", [0, 148.5, -6.3], {"neck": 1}, ["neck"])
landmark("infrathyroid", [0, 148.0, 6.3], {"neck": 1}, ["neck"])
landmark("neck_level_left", [5.9, 148.2, 0], {"neck": 1}, ["neck"])
landmark("neck_level_right", [-5.9, 148.2, 0], {"neck": 1}, ["neck"])
landmark("chest_level_left", [16.2, 126.5, 1.0], {"t8": 1}, ["thorax_upper"])
landmark("chest_level_right", [-16.2, 126.5, 1.0], {"t8": 1}, ["thorax_upper"])
landmark("chest_level_anterior_right", [-5.0, 126.0, 13.4], {"t8": 1}, ["thorax_upper"])
landmark("chest_level_posterior_right", [-5.0, 126.5, -10.6], {"t8": 1}, ["thorax_upper"])
landmark("omphalion", [0, 101.5, 12.2], {"l5": 1}, ["abdomen_pelvis"])
landmark("waist_posterior", [0, 102.5, -8.7], {"l5": 1}, ["abdomen_pelvis"])
landmark("waist_left", [14.9, 102.0, 0.5], {"l5": 1}, ["abdomen_pelvis"])
landmark("waist_right", [-14.9, 102.0, 0.5], {"l5": 1}, ["abdomen_pelvis"])
landmark("buttock_level_anterior", [0, 87.0, 9.9], {"pelvis": 1}, ["pelvis_lower"])
landmark("buttock_right", [-8.0, 86.5, -14.7], {"pelvis": 1}, ["pelvis_lower"])
landmark("buttock_left", [8.0, 86.5, -14.7], {"pelvis": 1}, ["pelvis_lower"])
landmark("buttock_lateral_left", [17.8, 87.5, -1.0], {"pelvis": 1}, ["pelvis_lower"])
landmark("buttock_lateral_right", [-17.8, 87.5, -1.0], {"pelvis": 1}, ["pelvis_lower"])
landmark("crotch", [0, 80.5, 0.5], {"pelvis": 1}, ["pelvis_lower"])
sided("thigh_intersect_level_lateral_right", [-16.9, 80.5, 0], {"thigh": 1}, ["thigh"])
sided("thigh_intersect_level_anterior_right", [-X_HIP, 80.5, 9.4], {"thigh": 1}, ["thigh"])
sided("thigh_intersect_level_posterior_right", [-X_HIP, 80.5, -8.9], {"thigh": 1}, ["thigh"])
sided("gluteal_furrow_right", [-X_HIP, 79.0, -8.6], {"thigh": 1}, ["thigh"])
sided("thigh_level_anterior_right", [-X_HIP, 72.0, 7.8], {"thigh": 1}, ["thigh"])
sided("thigh_level_medial_right", [-1.0, 72.0, 0], {"thigh": 1}, ["thigh"])
sided("thigh_level_lateral_right", [-16.2, 72.0, 0], {"thigh": 1}, ["thigh"])
KNEE_BONES = {"thigh": 0.5, "calf": 0.5}
sided("midpatella_right", [-X_HIP, 50.5, 5.4], KNEE_BONES, ["calf"])
sided("midpatella_level_posterior_right", [-X_HIP, 49.9, -5.4], KNEE_BONES, ["calf"])
sided("midpatella_level_medial_right", [-X_HIP + 5.25, 50.2, 0], KNEE_BONES, ["calf"])
sided("midpatella_level_lateral_right", [-X_HIP - 5.25, 50.0, 0], KNEE_BONES, ["calf"])
sided("calf_right", [-X_HIP, 37.0, -7.0], {"calf": 1}, ["calf"])
sided("calf_level_anterior_right", [-X_HIP, 34.0, 5.1], {"calf": 1}, ["calf"])
sided("calf_level_medial_right", [-X_HIP + 5.7, 35.0, 0], {"calf": 1}, ["calf"])
sided("calf_level_lateral_right", [-X_HIP - 5.7, 36.0, 0], {"calf": 1}, ["calf"])
sided("ankle_minimum_posterior_right", [-X_HIP, 15.5, -4.0], {"calf": 1}, ["calf"])
sided("ankle_minimum_anterior_right", [-X_HIP, 14.5, 3.8], {"calf": 1}, ["calf"])
sided("ankle_minimum_medial_right", [-X_HIP + 3.2, 15.0, 0], {"calf": 1}, ["calf"])
sided("ankle_minimum_lateral_right", [-X_HIP - 3.2, 15.2, 0], {"calf": 1}, ["calf"])
sided("ankle_level_posterior_right", [-X_HIP, 8.4, -5.0], {"calf": 1}, ["calf"])
sided("ankle_level_anterior_right", [-X_HIP, 8.0, 4.6], {"calf": 1}, ["calf"])
sided("malleolus_medial_right", [-X_HIP + 3.55, 8.2, 0], {"calf": 1}, ["calf"])
sided("malleolus_lateral_right", [-X_HIP - 3.55, 7.4, 0], {"calf": 1}, ["calf"])
sided("calcaneous_posterior_right", [-X_HIP, 3.0, -5.8], {"foot": 1}, ["foot"])
sided("toetip_right", [-X_HIP, 1.2, 20.6], {"toes": 1}, ["foot"])
sided("metatarsal_1_right", [-4.0, 2.5, 13.0], {"foot": 1}, ["foot"])
sided("metatarsal_5_right", [-13.8, 2.5, 12.0], {"foot": 1}, ["foot"])


def on_arm(side, x, y, z):
    """A point given in the right arm's frame (x front, y up, z along) from the shoulder joint."""
    s = -1 if side == "right" else 1
    return [s * (X_SHOULDER + z), Y_SHOULDER + y, x]


sided("axillary_arm_posterior_right", on_arm("right", -5.55, 0, 5.0), {"bicep": 1}, ["bicep"])
sided("axillary_arm_anterior_right", on_arm("right", 5.55, 0, 5.5), {"bicep": 1}, ["bicep"])
sided("axillary_arm_medial_right", on_arm("right", 0, -5.1, 4.5), {"bicep": 1}, ["bicep"])
sided("axillary_arm_lateral_right", on_arm("right", 0, 5.1, 6.0), {"bicep": 1}, ["bicep"])
ELBOW_BONES = {"bicep": 0.5, "forearm": 0.5}
B = D["BICEP_L"]
sided("olecranon_right", on_arm("right", -4.5, 0, B + 0.4), ELBOW_BONES, ["bicep"])
sided("olecranon_level_anterior_right", on_arm("right", 4.1, 0, B - 0.6), ELBOW_BONES, ["bicep"])
sided("olecranon_level_medial_right", on_arm("right", 0, -3.65, B - 0.1), ELBOW_BONES, ["bicep"])
sided("olecranon_level_lateral_right", on_arm("right", 0, 3.65, B + 0.6), ELBOW_BONES, ["bicep"])
sided("styloid_ulnar_right", on_arm("right", -2.85, 0, B + 26.0), {"forearm": 1}, ["forearm"])
sided("styloid_radial_right", on_arm("right", 2.85, 0, B + 25.5), {"forearm": 1}, ["forearm"])
sided("wrist_level_medial_right", on_arm("right", 0, -2.05, B + 26.2), {"forearm": 1},
      ["forearm"])
sided("wrist_level_lateral_right", on_arm("right", 0, 2.05, B + 26.4), {"forearm": 1},
      ["forearm"])

# ---------------------------------------------------------------------------------------------
# Skeleton bones: one per segment that the skin or the landmarks hang on. Names of the Cal3D
# convention where the rig's bone table knows them, the segment's own name elsewhere.

BONE_NAMES = {"lower_torso": "pelvis", "upper_torso": "torsoUpper", "bottom_head": "head"}
for side, b, _ in SIDES:
    BONE_NAMES.update({
        side + "_upper_leg": "thigh." + b, side + "_lower_leg": "calf." + b,
        side + "_foot": "foot." + b, side + "_toes": "toes." + b,
        side + "_upper_arm": "bicep." + b, side + "_lower_arm": "forearm." + b,
        side + "_palm": "hand." + b, side + "_eyeball": "eyeball." + b,
        side + "_clavicle": "clavicle." + b,
        "ear_" + side: "ear." + b,
        "eyelid_upper_" + side: "eyelidUpper." + b, "eyelid_lower_" + side: "eyelidLower." + b,
        side + "_thumb0": "thumbMetacarpal." + b, side + "_thumb1": "thumbProximal." + b,
        side + "_thumb2": "thumbDistal." + b,
    })
    for fname, digit, _, _ in FINGERS:
        full = {"mid": "middle", "pin": "pinky"}.get(fname, fname)
        for j, part in enumerate(("Proximal", "Medial", "Distal")):
            BONE_NAMES["%s_finger%d%d" % (side, digit, j)] = full + part + "." + b
BONES = [BONE_NAMES.get(name, name) for name, _ in SEGMENTS]
BONE_INDEX = {b: i for i, b in enumerate(BONES)}
BONE_OF_SEGMENT = dict(zip([n for n, _ in SEGMENTS], BONES))

# ---------------------------------------------------------------------------------------------
# Skin meshes: tubes of rings (4 to 8 vertices), in body coordinates at the mesh state.

MESHES = []  # (name, material, vertices [(pos, normal, {bone: weight})], faces)


def ring(centre, u, v, ru, rv, n, bones):
    out = []
    for k in range(n):
        a = 2 * math.pi * k / n
        d = add(scale(u, math.cos(a)), scale(v, math.sin(a)))
        pos = add(centre, add(scale(u, ru * math.cos(a)), scale(v, rv * math.sin(a))))
        out.append((pos, unit(d), bones))
    return out


def mesh(name, rings, material=0, patches=()):
    """A tube through the rings (a fan for one ring), and patches: loose groups of vertices, each
    closed by a fan of its own."""
    vertices, faces = [], []
    for r in rings:
        vertices.extend(r)
    if len(rings) == 1:
        n = len(rings[0])
        faces = [(0, k, k + 1) for k in range(1, n - 1)]
    for r in range(len(rings) - 1):
        n = len(rings[r])
        assert n == len(rings[r + 1])
        a, b = r * n, (r + 1) * n
        for k in range(n):
            m = (k + 1) % n
            faces += [(a + k, a + m, b + k), (a + m, b + m, b + k)]
    for patch in patches:
        a = len(vertices)
        vertices.extend(patch)
        faces += [(a, a + k, a + k + 1) for k in range(1, len(patch) - 1)]
    MESHES.append((name, material, vertices, faces))


def bones(**weights):
    return {BONE_OF_SEGMENT.get(k, k): w for k, w in weights.items()}


def bw(pairs):
    return {BONE_OF_SEGMENT[k]: w for k, w in pairs}


def trunk_rings(levels):
    """Rings about the body's long axis: (height, half breadth, half depth, depth centre, bones)."""
    return [ring([0, y, zc], LEFT, FRONT, rx, rz, 8, b) for y, rx, rz, zc, b in levels]


def vertebra_at(y):
    top = Y_WAIST
    for name, length in SPINE:
        if y < top + length:
            return name
        top += length
    return "t1"


# Head meshes.
mesh("head", trunk_rings([
    (152.0, 6.0, 6.0, 2.0, bw([("bottom_head", 0.7), ("neck", 0.3)])),
    (158.0, 7.4, 9.5, 0.0, bw([("bottom_head", 1)])),
    (164.0, 7.7, 9.8, -0.2, bw([("bottom_head", 1)])),
    (170.0, 6.5, 8.5, -0.3, bw([("bottom_head", 1)])),
    (174.5, 1.0, 1.2, -0.3, bw([("bottom_head", 1)])),
]))
HEAD = bw([("bottom_head", 1)])
mesh("lip_upper", [ring([0, 155.3, 9.0], LEFT, UP, 2.0, 0.5, 4, HEAD)])
mesh("lip_lower", [ring([0, 154.5, 8.8], LEFT, UP, 1.9, 0.5, 4, HEAD)])
mesh("eyebrows", [ring([0, 166.2, 9.2], LEFT, UP, 5.0, 0.6, 6, HEAD)])
for side, b, s in SIDES:
    eye = EYE[side]
    EYEBONE = bw([(side + "_eyeball", 1)])
    for part, dz, r in (("eye_sparkle", 1.25, 0.1), ("pupil", 1.2, 0.3), ("iris", 1.15, 0.6),
                        ("eye_white", 0.0, 1.2), ("eyeball_fill", -0.2, 1.1)):
        mesh(part + "_" + side, [ring(add(eye, [0, 0, dz]), LEFT, UP, r, r, 4, EYEBONE)])
mesh("mouth", [ring([0, 154.9, 8.3], LEFT, UP, 1.8, 0.4, 4, HEAD)])
mesh("hair", [ring([0, 171.5, -0.5], LEFT, FRONT, 7.9, 10.0, 8, HEAD),
              ring([0, 175.3, -0.5], LEFT, FRONT, 3.0, 4.0, 8, HEAD)])
# Order the head meshes as the scaler's table of head meshes has them.
HEAD_MESHES = ["head", "lip_upper", "lip_lower", "eyebrows", "eye_sparkle_right", "pupil_right",
               "iris_right", "eye_white_right", "eyeball_fill_right", "eye_sparkle_left",
               "pupil_left", "iris_left", "eye_white_left", "eyeball_fill_left", "mouth", "hair"]
MESHES.sort(key=lambda m: HEAD_MESHES.index(m[0]))

# Neck and trunk.
mesh("neck", trunk_rings([
    (146.5, 6.2, 6.4, 0.0, bw([("neck", 0.5), ("t1", 0.5)])),
    (150.5, 5.9, 6.3, 0.0, bw([("neck", 1)])),
    (154.5, 6.3, 6.8, 0.5, bw([("neck", 0.5), ("bottom_head", 0.5)])),
]))
mesh("thorax_neck", trunk_rings([
    (143.0, 8.0, 7.0, 0.0, bw([("t1", 0.5), ("upper_torso", 0.5)])),
    (146.5, 6.2, 6.4, 0.0, bw([("neck", 0.5), ("t1", 0.5)])),
]))
upper = trunk_rings([(y, rx, rz, zc, bw([(vertebra_at(y), 1)])) for y, rx, rz, zc in
                     ((120.5, 16.0, 12.0, 1.0), (126.0, 16.6, 12.2, 1.2), (132.0, 16.2, 11.5, 1.0),
                      (138.0, 15.0, 10.0, 0.5), (143.0, 8.0, 7.0, 0.0))])
# Shoulder caps: vertices lateral of each shoulder joint, short of the start of the upper-arm skin.
caps = []
for side, b, s in SIDES:
    cap = []
    for (z, y, depth) in ((0.3, 4.0, 0), (1.0, 2.0, 3.0), (1.5, 0.5, -3.0), (0.6, 3.0, 1.5)):
        pos = [s * (X_SHOULDER + z), Y_SHOULDER + y, depth]
        cap.append((pos, unit([s, 0.5, 0]), bw([(side + "_clavicle", 1)])))
    caps.append(cap)
mesh("thorax_upper", upper, patches=caps)
mesh("thorax_abdomen", trunk_rings([(y, rx, rz, zc, bw([(vertebra_at(y), 1)])) for y, rx, rz, zc in
                                    ((105.0, 14.9, 11.6, 1.0), (110.0, 15.2, 11.5, 1.0),
                                     (115.0, 15.6, 11.6, 1.0), (120.5, 16.0, 12.0, 1.0))]))
mesh("abdomen_pelvis", trunk_rings([
    (97.0, 15.5, 11.0, 0.0, bw([("lower_torso", 1)])),
    (101.0, 15.0, 11.5, 1.0, bw([("lower_torso", 0.5), ("l5", 0.5)])),
    (105.0, 14.9, 11.6, 1.0, bw([("l4", 0.5), ("l3", 0.5)])),
]))
mesh("pelvis_lower", trunk_rings([
    (81.0, 16.0, 10.0, 0.0, bw([("lower_torso", 1)])),
    (86.0, 18.0, 12.5, -1.0, bw([("lower_torso", 1)])),
    (92.0, 17.5, 12.0, -0.5, bw([("lower_torso", 1)])),
    (97.0, 15.5, 11.0, 0.0, bw([("lower_torso", 1)])),
]))

# Arms and hands.
for side, b, s in SIDES:
    ax, ay = arm_axes(side)
    along = [s, 0, 0]

    def arm_ring(z, rx, ry, weights, n=8):
        return ring(on_arm(side, 0, 0, z), FRONT, UP, rx, ry, n, bw(weights))

    ua, la, palm = side + "_upper_arm", side + "_lower_arm", side + "_palm"
    mesh("bicep_" + side, [
        arm_ring(2.0, 5.6, 5.3, [(side + "_clavicle", 0.3), (ua, 0.7)]),
        arm_ring(6.0, 5.55, 5.1, [(ua, 1)]),
        arm_ring(18.0, 5.0, 4.8, [(ua, 1)]),
        arm_ring(30.0, 4.3, 3.8, [(ua, 1)]),
        arm_ring(B, 4.2, 3.6, [(ua, 0.5), (la, 0.5)]),
    ])
    mesh("forearm_" + side, [
        arm_ring(B + 0.5, 4.3, 3.7, [(ua, 0.5), (la, 0.5)]),
        arm_ring(B + 6.0, 4.3, 3.6, [(la, 1)]),
        arm_ring(B + 16.0, 3.6, 3.0, [(la, 1)]),
        arm_ring(B + 25.0, 2.9, 2.1, [(la, 1)]),
        arm_ring(B + D["FOREARM_L"], 2.85, 2.05, [(la, 0.5), (palm, 0.5)]),
    ])

# Hand meshes in the order of the scaler's table for each hand.
HAND_MESH_BASES = ["thumb_metacarpale", "index_proximal", "middle_proximal", "ring_proximal",
                   "pinky_proximal", "thumb_proximal", "index_medial", "middle_medial",
                   "ring_medial", "pinky_medial", "thumb_distal", "index_distal", "middle_distal",
                   "ring_distal", "pinky_distal", "thumbnail", "fingernail_index",
                   "fingernail_middle", "fingernail_ring", "fingernail_pinky", "palm"]


def hand_segments(side):
    names = ["%s_thumb0" % side] + ["%s_finger%d0" % (side, f) for f in range(4)]
    names += ["%s_thumb1" % side] + ["%s_finger%d1" % (side, f) for f in range(4)]
    names += ["%s_thumb2" % side] + ["%s_finger%d2" % (side, f) for f in range(4)]
    return names + ["thumb_axis_" + side, side + "_palm"]


for side, b, s in SIDES:
    segs = hand_segments(side)
    for i, base in enumerate(HAND_MESH_BASES):
        name = base + "_" + side
        if i < 15:
            seg = segs[i]
            f = SEGFRAME[seg]
            x, y, z = f[0][:3], f[1][:3], f[2][:3]
            o = f[3][:3]
            length = PHALANGES[seg][1]
            # Rings behind the root, inside the phalanx and beyond its tip.
            rings = [ring(add(o, scale(y, t)), x, z, 0.9, 0.7, 4, bw([(seg, 1)]))
                     for t in (-0.2, 0.6 * length, length + 0.3)]
            mesh(name, rings)
        elif i < 20:
            seg = segs[i - 5]
            f = SEGFRAME[seg]
            x, y, z = f[0][:3], f[1][:3], f[2][:3]
            dorsal = -1 if side == "right" else 1
            centre = add(add(f[3][:3], scale(y, PHALANGES[seg][1] - 0.6)), scale(z, 0.6 * dorsal))
            mesh(name, [ring(centre, x, y, 0.5, 0.4, 4, bw([(seg, 1)]))], material=1)
        else:
            palm = side + "_palm"
            f = SITEFRAME[palm + ".base"]
            x, yb, zb = f[0][:3], f[1][:3], f[2][:3]  # across, thickness, along
            wrist = f[3][:3]
            mesh(name, [
                ring(add(wrist, scale(zb, -0.5)), x, yb, 3.0, 1.9, 8,
                     bw([(side + "_lower_arm", 0.5), (palm, 0.5)])),
                ring(add(wrist, scale(zb, 3.0)), x, yb, 4.2, 1.7, 8, bw([(palm, 1)])),
                ring(add(wrist, scale(zb, 9.5)), x, yb, 4.6, 1.5, 8, bw([(palm, 1)])),
            ])

# Legs and feet.
for side, b, s in SIDES:
    ul, ll, foot, toes = side + "_upper_leg", side + "_lower_leg", side + "_foot", side + "_toes"

    def leg_ring(y, rz, rx, weights):
        return ring([s * X_HIP, y, 0], FRONT, LEFT, rz, rx, 8, bw(weights))

    mesh("thigh_" + side, [
        leg_ring(Y_HIP - 7.0, 9.3, 8.8, [("lower_torso", 0.3), (ul, 0.7)]),
        leg_ring(Y_HIP - 12.0, 9.0, 8.6, [(ul, 1)]),
        leg_ring(Y_HIP - 22.0, 8.3, 7.7, [(ul, 1)]),
        leg_ring(Y_HIP - 34.0, 6.5, 6.0, [(ul, 1)]),
        leg_ring(Y_KNEE, 5.6, 5.4, [(ul, 0.5), (ll, 0.5)]),
    ])
    mesh("calf_" + side, [
        leg_ring(Y_KNEE - 0.5, 5.5, 5.3, [(ul, 0.5), (ll, 0.5)]),
        leg_ring(Y_KNEE - 8.0, 6.0, 5.6, [(ll, 1)]),
        leg_ring(Y_KNEE - 14.0, 6.1, 5.7, [(ll, 1)]),
        leg_ring(Y_KNEE - 26.0, 4.3, 3.8, [(ll, 1)]),
        leg_ring(Y_KNEE - 35.0, 3.9, 3.2, [(ll, 1)]),
        leg_ring(Y_ANKLE, 4.8, 3.6, [(ll, 0.5), (foot, 0.5)]),
    ])
    mesh("foot_" + side, [
        ring([s * X_HIP, 4.0, -5.8], LEFT, UP, 3.2, 3.8, 8, bw([(foot, 1)])),
        ring([s * X_HIP, 4.5, 3.0], LEFT, UP, 4.2, 4.4, 8, bw([(foot, 1)])),
        ring([s * X_HIP, 2.5, 13.0], LEFT, UP, 4.9, 2.4, 8, bw([(foot, 0.5), (toes, 0.5)])),
        ring([s * X_HIP, 1.2, 20.6], LEFT, UP, 2.2, 1.0, 8, bw([(toes, 1)])),
    ])

MESH_NAMES = [m[0] for m in MESHES]
assert len(MESH_NAMES) == len(set(MESH_NAMES)) == 16 + 6 + 4 + 42 + 6
for name, _, _, _ in MESHES:  # no mesh name is found by another's name
    assert sum(1 for other in MESH_NAMES if other.startswith(name)) == 1, name
for name in LANDMARKS:
    assert sum(1 for other in LANDMARKS if other.startswith(name)) == 1, name
    for m in LANDMARKS[name][2]:
        assert m in MESH_NAMES, (name, m)
for name, _, vertices, _ in MESHES:
    for _, _, weights in vertices:
        assert abs(sum(weights.values()) - 1) < 1e-9 and len(weights) <= 4, name

# ---------------------------------------------------------------------------------------------
# The dimensions as the scaler measures them on this rig at its mesh state.


def in_frame(p, f):
    return point(p, inv_rigid(f))


def lm(name):
    return LANDMARKS[name][0]


def dim_landmarks(frame_site, a, b, axis):
    f = ZERO[frame_site]
    return abs(in_frame(lm(b), f)[axis] - in_frame(lm(a), f)[axis])


def dim_landmark_site(frame_site, a, axis):
    return abs(in_frame(lm(a), ZERO[frame_site])[axis])


def dim_site(frame_site, b, axis, signed=False):
    v = in_frame(translation(ZERO[b]), ZERO[frame_site])[axis]
    return v if signed else abs(v)


def dim_position(full):
    seg = SEG_OF[full]
    return translation(local(seg, SITEFRAME[full]))[2]


H = "lower_torso.h_point"
MEASURED = {
    "HT": dim_site("bottom_head.top", "right_foot.normal", 2),
    "WT": 72.5,
    "HEAD_D": dim_landmarks(H, "head_posterior", "glabella", 2),
    "HEAD_B": dim_landmarks(H, "head_left", "head_right", 0),
    "HEAD_H": dim_landmarks(H, "head_top", "menton", 1),
    "HEAD_TOP_H": dim_site("bottom_head.proximal", "bottom_head.top", 2),
    "NECK_L": abs(translation(ZERO["neck.distal"])[1] - translation(ZERO["neck.proximal"])[1]),
    "NECK_D": dim_landmarks(H, "neck_level_posterior", "infrathyroid", 2),
    "NECK_B": dim_landmarks(H, "neck_level_left", "neck_level_right", 0),
    "CHEST_B": dim_landmarks(H, "chest_level_left", "chest_level_right", 0),
    "CHEST_ANT_D": dim_landmark_site(H, "chest_level_anterior_right", 2),
    "CHEST_PST_D": dim_landmark_site(H, "chest_level_posterior_right", 2),
    "WAIST_ANT_D": dim_landmark_site(H, "omphalion", 2),
    "WAIST_PST_D": dim_landmark_site(H, "waist_posterior", 2),
    "WAIST_B": dim_landmarks(H, "waist_left", "waist_right", 0),
    "TORSO_L": dim_site("l5.proximal", "t1.distal", 2),
    "FULL_TORSO_L": dim_site(H, "t1.distal", 1),
    "PELVIS_H": dim_site(H, "lower_torso.distal", 1),
    "BUTT_ANT_D": dim_landmark_site(H, "buttock_level_anterior", 2),
    "BUTT_PST_D": dim_landmark_site(H, "buttock_right", 2),
    "BUTT_B": dim_landmarks(H, "buttock_lateral_left", "buttock_lateral_right", 0),
    "THIGH_INT_D": dim_landmarks(H, "thigh_intersect_level_anterior_right",
                                 "thigh_intersect_level_posterior_right", 2),
    "THIGH_INT_B": dim_landmarks(H, "crotch", "thigh_intersect_level_lateral_right", 0),
    "THIGH_D": dim_landmarks(H, "gluteal_furrow_right", "thigh_level_anterior_right", 2),
    "THIGH_B": dim_landmarks(H, "thigh_level_medial_right", "thigh_level_lateral_right", 0),
    "THIGH_L": dim_position("right_upper_leg.distal"),
    "KNEE_D": dim_landmarks(H, "midpatella_level_posterior_right", "midpatella_right", 2),
    "KNEE_B": dim_landmarks(H, "midpatella_level_medial_right", "midpatella_level_lateral_right", 0),
    "CALF_D": dim_landmarks(H, "calf_right", "calf_level_anterior_right", 2),
    "CALF_B": dim_landmarks(H, "calf_level_medial_right", "calf_level_lateral_right", 0),
    "CALF_L": dim_position("right_lower_leg.distal"),
    "ANK_MIN_D": dim_landmarks(H, "ankle_minimum_posterior_right", "ankle_minimum_anterior_right", 2),
    "ANK_MIN_B": dim_landmarks(H, "ankle_minimum_medial_right", "ankle_minimum_lateral_right", 0),
    "ANKLE_D": dim_landmarks(H, "ankle_level_posterior_right", "ankle_level_anterior_right", 2),
    "ANKLE_B": dim_landmarks(H, "malleolus_medial_right", "malleolus_lateral_right", 0),
    "FOOT_H": dim_site("right_foot.normal", "right_foot.proximal", 2),
    "FOOT_L": dim_landmarks(H, "calcaneous_posterior_right", "toetip_right", 2),
    "FOOT_B": dim_landmarks(H, "metatarsal_1_right", "metatarsal_5_right", 0),
    "BICEP_L": dim_position("right_upper_arm.distal"),
    "FOREARM_L": dim_position("right_lower_arm.distal"),
    "BICEP_D": dim_landmarks("right_upper_arm.proximal", "axillary_arm_posterior_right",
                             "axillary_arm_anterior_right", 0),
    "BICEP_B": dim_landmarks("right_upper_arm.proximal", "axillary_arm_medial_right",
                             "axillary_arm_lateral_right", 1),
    "ELBOW_D": dim_landmarks("right_upper_arm.proximal", "olecranon_right",
                             "olecranon_level_anterior_right", 0),
    "ELBOW_B": dim_landmarks("right_upper_arm.proximal", "olecranon_level_medial_right",
                             "olecranon_level_lateral_right", 1),
    "WRIST_B": dim_landmarks("right_lower_arm.proximal", "styloid_ulnar_right",
                             "styloid_radial_right", 0),
    "WRIST_D": dim_landmarks("right_lower_arm.proximal", "wrist_level_medial_right",
                             "wrist_level_lateral_right", 1),
    "HAND_B": dim_site("right_palm.left", "right_palm.right", 0),
    "HAND_D": dim_site("right_palm.back", "right_palm.front", 2),
    "HAND_L": dim_site("right_palm.base", "right_finger12.tip", 2),
}
assert set(MEASURED) == set(D)
for name, value in DIMS:
    assert abs(MEASURED[name] - value) < 1e-9, (name, MEASURED[name], value)

# ---------------------------------------------------------------------------------------------
# Postures (degrees): every joint with DOFs, at 0 unless given.

MOVABLE = [(name, len(chain)) for name, _, _, chain, _, _ in JOINTS if chain]
SEATED = {"right_hip": (90, 0, 0), "left_hip": (90, 0, 0), "right_knee": (90,),
          "left_knee": (90,), "right_shoulder": (90, 0, 0), "left_shoulder": (90, 0, 0),
          "right_elbow": (90,), "left_elbow": (90,)}
STANDING = {"right_shoulder": (90, 0, 0), "left_shoulder": (90, 0, 0)}
for values in (SEATED, STANDING):
    for name, v in values.items():
        _, _, _, chain, lo, hi = JOINT_BY_NAME[name]
        assert len(v) == len(chain) and all(l <= x <= h for x, l, h in zip(v, lo, hi)), name


def posture_text(title, text, values):
    lines = ["/*", " * Posture file \"%s\"" % title, " * " + text, " */", "posture {",
             "    user_defined = 1;"]
    for name, n in MOVABLE:
        v = values.get(name, (0,) * n)
        lines.append("    joint %s->displacement = (%s);" % (name, ", ".join(fmt(x) for x in v)))
    return "\n".join(lines + ["", "};"]) + "\n"


# ---------------------------------------------------------------------------------------------
# The standard measurements at the fixed measuring location.

FIXED = with_translation(xyz_rad(-1.533358, 0.008432, -1.574677), [-7.88, 85.39, -7.65])
REACH = dict(SEATED)
REACH["right_shoulder"] = (0, 0, 90)
REACH["right_elbow"] = (0,)
REACH["rthumb0"] = (40, 0)
POSES = {"neutral": forward({}, FIXED), "seated": forward(SEATED, FIXED),
         "reach": forward(REACH, FIXED)}
MEASUREMENTS = [  # posture, site a, site b, axis (x2 for the doubled row)
    ("neutral", "bottom_head.top", "right_foot.normal", 1),
    ("seated", "l5.front", "l5.back", 2),
    ("neutral", "right_foot.proximal", "right_foot.normal", 1),
    ("neutral", "right_clavicle.acromion", "right_foot.normal", 1),
    ("neutral", "right_clavicle.acromion", "right_finger12.tip", 1),
    ("neutral", "right_clavicle.acromion", "left_clavicle.acromion", 0),
    ("neutral", "right_upper_arm.deltoid", "left_upper_arm.deltoid", 0),
    ("seated", "lower_torso.butt", "right_lower_leg.knee", 2),
    ("seated", "lower_torso.proximal", "right_lower_arm.elbow", 1),
    ("seated", "right_lower_arm.elbow", "right_finger12.tip", 2),
    ("neutral", "right_foot.right", "right_foot.left", 0),
    ("neutral", "right_foot.heel", "right_toes.toetip", 2),
    ("neutral", "right_palm.right", "right_palm.left", 2),
    ("neutral", "right_palm.base", "right_finger12.tip", 1),
    ("neutral", "bottom_head.right", "bottom_head.left", 0),
    ("neutral", "bottom_head.menton", "bottom_head.top", 1),
    ("neutral", "bottom_head.back", "bottom_head.front", 2),
    ("neutral", "lower_torso.distal", "right_upper_leg.right", 0),
    ("neutral", "right_eyeball.sight", "left_eyeball.sight", 0),
    ("seated", "right_upper_arm.acromion", "right_lower_arm.elbow", 1),
    ("seated", "lower_torso.proximal", "right_clavicle.acromion", 1),
    ("seated", "right_eyeball.sight", "lower_torso.proximal", 1),
    ("seated", "bottom_head.top", "lower_torso.proximal", 1),
    ("seated", "right_foot.normal", "right_upper_leg.knee", 1),
    ("seated", "right_upper_leg.front", "right_upper_leg.back", 1),
    ("reach", "t10.back", "right_thumb2.tip", 2),
]


def measurement(pose, a, b, axis):
    g = POSES[pose]
    return abs(translation(g[a])[axis] - translation(g[b])[axis])


VALUES = [measurement(*row) for row in MEASUREMENTS]
VALUES[17] *= 2  # hip breadth: twice the distance from the centre to the outer thigh

# ---------------------------------------------------------------------------------------------
# Writing.

FIG = "skinscale_human.fig"
PSURF = "../human/part.pss"


def location_text(seg, f):
    loc = local(seg, f)
    t = translation(loc)
    angles = xyz_of(loc)
    rot = mul(xyz_rad(*map(math.radians, angles)), ident())
    assert all(abs(rot[i][j] - loc[i][j]) < 1e-9 for i in range(3) for j in range(3))
    parts = []
    if any(abs(a) > 1e-9 for a in angles):
        parts.append("xyz(%s)" % ", ".join(fmt(a) for a in angles))
    if any(abs(c) > 1e-9 for c in t):
        parts.append("trans(%s)" % ", ".join(fmt(c) for c in t))
    return " * ".join(parts)


def write(name, text):
    with open(name, "w") as f:
        f.write(text)


def figure_text():
    L = ["/* The skinned human for the smooth-skin scaler's tests (written by make_skinscale.py):",
         "   a 175 cm man of 72.5 kg, standing with his arms held out sideways at the zero pose,",
         "   which is also his rig posture TPose. */",
         "figure human {"]
    sites_of = {}
    for seg, name, f in SITES:
        sites_of.setdefault(seg, []).append((name, f))
    for seg, _ in SEGMENTS:
        L.append("    segment %s { psurf = \"%s\"; }" % (seg, PSURF))
        for name, f in sites_of.get(seg, []):
            text = location_text(seg, f)
            L.append("    site %s.%s { %s}" % (seg, name, "location = %s; " % text if text else ""))
    for name, a, b, chain, lo, hi in JOINTS:
        L.append("    joint %s {" % name)
        L.append("        connect %s to %s;" % (a, b))
        if chain:
            L.append("        type = %s;" % " * ".join(
                "R(%s%s)" % ("-" if sign < 0 else "", "xyz"[axis]) for axis, sign in chain))
            L.append("        llimit = (%s);" % ", ".join(fmt(v) for v in lo))
            L.append("        ulimit = (%s);" % ", ".join(fmt(v) for v in hi))
        L.append("    }")
    L.append("    mesh = \"skinscale.cfg\";")
    # The rig posture is read from its file whenever the skin poses it.
    L.append("    postureref [\"skinscale_tpose.post\"] TPose;")
    L.append("    postureref [\"skinscale_seated_erect.post\"] seated_erect;")
    L.append("    postureref [\"skinscale_stand_straight.post\"] stand_straight;")
    L.append("    gender = \"male\";")
    L.append("    weight = \"%s\";" % fmt(D["WT"]))
    L.append("    root = human.lower_torso.proximal;")
    L.append("    location = xyz(%s) * trans(0, %s, 0);" % (", ".join(fmt(a) for a in RIG_ROOT_ANGLES),
                                                           fmt(Y_SEAT)))
    L.append("}")
    return "\n".join(L) + "\n"


def skeleton_text():
    parent = {BONE_OF_SEGMENT[SEG_OF[b]]: BONE_OF_SEGMENT[SEG_OF[a]] for _, a, b, *_ in JOINTS}
    children = {}
    for child, p in parent.items():
        children.setdefault(p, []).append(child)
    L = ['<?xml version="1.0"?>', '<HEADER MAGIC="XSF" VERSION="919" />',
         '<SKELETON NUMBONES="%d">' % len(BONES)]
    for i, b in enumerate(BONES):
        kids = children.get(b, [])
        L.append('    <BONE ID="%d" NAME="%s" NUMCHILDS="%d">' % (i, b, len(kids)))
        L.append("        <TRANSLATION>0 0 0</TRANSLATION>")
        L.append("        <ROTATION>0 0 0 1</ROTATION>")
        L.append("        <LOCALTRANSLATION>0 0 0</LOCALTRANSLATION>")
        L.append("        <LOCALROTATION>0 0 0 1</LOCALROTATION>")
        L.append("        <PARENTID>%d</PARENTID>" % (BONE_INDEX[parent[b]] if b in parent else -1))
        for k in kids:
            L.append("        <CHILDID>%d</CHILDID>" % BONE_INDEX[k])
        L.append("    </BONE>")
    L.append("</SKELETON>")
    return "\n".join(L) + "\n"


def g(v):
    return "%.6g" % (0.0 if abs(v) < 5e-7 else v)


def mesh_text():
    L = ['<?xml version="1.0"?>', '<HEADER MAGIC="XMF" VERSION="919" />',
         '<MESH ID="0" NUMSUBMESH="%d">' % len(MESHES)]
    for name, material, vertices, faces in MESHES:
        L.append('    <SUBMESH NUMVERTICES="%d" NUMFACES="%d" MATERIAL="%d" NUMLODSTEPS="0" '
                 'NUMSPRINGS="0" NUMTEXCOORDS="0">' % (len(vertices), len(faces), material))
        for i, (p, n, weights) in enumerate(vertices):
            L.append('        <VERTEX ID="%d" NUMINFLUENCES="%d">' % (i, len(weights)))
            L.append("            <POS>%s %s %s</POS>" % tuple(g(c) for c in p))
            L.append("            <NORM>%s %s %s</NORM>" % tuple(g(c) for c in n))
            for bone, w in weights.items():
                L.append('            <INFLUENCE ID="%d">%s</INFLUENCE>' % (BONE_INDEX[bone], g(w)))
            L.append("        </VERTEX>")
        for f in faces:
            L.append('        <FACE VERTEXID="%d %d %d" />' % f)
        L.append("    </SUBMESH>")
    L.append("</MESH>")
    return "\n".join(L) + "\n"


def material_text(ambient, diffuse, specular, shininess):
    return "\n".join(['<?xml version="1.0"?>', '<HEADER MAGIC="XRF" VERSION="919" />',
                      '<MATERIAL NUMMAPS="0">',
                      "    <AMBIENT>%d %d %d 0</AMBIENT>" % ambient,
                      "    <DIFFUSE>%d %d %d 0</DIFFUSE>" % diffuse,
                      "    <SPECULAR>%d %d %d 0</SPECULAR>" % specular,
                      "    <SHININESS>%d</SHININESS>" % shininess, "</MATERIAL>"]) + "\n"


def landmark_text():
    names = list(LANDMARKS)
    L = ["# The landmarks of the skin-scaling test human; positions at the mesh state (body",
         "# coordinates), each carried by its bones. Every mesh lists the landmarks on it.",
         '<Human id="0" name="human" numLandmarks="%d" numNormals="0" numLandmarkLines="0" '
         'numPlanes="0" numSubmeshes="%d" numBodySections="0">' % (len(names), len(MESHES))]
    for name in names:
        pos, weights, _ = LANDMARKS[name]
        L.append('<Landmark name="%s" numInfluences="%d">' % (name, len(weights)))
        L.append("  <Pos>%s %s %s</Pos>" % tuple(g(c) for c in pos))
        for k, (bone, w) in enumerate(weights.items()):
            L.append('  <Influence id="%d" bone="%s">%s</Influence>' % (k, bone, g(w)))
        L.append("</Landmark>")
    for mname, _, _, _ in MESHES:
        on = [n for n in names if mname in LANDMARKS[n][2]]
        L.append('<Submesh name="%s" numLandmarks="%d" numAdjacentSubmeshes="0">' % (mname, len(on)))
        for n in on:
            L.append('  <Landmark name="%s"/>' % n)
        L.append("</Submesh>")
    L.append("</Submeshes>")
    return "\n".join(L) + "\n"


def config_text():
    return "\n".join([
        "# The skin-scaling test human's rig: one bone per segment, one mesh file of %d submeshes"
        % len(MESHES),
        "# (the scaler's named meshes) and two materials. Files are found by name in the installed",
        "# data directories. The rig root stands the figure at its body coordinates.",
        "skeleton=skinscale_skeleton.xsf",
        "nfiles=1",
        "nsubmeshes=%d" % len(MESHES),
        "mesh=skinscale_body.xmf",
        "nmaterials=2",
        "material=skinscale_skin.xrf",
        "material=skinscale_nail.xrf",
        "names=skinscale_meshnames.txt",
        "ntwistbones=0",
        "landmarks=skinscale_landmarks.txt",
        "rigroot = rotation %s translation = 0 %s 0" % (
            " ".join("%.7f" % math.radians(a) for a in RIG_ROOT_ANGLES), fmt(Y_SEAT)),
    ]) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    os.chdir(here)
    write(FIG, figure_text())
    write("skinscale_tpose.post", posture_text(
        "skinscale_tpose.post", "The rig posture: every joint at 0, the arms held out sideways.",
        {}))
    write("skinscale_seated_erect.post", posture_text(
        "skinscale_seated_erect.post",
        "Sitting upright: hips and knees at 90 degrees, the arms down, the elbows at 90.", SEATED))
    write("skinscale_stand_straight.post", posture_text(
        "skinscale_stand_straight.post", "Standing straight with the arms down.", STANDING))
    write("skinscale.cfg", config_text())
    write("skinscale_skeleton.xsf", skeleton_text())
    write("skinscale_body.xmf", mesh_text())
    write("skinscale_skin.xrf", material_text((204, 153, 128), (230, 180, 150), (230, 230, 230), 20))
    write("skinscale_nail.xrf", material_text((230, 210, 200), (245, 225, 215), (128, 128, 128), 60))
    write("skinscale_meshnames.txt", "# The skin-scaling rig's submeshes in reading order\n" +
          "".join("%d %s\n" % (i, n) for i, n in enumerate(MESH_NAMES)))
    write("skinscale_landmarks.txt", landmark_text())
    write("skinscale_dims.txt", "".join("%s %s\n" % (n, fmt(v)) for n, v in DIMS))
    write("skinscale_measurements.txt", "".join("%d %.4f\n" % (i, v) for i, v in enumerate(VALUES)))


if __name__ == "__main__":
    main()
