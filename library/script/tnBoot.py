"""Prepares the interpreter's main module, where the library evaluates script text.

The wrapper classes of the ts package become names of the main module, beside ts itself and the
object "scene", to which the library's human figures are attached.
"""
import __main__

import ts

for _name in ts.__all__:
    setattr(__main__, _name, getattr(ts, _name))
__main__.ts = ts
if not isinstance(getattr(__main__, "scene", None), ts.Scene):
    __main__.scene = ts.Scene()
del _name
