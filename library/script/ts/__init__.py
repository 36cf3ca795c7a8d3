"""Script wrappers of library objects.

Each wrapper keeps the pointer of the library object it stands for in a named attribute (a kit.Ptr
whose "this" is the pointer text). The library calls _invalidate() on a wrapper when its object is
destroyed; from then on every pointer of the wrapper reads "NULL".
"""
from ts import kit

__all__ = ["Scene", "Figure", "Human", "Segment", "Site", "Constraint", "ChannelSet",
           "BoundChannelSet", "Path", "Face", "Edge", "Vertex", "AngleSet", "Matrix4", "Vector3"]


def _ptr(value):
    if isinstance(value, kit.Ptr):
        return value
    return kit.Ptr("NULL" if value is None else value)


class _Wrapper:
    """The common part: the pointer attributes named in _slots, in constructor order."""

    _slots = ()

    def __init__(self, *pointers):
        if len(pointers) > len(self._slots):
            raise TypeError("%s takes at most %d pointers" % (type(self).__name__,
                                                              len(self._slots)))
        for i, slot in enumerate(self._slots):
            setattr(self, slot, _ptr(pointers[i] if i < len(pointers) else None))

    def _invalidate(self):
        for slot in self._slots:
            getattr(self, slot).this = "NULL"

    def __repr__(self):
        return "%s(%s)" % (type(self).__name__,
                           ", ".join(repr(getattr(self, s).this) for s in self._slots))


class Scene:
    """The scene: the library attaches one object per human figure, by the figure's name."""

    def _invalidate(self):
        pass


class Figure(_Wrapper):
    _slots = ("_figure",)


class Human(_Wrapper):
    _slots = ("_human", "_figure")


class Segment(_Wrapper):
    _slots = ("_segment",)


class Site(_Wrapper):
    _slots = ("_site",)


class Constraint(_Wrapper):
    _slots = ("_c",)


class ChannelSet(_Wrapper):
    _slots = ("_chset",)


class BoundChannelSet(_Wrapper):
    _slots = ("_bcs",)


class Path(_Wrapper):
    _slots = ("_path",)


class _Geometry(_Wrapper):
    """A face, edge or vertex: its segment and its number on that segment."""

    _slots = ("_segment",)

    def __init__(self, segment=None, number=0):
        _Wrapper.__init__(self, segment)
        self._number = int(number)


class Face(_Geometry):
    pass


class Edge(_Geometry):
    pass


class Vertex(_Geometry):
    pass


class AngleSet(_Wrapper):
    _slots = ("_angles",)


class Matrix4(_Wrapper):
    _slots = ("_m",)


class Vector3(_Wrapper):
    _slots = ("_v",)
