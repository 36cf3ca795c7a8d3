# Motion classes of the "tarnscript" convention: they record their arguments and every call.
log = []
# Pointer texts that _getNthObject hands out, in order; set by the tests.
objects = []


class Clip:
    def __init__(self, *args, **kwargs):
        self.args = args
        self.kwargs = kwargs
        self.duration = kwargs.get('seconds', 2.5)
        log.append(('new', args, kwargs))

    def PreAction(self, t):
        log.append(('PreAction', t))

    def Update(self, t):
        log.append(('Update', t))

    def PostAction(self, t):
        log.append(('PostAction', t))


class Printed(Clip):
    def _printArgs(self):
        return 'x=%d' % (self.kwargs.get('x', 0) + 1)


class Observing(Clip):
    def _getNthObject(self, n):
        return objects[n] if n < len(objects) else ''


class Blank(Clip):
    def __repr__(self):
        return ''


# What Echo's _printArgs answers; set by the tests.
printed = ''


class Echo(Clip):
    def _printArgs(self):
        return printed
