"""A stand-in for PyGObject with one Nautilus API, chosen by STUB_NAUTILUS_API."""
import os


def require_version(namespace, version):
    if namespace == 'Nautilus' and version != os.environ.get('STUB_NAUTILUS_API', '4.0'):
        raise ValueError('Namespace Nautilus not available for version %s' % version)
