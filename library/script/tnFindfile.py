"""File finding and the installation, for the library.

A file named in a scene is looked for in the current directory, then beside the file that names
it, then in the installed data directories: the install path given at boot and the entries of the
installation file "~/.tr4.install" (one path a line; blank lines and lines starting with "#" are
skipped). A directory entry is searched; a file entry matches by its file name.

Every answer is an int or a text; the empty text means none.
"""
import os

INSTALLATION_FILE = "~/.tr4.install"
PALETTE_FILE = "~/.tr4palette.env"
# Paths are bytes: any a file name may hold travel through the installation file unchanged, and
# read back as the interpreter names them (os.fsdecode), whatever its file-system encoding.

_main_path = None
_install_path = None
_installed = []


def _full(path):
    return os.path.normpath(os.path.abspath(os.path.expanduser(path)))


def _installation_file():
    return os.path.expanduser(INSTALLATION_FILE)


def _data_directories():
    dirs = [_install_path] if _install_path else []
    return dirs + [entry for entry in _installed if os.path.isdir(entry)]


def _inside(path, directory):
    try:
        return os.path.commonpath([_full(path), directory]) == directory
    except ValueError:
        return False


def setMainPath(root):
    """The library's root directory; 1 when it is a directory."""
    global _main_path
    _main_path = _full(root) if root else None
    return int(bool(_main_path) and os.path.isdir(_main_path))


def getMainPath():
    return _main_path or ""


def setInstallPath(path):
    """Accepts the installation: a data directory, or "~" for the installation file alone.

    1 when accepted; the installation file is read in both cases when it exists.
    """
    global _install_path
    if path == "~":
        if not os.path.isfile(_installation_file()):
            return 0
        _install_path = None
        readInstallationFile()
        return 1
    if not path or not os.path.isdir(os.path.expanduser(path)):
        return 0
    _install_path = _full(path)
    readInstallationFile()
    return 1


def readInstallationFile():
    """Reads the installation file again; the number of entries (0 without a file)."""
    global _installed
    entries = []
    try:
        with open(_installation_file(), "rb") as f:
            lines = f.read().splitlines()
    except OSError:
        lines = []
    for raw in lines:
        line = os.fsdecode(raw).strip()
        if line and not line.startswith("#"):
            entries.append(_full(line))
    _installed = entries
    return len(_installed)


def _write_installation_file():
    try:
        with open(_installation_file(), "wb") as f:
            for entry in _installed:
                f.write(os.fsencode(entry) + b"\n")
        return 1
    except OSError:
        return 0


def _listable(entry):
    """Whether the installation file reads the entry back as it is: one line, kept whole."""
    try:
        os.fsencode(entry)
    except UnicodeError:
        return False
    return "\n" not in entry and "\r" not in entry and entry == entry.strip()


def installFile(path):
    """Adds an existing file or directory to the installation; 1 when it is listed."""
    if not path or not os.path.exists(os.path.expanduser(path)):
        return 0
    full = _full(path)
    if not _listable(full):
        raise ValueError("installation: %r cannot be listed in the installation file" % full)
    if full not in _installed:
        _installed.append(full)
        if not _write_installation_file():
            _installed.remove(full)
            return 0
    return 1


def removeInstalledFile(path):
    """Takes a path off the installation; 1 when it was listed."""
    full = _full(path) if path else None
    if full not in _installed:
        return 0
    _installed.remove(full)
    _write_installation_file()
    return 1


def getNumInstalledFiles():
    return len(_installed)


def getNthInstalledFile(i):
    return _installed[i] if 0 <= i < len(_installed) else ""


def isCwdFile(name):
    """The full path of name relative to the current directory (or as given when full)."""
    if not name:
        return ""
    path = os.path.expanduser(name)
    return _full(path) if os.path.isfile(path) else ""


def isParentFile(name, parent):
    """The full path of name beside parent (a file, or a directory)."""
    if not name or not parent or os.path.isabs(os.path.expanduser(name)):
        return ""
    parent = os.path.expanduser(parent)
    directory = parent if os.path.isdir(parent) else os.path.dirname(parent)
    path = os.path.join(directory, name)
    return _full(path) if os.path.isfile(path) else ""


def installedFile(name):
    """The full path of name in the first installed data directory that has it."""
    if not name or os.path.isabs(os.path.expanduser(name)):
        return ""
    for directory in _data_directories():
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            return _full(path)
    for entry in _installed:
        if os.path.isfile(entry) and os.path.basename(entry) == name:
            return entry
    return ""


def installedPath(path):
    """1 when the path lies in an installed data directory."""
    if not path:
        return 0
    return int(any(_inside(path, d) for d in _data_directories()) or _full(path) in _installed)


def isReadable(path):
    return int(bool(path) and os.path.isfile(path) and os.access(path, os.R_OK))


def renameFile(source, target):
    try:
        os.rename(source, target)
        return 1
    except OSError:
        return 0


def expandTilde(path):
    """The path with "~" expanded; empty when it cannot be."""
    expanded = os.path.expanduser(path or "")
    return "" if expanded.startswith("~") else expanded


def cleanUpPath(path):
    """The full, normalised form of a path."""
    return _full(path) if path else ""


def unPathify(path):
    """The short name by which a file is found again: relative to the installed data directory that
    holds it, else the path unchanged."""
    if not path:
        return ""
    for directory in _data_directories():
        if _inside(path, directory):
            return os.path.relpath(_full(path), directory)
    return path


def GETCWD():
    return os.getcwd()


def makePathRelative(base, path):
    """path as it is written into the file base (or into the directory base)."""
    if not path:
        return ""
    base = os.path.expanduser(base or ".")
    start = base if os.path.isdir(base) else os.path.dirname(_full(base))
    try:
        return os.path.relpath(_full(path), start)
    except ValueError:
        return path


def getUserPaletteFile(reading):
    """The user palette: for reading (1) only when it exists; for writing (0) always."""
    path = os.path.expanduser(PALETTE_FILE)
    if path.startswith("~"):
        return ""
    return path if not reading or os.path.isfile(path) else ""


def containingdir(path):
    return os.path.dirname(_full(path)) if path else ""
