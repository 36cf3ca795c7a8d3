"""Archives: every file a saved scene refers to, gathered into one directory and packed into one
zip file.

openArchive() makes the archive in a new temporary directory; closeArchive() removes that
directory unless it was moved with rename_dir. Files are copied into the current directory of the
archive (push_dir and pop_dir move it); each copy is recorded under its source path and id, so that
the saved files can name it. A save id, when given, is the file name the copy takes. A name that
would land outside the archive's folder (a ".." part, an absolute path) is refused with an error.
"""
import os

# shutil, tempfile and zipfile are imported where an archive uses them: every boot imports this
# module, and those three took a third of the interpreter's start-up.

archive = None


class Archive:
    def __init__(self):
        import tempfile

        self.root = tempfile.mkdtemp(prefix="tarn-archive-")
        self.moved = False
        self.stack = []
        self.names = {}

    def getdir(self):
        return self.root

    def _current(self):
        return os.path.join(self.root, *self.stack)

    def _inside(self, target, strictly=True):
        """Whether target lands in the archive's folder (strictly: below it)."""
        root = os.path.realpath(self.root)
        target = os.path.realpath(target)
        return target.startswith(root + os.sep) or (not strictly and target == root)

    def _refuse(self, name):
        raise ValueError("archive: %r would lie outside the archive's folder" % name)

    def push_dir(self, name):
        target = os.path.join(self._current(), name)
        if not self._inside(target, strictly=False):
            # Kept in the current folder, so that the caller's pop_dir still leaves it.
            self.stack.append("")
            self._refuse(name)
        self.stack.append(name)
        os.makedirs(self._current(), exist_ok=True)
        return 1

    def pop_dir(self):
        if self.stack:
            self.stack.pop()
        return 1

    def _free_name(self, name):
        stem, ext = os.path.splitext(name)
        candidate, n = name, 0
        while os.path.exists(os.path.join(self._current(), candidate)):
            candidate = "%s%d%s" % (stem, n, ext)
            n += 1
        return candidate

    def make_path(self, path, ext=None, id=None, saveid=None):
        """The archive path a file saved from path takes, recorded under (path, id)."""
        name = saveid or os.path.basename(path) or "file"
        if ext:
            name = os.path.splitext(name)[0] + (ext if ext.startswith(".") else "." + ext)
        if not self._inside(os.path.join(self._current(), name)):
            self._refuse(name)
        name = self._free_name(name)
        target = os.path.join(self._current(), name)
        self.names[(path, id)] = os.path.relpath(target, self.root)
        return target

    def add_file(self, path, id=None, saveid=None):
        """Copies a file into the archive once; 1 when it is there, 0 when there is no such file, -1
        when it could not be copied (the caller's archive then lacks a file its text names)."""
        if (path, id) in self.names:
            return 1
        if not os.path.isfile(path):
            return 0
        name = saveid or os.path.basename(path)
        if not self._inside(os.path.join(self._current(), name)):
            self._refuse(name)
        name = self._free_name(name)
        target = os.path.join(self._current(), name)
        import tnFindfile

        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            return -1
        # A copy cut short would be packed as it stands: it is written whole or not at all.
        if not tnFindfile.writeFile(target, data):
            return -1
        self.names[(path, id)] = os.path.relpath(target, self.root)
        return 1

    def add_relative(self, path, base, id=None, saveid=None):
        """As add_file, for a path relative to the file or directory base."""
        directory = base if os.path.isdir(base) else os.path.dirname(base)
        return self.add_file(os.path.join(directory, path), id=id, saveid=saveid)

    def get_name(self, path, id=None):
        return self.names.get((path, id), "")

    def get_archive_path(self, name):
        """An archived name as seen from the archive's current directory."""
        return os.path.relpath(os.path.join(self.root, name), self._current())

    def pack_to(self, file):
        """Packs the archive into a zip file, written whole or not at all; 1 when it was."""
        import io
        import zipfile

        import tnFindfile

        packed = io.BytesIO()
        try:
            with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as z:
                for directory, _, files in os.walk(self.root):
                    for f in sorted(files):
                        full = os.path.join(directory, f)
                        info = _entry(zipfile, full, os.path.relpath(full, self.root))
                        with open(full, "rb") as data:
                            z.writestr(info, data.read(), zipfile.ZIP_DEFLATED)
        except OSError:
            return 0
        return tnFindfile.writeFile(file, packed.getvalue())

    def rename_dir(self, directory):
        if os.path.exists(directory):
            return 0
        import shutil

        try:
            shutil.move(self.root, directory)
        except OSError:
            return 0
        self.root = directory
        self.moved = True
        return 1

    def close(self):
        if not self.moved:
            import shutil

            shutil.rmtree(self.root, ignore_errors=True)


def _entry(zipfile, full, name):
    """The zip entry of the file full under name: the name's bytes as the system holds them, flagged
    as UTF-8 when they are that (the interpreter may know them only as escaped bytes)."""
    raw = os.fsencode(name)

    class Entry(zipfile.ZipInfo):
        __slots__ = ()

        def _encodeFilenameFlags(self):
            try:
                raw.decode("utf-8")
            except UnicodeDecodeError:
                return raw, self.flag_bits
            return raw, self.flag_bits | (0 if raw.isascii() else 0x800)

    return Entry.from_file(full, name)


def openArchive():
    global archive
    closeArchive()
    archive = Archive()
    return 1


def closeArchive():
    global archive
    if archive is not None:
        archive.close()
        archive = None
    return 1
