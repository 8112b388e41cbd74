from . import GObject, Nautilus  # noqa: F401
