"""The parts of the Nautilus extension API a menu provider uses, recording calls."""
import os

API = int(os.environ.get('STUB_NAUTILUS_API', '4.0').split('.')[0])


class MenuProvider:
    pass


class Menu:
    def __init__(self):
        self.items = []

    def append_item(self, item):
        self.items.append(item)


class MenuItem:
    def __init__(self, name, label, tip='', **rest):
        allowed = {'icon'} if API == 3 else set()
        if set(rest) - allowed:
            raise TypeError('unknown properties %s' % sorted(set(rest) - allowed))
        self.name, self.label, self.tip = name, label, tip
        self.icon = rest.get('icon')
        self.submenu = None
        self._handlers = []

    def connect(self, signal, handler, *data):
        assert signal == 'activate'
        self._handlers.append((handler, data))

    def set_submenu(self, menu):
        self.submenu = menu

    def activate(self):
        for handler, data in self._handlers:
            handler(self, *data)
