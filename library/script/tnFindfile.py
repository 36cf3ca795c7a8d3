"""File finding and the installation, for the library.

A file named in a scene is looked for in the current directory, then beside the file that names
it, then in the installed data directories: the install path given at boot and the entries of the
installation file "~/.tr4.install" (one path a line; blank lines and lines starting with "#" are
skipped). A directory entry is searched; a file entry matches by its file name.

Every answer is an int or a text; the empty text means none.
"""
# Only modules the interpreter loads anyway at start: every boot imports this one.
import errno
import os
import stat
import time

INSTALLATION_FILE = "~/.tr4.install"
PALETTE_FILE = "~/.tr4palette.env"
# Paths are bytes: any a file name may hold travel through the installation file unchanged, and
# read back as the interpreter names them (os.fsdecode), whatever its file-system encoding.

_main_path = None
_install_path = None
_installed = []
# Kept with _installed, so that neither adding nor finding walks the list: how many times each
# entry is listed, where it is first listed, the entries under each file name in the list's order,
# and the names of the entries of each folder.
_listed = {}
_first_at = {}
_by_name = {}
_in_folder = {}
# A folder of at least this many entries is listed once by a lookup rather than each entry looked
# at: the answers are the same.
_LIST_FOLDER_FROM = 8
# The entries by the file they name (device and inode), made when first asked for and kept with
# _listed: a file listed under one name is known under any other, since two names are one file
# when the system says so.
_by_node = None
# What a listing found in each folder: (the folder's identity and times, the names of its plain
# files). It serves again while the folder's times stay as they were; one listed within this many
# seconds of its last change is not kept, since a change in the same clock tick may leave them so.
_SETTLED_NS = 2 * 10**9
_listings = {}
# The entries of each folder that its listing does not show as plain files: (the folder's entries
# and how many they were, the listing, those entries). Entries are only added between re-indexings.
_maybe_in = {}


def _node(path):
    try:
        info = os.stat(path)
    except (OSError, ValueError):
        return None
    return info.st_dev, info.st_ino


def _index_entry(entry, at):
    _first_at[entry] = at
    node = _node(entry) if _by_node is not None else None
    if node is not None:
        _by_node.setdefault(node, entry)
    _by_name.setdefault(os.path.basename(entry), []).append(entry)
    folder, name = os.path.split(entry)
    _in_folder.setdefault(folder, {})[name] = entry


def _index_installed():
    global _by_node
    _by_node = None
    _listed.clear()
    _first_at.clear()
    _by_name.clear()
    _in_folder.clear()
    _maybe_in.clear()
    for at, entry in enumerate(_installed):
        if entry not in _listed:
            _index_entry(entry, at)
        _listed[entry] = _listed.get(entry, 0) + 1


def _listed_as(full):
    """The entry that lists the file at full, under whatever name; None when none does."""
    global _by_node
    if full in _listed:
        return full
    node = _node(full)
    if node is None:
        return None
    if _by_node is None:
        _by_node = {}
        for entry in _first_at:
            entry_node = _node(entry)
            if entry_node is not None:
                _by_node.setdefault(entry_node, entry)
    entry = _by_node.get(node)
    return entry if entry is not None and _node(entry) == node else None


def _maybe_folders():
    """The entries that may be folders now, each once, in the list's order: all but those their
    folder lists as plain files (no link), which hold no file."""
    kept = []
    for folder, entries in _in_folder.items():
        if len(entries) < _LIST_FOLDER_FROM:
            kept.extend(entries.values())
            continue
        kept.extend(_maybe_folders_in(folder, entries))
    kept.sort(key=_first_at.__getitem__)
    return kept


def _maybe_folders_in(folder, entries):
    """The folder's entries its listing does not show as plain files."""
    plain = _plain_files(folder)
    known = _maybe_in.get(folder)
    if known and known[0] is entries and known[1] == len(entries) and known[2] is plain:
        return known[3]
    maybe = [entries[name] for name in entries.keys() - plain]
    _maybe_in[folder] = (entries, len(entries), plain, maybe)
    return maybe


def _plain_files(folder):
    """The names of the folder's plain files (no links), from its last listing while it stands
    unchanged."""
    try:
        info = os.stat(folder)
    except OSError:
        _listings.pop(folder, None)
        return set()
    times = (info.st_dev, info.st_ino, info.st_mtime_ns, info.st_ctime_ns)
    kept = _listings.get(folder)
    if kept is not None and kept[0] == times:
        return kept[1]
    started = time.time_ns()
    try:
        with os.scandir(folder) as listing:
            plain = frozenset(item.name for item in listing if item.is_file(follow_symlinks=False))
    except OSError:
        plain = frozenset()
    if max(info.st_mtime_ns, info.st_ctime_ns) < started - _SETTLED_NS:
        _listings[folder] = (times, plain)
    else:
        _listings.pop(folder, None)
    return plain


def _full(path):
    """The absolute form of a path as the system reads it: "." parts and doubled slashes dropped,
    and each ".." taken from where the folder before it really is (through any link to it)."""
    path = os.path.expanduser(path)
    if not os.path.isabs(path):
        path = os.path.join(os.getcwd(), path)
    full = os.sep
    for part in path.split(os.sep):
        if part in ("", "."):
            continue
        if part == "..":
            full = os.path.dirname(os.path.realpath(full))
        else:
            full = os.path.join(full, part)
    return full


def _real_folder(path):
    """The folder a file really lies in (links to it and to its folders followed), or the folder
    itself when path is one: names written in the file, or read from it, start there."""
    path = os.path.expanduser(path)
    return os.path.realpath(path) if os.path.isdir(path) else os.path.dirname(os.path.realpath(path))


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
    _index_installed()
    return len(_installed)


def _installation_lines():
    """The installation file's lines as they stand, each with its end; none without a file."""
    try:
        with open(_installation_file(), "rb") as f:
            return f.read().splitlines(keepends=True)
    except FileNotFoundError:
        return []


def _lists(raw, entry):
    line = os.fsdecode(raw).strip()
    return bool(line) and not line.startswith("#") and _full(line) == entry


def _add_to_installation_file(entry):
    """The entry added as the file's last line, every other line kept as the user wrote it."""
    try:
        lines = _installation_lines()
    except OSError:
        return 0
    if lines and not lines[-1].endswith((b"\n", b"\r")):
        lines[-1] += b"\n"
    return writeFile(_installation_file(), b"".join(lines) + os.fsencode(entry) + b"\n")


def _remove_from_installation_file(entry):
    """The first line that lists the entry taken off, every other line kept as the user wrote it."""
    try:
        lines = _installation_lines()
    except OSError:
        return 0
    for at, raw in enumerate(lines):
        if _lists(raw, entry):
            del lines[at]
            break
    return writeFile(_installation_file(), b"".join(lines))


# Writing a file, as the library writes every file: the old file stays or a whole new one takes its
# place. A regular file of one name whose owner can be kept is replaced by a new file made beside
# it (unnamed while it is written), every write and the sync checked; anything else is written in
# place as a shell's redirection would: a descriptor of this process named by /dev/stdout,
# /dev/fd/N or /proc/self/fd/N where it stands, a pipe, a device, a file with other hard links, of
# an owner the caller cannot give it back to or in a folder where no file can be made (a regular
# file gets its room first, so that a full disk leaves it as it was; a descriptor of one refuses
# data that would pass the size limit from where it stands). A symbolic link is written through.

def _descriptor_folder_pid(folder):
    """The process whose descriptors folder is: /proc/PID/fd or /proc/PID/task/TID/fd; None else."""
    parts = folder.split("/")
    if len(parts) == 4:
        head, pid, task, last = parts, parts[2], None, parts[3]
    elif len(parts) == 6 and parts[3] == "task":
        head, pid, task, last = parts, parts[2], parts[4], parts[5]
    else:
        return None
    if head[:2] != ["", "proc"] or last != "fd" or not pid.isdecimal():
        return None
    if task is not None and not task.isdecimal():
        return None
    return int(pid)


def _descriptor(link):
    """(True, this process's descriptor or None) when link names an open descriptor."""
    folder = os.path.realpath(os.path.dirname(link) or ".")
    pid = _descriptor_folder_pid(folder)
    name = os.path.basename(link)
    if pid is None or not name.isdigit():
        return False, None
    return True, int(name) if pid == os.getpid() else None


def _destination(path):
    """The file the links end at, and the descriptor it names (None: none; -1: another's)."""
    at = path
    for _ in range(40):
        if not os.path.islink(at):
            return at, None
        named, own = _descriptor(at)
        if named:
            return at, (-1 if own is None else own)
        at = os.path.join(os.path.dirname(at), os.readlink(at))
    raise OSError(40, "Too many levels of symbolic links", path)


def _write_all(fd, data):
    view = memoryview(data)
    while view:
        view = view[os.write(fd, view):]


def _within_size_limit(size):
    """Whether the process's file-size limit lets a file grow to size bytes."""
    import resource

    limit = resource.getrlimit(resource.RLIMIT_FSIZE)[0]
    return limit == resource.RLIM_INFINITY or size <= limit


def _fits_at(fd, size):
    """Whether a regular file open at fd takes size more bytes where it stands (its end, when it
    appends) within the size limit: the writes would stop at the limit, part of the data written."""
    import fcntl

    info = os.fstat(fd)
    if not stat.S_ISREG(info.st_mode):
        return True
    appends = fcntl.fcntl(fd, fcntl.F_GETFL) & os.O_APPEND
    return _within_size_limit((info.st_size if appends else os.lseek(fd, 0, os.SEEK_CUR)) + size)


def _write_in_place(path, data):
    fd = os.open(path, os.O_WRONLY | os.O_CLOEXEC)
    try:
        info = os.fstat(fd)
        regular = stat.S_ISREG(info.st_mode)
        # The writes would stop at the limit even inside the file: new text followed by old.
        if regular and not _within_size_limit(len(data)):
            raise OSError(errno.EFBIG, os.strerror(errno.EFBIG), path)
        if regular and len(data) > info.st_size:
            try:
                os.posix_fallocate(fd, info.st_size, len(data) - info.st_size)
            except OSError:
                os.ftruncate(fd, info.st_size)
                raise
        _write_all(fd, data)
        if regular:
            os.ftruncate(fd, len(data))
            os.fsync(fd)
    finally:
        os.close(fd)


def _new_file(target):
    """A new file beside the target: (descriptor, its name or None while it has none)."""
    folder = os.path.dirname(target) or "."
    try:
        return os.open(folder, os.O_TMPFILE | os.O_WRONLY | os.O_CLOEXEC, 0o666), None
    except (OSError, AttributeError):
        import tempfile

        fd, name = tempfile.mkstemp(prefix="." + os.path.basename(target)[:200] + ".", dir=folder)
        mask = os.umask(0)
        os.umask(mask)
        os.fchmod(fd, 0o666 & ~mask)
        return fd, name


def _link(fd, name):
    """Links the unnamed file at name through its /proc entry (a directory descriptor makes os.link
    follow the entry, as the link must)."""
    root = os.open("/", os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.link("/proc/self/fd/%d" % fd, name, src_dir_fd=root, follow_symlinks=True)
    finally:
        os.close(root)


def _name(fd, name, target):
    """Gives the finished file the target's name."""
    if name is None:
        try:
            _link(fd, target)
            return
        except FileExistsError:
            pass
        for n in range(1000):
            name = "%s/.%s.%d.%d" % (os.path.dirname(target) or ".", os.path.basename(target)[:200],
                                     os.getpid(), n)
            try:
                _link(fd, name)
                break
            except FileExistsError:
                continue
        else:
            raise FileExistsError(17, "no free name beside the file", target)
    try:
        os.replace(name, target)
    except OSError:
        os.unlink(name)
        raise


def _replace(target, data, old):
    """False when the old file's owner cannot be kept, or no file can be made beside it; the text
    is then to be written in place."""
    try:
        fd, name = _new_file(target)
    except PermissionError:
        # A folder where no file can be made still lets its owner's file be written in place.
        if old is None:
            raise
        return False
    try:
        if old is not None:
            made = os.fstat(fd)
            if (made.st_uid, made.st_gid) != (old.st_uid, old.st_gid):
                try:
                    os.fchown(fd, old.st_uid, old.st_gid)
                except PermissionError:
                    return False
            os.fchmod(fd, stat.S_IMODE(old.st_mode))
        _write_all(fd, data)
        os.fsync(fd)
        _name(fd, name, target)
        name = None
    finally:
        os.close(fd)
        if name is not None:
            os.unlink(name)
    folder = os.open(os.path.dirname(target) or ".", os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(folder)
    except OSError:
        pass
    finally:
        os.close(folder)
    return True


def _write(path, data):
    base = os.path.basename(path)
    if not path or base in ("", ".", "..") or os.path.isdir(path):
        raise IsADirectoryError(21, "a file needs a name", path)
    target, descriptor = _destination(path)
    if descriptor is not None:
        if descriptor < 0:
            return _write_in_place(path, data)
        fd = os.dup(descriptor)
        try:
            if not _fits_at(fd, len(data)):
                raise OSError(errno.EFBIG, os.strerror(errno.EFBIG), path)
            return _write_all(fd, data)
        finally:
            os.close(fd)
    try:
        old = os.stat(path)
    except FileNotFoundError:
        old = None
    if old is not None:
        if stat.S_ISBLK(old.st_mode):
            raise OSError(22, "it names a block device", path)
        if not old.st_mode & stat.S_IWUSR or not os.access(path, os.W_OK):
            raise PermissionError(13, "Permission denied", path)
        if not stat.S_ISREG(old.st_mode) or old.st_nlink != 1:
            return _write_in_place(path, data)
    if not _replace(target, data, old):
        _write_in_place(path, data)


def writeFile(path, data):
    """Writes data (bytes) to path as every file of the library is written: 1, or 0 when it was not
    written (the old file then stays as it was)."""
    try:
        _write(os.path.expanduser(path), data)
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
    if _listed_as(full) is None:
        _installed.append(full)
        if not _add_to_installation_file(full):
            _installed.pop()
            return 0
        _listed[full] = 1
        _index_entry(full, len(_installed) - 1)
    return 1


def removeInstalledFile(path):
    """Takes a path off the installation; 1 when it was listed and the installation file no longer
    lists it (0, the entry kept, when the file could not be written)."""
    full = _listed_as(_full(path)) if path else None
    if full is None or not _remove_from_installation_file(full):
        return 0
    _installed.remove(full)
    _index_installed()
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
    path = os.path.join(_real_folder(parent), name)
    return _full(path) if os.path.isfile(path) else ""


def installedFile(name):
    """The full path of name in the first installed data directory that has it."""
    if not name or os.path.isabs(os.path.expanduser(name)):
        return ""
    # A file found under an entry shows the entry is a directory: at most one look per entry, and
    # none for those their folder lists as plain files.
    if _install_path and os.path.isfile(os.path.join(_install_path, name)):
        return _full(os.path.join(_install_path, name))
    for directory in _maybe_folders():
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            return _full(path)
    for entry in _by_name.get(name, ()):
        if os.path.isfile(entry):
            return entry
    return ""


def installedPath(path):
    """1 when the path lies in an installed data directory."""
    if not path:
        return 0
    return int(any(_inside(path, d) for d in _data_directories()) or
               _listed_as(_full(path)) is not None)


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


def _lies_in_a_folder(path):
    """Whether what is written at path stays in a folder: a file, a folder or nothing yet, not a
    pipe, terminal or device, whose text may be saved anywhere."""
    try:
        mode = os.stat(os.path.expanduser(path)).st_mode
    except OSError:
        return True
    return stat.S_ISREG(mode) or stat.S_ISDIR(mode)


def makePathRelative(base, path):
    """path as it is written into the file base (or into the directory base); whole when base has
    no folder of its own, so that it is found wherever the text is saved."""
    if not path:
        return ""
    full = _full(path)
    # The file's own folder as it really is, its own name as given (a link stays a link).
    target = os.path.join(os.path.realpath(os.path.dirname(full)), os.path.basename(full))
    if base and not _lies_in_a_folder(base):
        return target
    try:
        return os.path.relpath(target, _real_folder(base or "."))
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
