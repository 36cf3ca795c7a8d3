# Writes twist_forearm.xmf, the left forearm of the twist rig: python3 twist_make_forearm.py. A
# square tube of fourteen rings from the elbow to the wrist of the skinned test human in its rig
# posture. The reader takes mesh coordinates as world coordinates of the figure standing at the rig
# root, so the tube is laid out relative to the rig root (z up, y to the figure's left) and then
# placed by it: (x, y, z) -> (x, z + 95, -y). The elbow ring is bound to both arm bones, the others
# to the forearm bone; the twist link re-binds them.
BICEP_L, FOREARM_L = 6, 7
RINGS = [47 + 2 * i for i in range(14)]
vertices, faces = [], []
for r, y in enumerate(RINGS):
    bones = {BICEP_L: 0.5, FOREARM_L: 0.5} if r == 0 else {FOREARM_L: 1}
    for a, c in [(1, 0), (0, 1), (-1, 0), (0, -1)]:
        vertices.append(((4 * a, 55 + 4 * c + 95, -y), (a, c, 0), bones))
for r in range(len(RINGS) - 1):
    a, b = 4 * r, 4 * (r + 1)
    for k in range(4):
        n = (k + 1) % 4
        faces += [(a + k, a + n, b + k), (a + n, b + n, b + k)]
L = ['<?xml version="1.0"?>', '<HEADER MAGIC="XMF" VERSION="919" />', '<MESH ID="0" NUMSUBMESH="1">',
     '    <SUBMESH NUMVERTICES="%d" NUMFACES="%d" MATERIAL="0" NUMLODSTEPS="0" NUMSPRINGS="0" '
     'NUMTEXCOORDS="0">' % (len(vertices), len(faces))]
for i, (p, n, bones) in enumerate(vertices):
    L.append('        <VERTEX ID="%d" NUMINFLUENCES="%d">' % (i, len(bones)))
    L.append('            <POS>%g %g %g</POS>' % p)
    L.append('            <NORM>%g %g %g</NORM>' % n)
    for bone, weight in bones.items():
        L.append('            <INFLUENCE ID="%d">%g</INFLUENCE>' % (bone, weight))
    L.append('        </VERTEX>')
for f in faces:
    L.append('        <FACE VERTEXID="%d %d %d" />' % f)
L += ['    </SUBMESH>', '</MESH>']
open("twist_forearm.xmf", "w").write("\n".join(L) + "\n")
