"""The toolkit's script side, imported when the library starts.

It gives scripts one name under which the library's own modules are found.
"""
import tnFileArchive
import tnFindfile

__all__ = ["tnFileArchive", "tnFindfile"]
