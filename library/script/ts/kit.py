"""Pointers to library objects, as they travel into scripts.

A pointer's "this" is its text "_<address>_<class>_p", or "NULL" once the library object is gone.
"""


class Ptr:
    """A library object seen from a script."""

    def __init__(self, this="NULL"):
        self.this = this

    def __repr__(self):
        return "%s(%r)" % (type(self).__name__, self.this)


class gMatrixPtr(Ptr):
    """A library 4x4 matrix."""


class gVectorPtr(Ptr):
    """A library 3-vector."""
