# Brontal context menu for Nautilus, written by BrontalInPlaceCntxMenu --register.
# The launcher computes the menu of each selection and runs the chosen command.
import json
import os
import subprocess

import gi

try:
    gi.require_version('Nautilus', '4.0')
    NAUTILUS_API = 4
except ValueError:
    gi.require_version('Nautilus', '3.0')
    NAUTILUS_API = 3
from gi.repository import GObject, Nautilus

LAUNCHER = os.fsdecode(bytes.fromhex('2f6f70742f62726f6e74616c2073756974652f62696e2f42726f6e74616c496e506c616365436e74784d656e75'))


def _local_paths(files):
    paths = []
    for file_info in files:
        location = file_info.get_location()
        path = location.get_path() if location is not None else None
        if not path:
            return []
        paths.append(path)
    return paths


def _ask_menu(paths):
    try:
        done = subprocess.run([LAUNCHER, '--menu', '--'] + paths, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=5, check=False)
        model = json.loads(done.stdout.decode('utf-8', 'replace') or '{}')
        return model if isinstance(model, dict) else {}
    except (OSError, ValueError, subprocess.SubprocessError):
        return {}


def _run(_item, mode, number, paths):
    try:
        subprocess.run([LAUNCHER, '--run', mode, str(number), '--'] + paths,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                       check=False)
    except (OSError, subprocess.SubprocessError):
        pass


def _menu_item(name, label, tip, icon):
    properties = {'name': name, 'label': label, 'tip': tip}
    if icon and NAUTILUS_API == 3:
        properties['icon'] = icon
    return Nautilus.MenuItem(**properties)


class BrontalCntxMenuProvider(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *args):
        # Nautilus 3 passes (window, files), Nautilus 4 (files).
        paths = _local_paths(args[-1])
        if not paths:
            return []
        model = _ask_menu(paths)
        commands = model.get('commands') or []
        if not commands:
            return []
        mode = model.get('mode', 'zip')
        icon = model.get('icon', '')
        items = []
        for command in commands:
            number = int(command['number'])
            item = _menu_item('Brontal::%s%d' % (mode, number), command['label'],
                              command.get('help', ''), icon)
            item.connect('activate', _run, mode, number, paths)
            items.append(item)
        if not model.get('cascade'):
            return items
        top = _menu_item('Brontal::' + mode, model.get('caption', ''), '', icon)
        submenu = Nautilus.Menu()
        for item in items:
            submenu.append_item(item)
        top.set_submenu(submenu)
        return [top]
