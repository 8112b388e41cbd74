"""The system's own files as benchmark input (translations, libraries, docs)."""
import os
import shutil


def copy_from(top, dest, limit, keep):
    """Copies regular files under `top` that `keep` takes into `dest`, in a
    fixed order, until about `limit` bytes are there."""
    got = 0
    for dirpath, _, files in os.walk(top):
        for name in sorted(files):
            src = os.path.join(dirpath, name)
            if not keep(name) or os.path.islink(src) or not os.path.isfile(src):
                continue
            size = os.path.getsize(src)
            if got + size > limit:
                continue
            out = os.path.join(dest, os.path.relpath(src, top))
            os.makedirs(os.path.dirname(out), exist_ok=True)
            shutil.copyfile(src, out)
            got += size
            if got >= limit * 0.98:
                return
