"""Anthropometric databases and their equation modules.

The library asks this module, by name from the main namespace, which databases it serves, their
percentiles and the stature and weight at each, and which module holds a database's equations.
That module's class named like the database is made for a figure from its stature (cm) and weight
(kg) and answers GetDimension(part, index), GetWeight() and GetStature(); -1 means no value.

One database is served here, "ANSUR". Its numbers are the library's built-in percentile table 0,
from the ANSUR survey summary, and the library's stature-weight model of that survey's men.
Further databases come from modules on the script path that a host serves in its own tnAnthro.
"""

_DATABASES = ["ANSUR"]
_PERCENTILES = [1, 5, 50, 95, 99]

# Stature (cm) and weight (kg) at the percentiles above, per sex.
_STATURE = {"male": [160, 165, 175, 187, 191], "female": [148, 153, 163, 174, 178]}
_WEIGHT = {"male": [55, 63, 79, 101, 108], "female": [45, 51, 63, 79, 85]}

# The bivariate normal model of stature and weight: means, deviations, correlation.
_MEAN_STATURE = 175.5808
_MEAN_WEIGHT = 78.4868
_SD_STATURE = 6.6788
_SD_WEIGHT = 11.1033
_CORRELATION = 0.546


def getNumAnthroDatabases():
    return len(_DATABASES)


def getAnthroDatabaseName(i):
    return _DATABASES[i] if 0 <= i < len(_DATABASES) else ""


def getNumPercentiles(db):
    return len(_PERCENTILES) if db in _DATABASES else 0


def getPercentile(db, i):
    if db not in _DATABASES or not 0 <= i < len(_PERCENTILES):
        return -1
    return _PERCENTILES[i]


def _tableValue(table, db, percentile, sex):
    if db not in _DATABASES or sex not in table or percentile not in _PERCENTILES:
        return -1
    return table[sex][_PERCENTILES.index(percentile)]


def getPercentileHeight(db, percentile, sex):
    return _tableValue(_STATURE, db, percentile, sex)


def getPercentileWeight(db, percentile, sex):
    return _tableValue(_WEIGHT, db, percentile, sex)


def getAnthroDatabasePyModule(db):
    # The equations live here; an unserved database has no module.
    return __name__ if db in _DATABASES else None


class ANSUR:
    """Equations of the ANSUR database: no body dimension of its own (the library's regressions
    answer them), and stature and weight each as the other's conditional mean."""

    def __init__(self, figureName, stature, weight):
        self.figureName = figureName
        self.stature = stature
        self.weight = weight

    def GetDimension(self, part, index):
        return -1

    def GetStature(self):
        # E[S | W]; no stature without a weight.
        if not self.weight > 0:
            return -1
        return _MEAN_STATURE + _CORRELATION * _SD_STATURE / _SD_WEIGHT * (self.weight - _MEAN_WEIGHT)

    def GetWeight(self):
        # E[W | S]; no weight without a stature.
        if not self.stature > 0:
            return -1
        return _MEAN_WEIGHT + _CORRELATION * _SD_WEIGHT / _SD_STATURE * (self.stature - _MEAN_STATURE)
