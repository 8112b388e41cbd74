"""Benchmark input: the system's own files (translations, libraries, docs),
and the mixed tree the speed benches share."""
import os
import random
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


def mixed_tree(dest, budget, words):
    """Fills `dest` with about `budget` bytes: a third text of `words`, 2 KB to
    200 KB a file, a third translations, a third shared libraries."""
    os.makedirs(os.path.join(dest, "text"))
    made = 0
    while made < budget // 3:
        n = random.randint(2000, 200000)
        text = " ".join(random.choice(words) for _ in range(n // 5))[:n]
        open(os.path.join(dest, "text", "t%05d.txt" % (made % 99991)), "w").write(text)
        made += n
    copy_from("/usr/share/locale", os.path.join(dest, "locale"), budget // 3,
              lambda n: n.endswith(".mo"))
    copy_from("/usr/lib/x86_64-linux-gnu", os.path.join(dest, "lib"), budget // 3,
              lambda n: ".so" in n)
