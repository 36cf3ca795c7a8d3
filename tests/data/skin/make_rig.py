# Writes rig_body.xmf, the test rig's mesh: python3 make_rig.py. Three submeshes of square tubes
# around the anthropometric test human's trunk, legs and out-held arms in its rig posture. The
# tubes are laid out relative to the rig root (z up, y to the figure's left) and written in world
# coordinates with the figure at the rig root (y up, 95 above the floor), as the rig reads them.
# A tube is a chain of rings of four vertices; each ring is bound to the bones of its place (a
# joint's ring to both sides).
BONES = ["pelvis", "thigh.L", "calf.L", "thigh.R", "calf.R", "torsoUpper", "bicep.L",
         "forearm.L", "bicep.R", "head"]
B = {name: i for i, name in enumerate(BONES)}
ROOT_HEIGHT = 95


def world(p, translate=True):
    """A point (or, without translate, a direction) from the rig root's frame to the world's."""
    x, y, z = p
    return (x, z + (ROOT_HEIGHT if translate else 0), -y)


def ring(centre, axis, radius):
    x, y, z = centre
    if axis == "z":
        dirs = [(1, 0, 0), (0, 1, 0), (-1, 0, 0), (0, -1, 0)]
    else:
        dirs = [(1, 0, 0), (0, 0, 1), (-1, 0, 0), (0, 0, -1)]
    return [((x + radius * a, y + radius * b, z + radius * c), (a, b, c)) for a, b, c in dirs]


# Submeshes: (material, tubes); a tube is (axis, radius, rings of (centre, {bone: weight})).
SUBMESHES = [
    (0, [("z", 10, [((0, 0, 0), {"pelvis": 1}),
                    ((0, 0, 45), {"pelvis": 0.5, "torsoUpper": 0.5}),
                    ((0, 0, 57), {"torsoUpper": 1}),
                    ((0, 0, 65), {"torsoUpper": 0.5, "head": 0.5}),
                    ((0, 0, 80), {"head": 1})])]),
    (1, [("z", 6, [((0, 9, -5), {"pelvis": 0.25, "thigh.L": 0.75}),
                   ((0, 9, -47), {"thigh.L": 0.5, "calf.L": 0.5}),
                   ((0, 9, -87), {"calf.L": 1})]),
         ("z", 6, [((0, -9, -5), {"pelvis": 0.25, "thigh.R": 0.75}),
                   ((0, -9, -47), {"thigh.R": 0.5, "calf.R": 0.5}),
                   ((0, -9, -87), {"calf.R": 1})])]),
    (0, [("y", 4, [((0, 17, 55), {"torsoUpper": 0.3, "bicep.L": 0.7}),
                   ((0, 47, 55), {"bicep.L": 0.5, "forearm.L": 0.5}),
                   ((0, 73, 55), {"forearm.L": 1})]),
         ("y", 4, [((0, -17, 55), {"torsoUpper": 0.3, "bicep.R": 0.7}),
                   ((0, -47, 55), {"bicep.R": 1})])]),
]

L = ['<?xml version="1.0"?>', '<HEADER MAGIC="XMF" VERSION="919" />',
     '<MESH ID="0" NUMSUBMESH="%d">' % len(SUBMESHES)]
for material, tubes in SUBMESHES:
    vertices, faces = [], []
    for axis, radius, rings in tubes:
        first = len(vertices)
        for centre, bones in rings:
            for position, normal in ring(centre, axis, radius):
                vertices.append((position, normal, bones))
        for r in range(len(rings) - 1):
            a, b = first + 4 * r, first + 4 * (r + 1)
            for k in range(4):
                n = (k + 1) % 4
                faces += [(a + k, a + n, b + k), (a + n, b + n, b + k)]
    L.append('    <SUBMESH NUMVERTICES="%d" NUMFACES="%d" MATERIAL="%d" NUMLODSTEPS="0" '
             'NUMSPRINGS="0" NUMTEXCOORDS="0">' % (len(vertices), len(faces), material))
    for i, (p, n, bones) in enumerate(vertices):
        L.append('        <VERTEX ID="%d" NUMINFLUENCES="%d">' % (i, len(bones)))
        L.append('            <POS>%g %g %g</POS>' % world(p))
        L.append('            <NORM>%g %g %g</NORM>' % world(n, False))
        for name, weight in bones.items():
            L.append('            <INFLUENCE ID="%d">%g</INFLUENCE>' % (B[name], weight))
        L.append('        </VERTEX>')
    for f in faces:
        L.append('        <FACE VERTEXID="%d %d %d" />' % f)
    L.append('    </SUBMESH>')
L.append('</MESH>')
open("rig_body.xmf", "w").write("\n".join(L) + "\n")
