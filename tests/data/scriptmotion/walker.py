# A motion class of the plain convention: it records every call it receives.
log = []


class walker:
    def __init__(self, name, ptr=0):
        self.name = name
        self.ptr = ptr
        log.append(('new', name, ptr))

    def getProperties(self):
        log.append(('getProperties',))
        return 0

    def setProperties(self):
        log.append(('setProperties',))
        return 0

    def init(self):
        log.append(('init',))
        return 0

    def preaction(self):
        log.append(('preaction',))
        return 5

    def apply(self, frame):
        log.append(('apply', frame))
        return 7

    def postaction(self):
        log.append(('postaction',))
        raise RuntimeError('the step fails')
