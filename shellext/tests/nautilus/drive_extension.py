"""Loads the registered extension against the stub Nautilus, prints the menu it
gives for the paths as JSON and activates the item named on the command line.

usage: drive_extension.py EXTENSION ACTIVATE-NAME PATH..."""
import importlib.util
import json
import sys

from gi.repository import Nautilus


class Location:
    def __init__(self, path):
        self._path = path

    def get_path(self):
        return self._path


class FileInfo:
    def __init__(self, path):
        self._location = Location(path)

    def get_location(self):
        return self._location


def describe(item):
    entry = {'name': item.name, 'label': item.label, 'tip': item.tip}
    if item.icon:
        entry['icon'] = item.icon
    if item.submenu is not None:
        entry['submenu'] = [describe(sub) for sub in item.submenu.items]
    return entry


def walk(items):
    for item in items:
        yield item
        if item.submenu is not None:
            yield from walk(item.submenu.items)


spec = importlib.util.spec_from_file_location('brontal_cntxmenu', sys.argv[1])
module = importlib.util.module_from_spec(spec)
spec.loader.exec_module(module)
provider = module.BrontalCntxMenuProvider()
files = [FileInfo(path) for path in sys.argv[3:]]
args = (files,) if Nautilus.API == 4 else (object(), files)
items = provider.get_file_items(*args)
print(json.dumps([describe(item) for item in items]))
for item in walk(items):
    if item.name == sys.argv[2]:
        item.activate()
