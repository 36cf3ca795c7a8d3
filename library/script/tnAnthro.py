"""Anthropometric databases and their equation modules.

None is installed yet: the library asks for no database until it scales humans.
"""
