#!/usr/bin/env python3
"""Writes a reproducible staging tree.

  make_tree.py <folder> <MB> [mixed|pack]

"mixed" (the default) is shaped like a Marketplace package: many small JSON and
language files, PNG-like images (already compressed), world database files
(partly compressible) and a few large ones. "pack" is shaped like the game's own
resource and behaviour packs: about 20,000 files per 300 MB, nine in ten under
16 KB (textures and JSON), a few long language files and some large textures."""

import os
import random
import sys

WORDS = [b'{"format_version": 2,', b'"minecraft:', b'texture', b'skin_pack', b'geometry.humanoid',
         b'resource', b'behavior', b'"uuid": "', b'0.5, 1.0', b'\n', b'  ', b'item.name=', b'}', b'[']


def text(rng, size):
    out = bytearray()
    while len(out) < size:
        out += rng.choice(WORDS)
    return bytes(out[:size])


def noise(rng, size):
    return rng.randbytes(size)


def database(rng, size):
    # Records of keys and small values, half of them repeated: roughly 2:1 under deflate.
    out = bytearray()
    while len(out) < size:
        if rng.random() < 0.5:
            out += rng.randbytes(rng.randint(16, 200))
        else:
            out += (b'chunk' + rng.randbytes(3)) * rng.randint(4, 40)
    return bytes(out[:size])


def write(root, path, kind, rng, size):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'wb') as f:
        f.write(kind(rng, size))


def pack_tree(root, total, rng):
    # Sizes in bytes per file kind; the large textures carry most of the volume.
    files = max(1, total * 20000 // (300 << 20))
    for index in range(files):
        pick = rng.random()
        folder = f'resource_pack/textures/blocks{index % 40}' if index % 2 else f'behavior_pack/entities{index % 30}'
        if pick < 0.55:
            path, kind, size = f'{folder}/tex{index}.png', noise, rng.randint(200, 12 << 10)
        elif pick < 0.9:
            path, kind, size = f'{folder}/def{index}.json', text, rng.randint(300, 16 << 10)
        elif pick < 0.902:
            path, kind, size = f'resource_pack/texts/lang{index}.lang', text, rng.randint(200 << 10, 900 << 10)
        else:
            # Half the volume, spread over the large textures (about one file in ten).
            mean = total // 2 // max(1, round(files * 0.098))
            size = rng.randint(max(16 << 10, mean // 2), max(16 << 10, mean * 3 // 2))
            path, kind = f'resource_pack/textures/large/tex{index}.png', noise
        write(root, path, kind, rng, size)


def main():
    root = sys.argv[1]
    total = int(sys.argv[2]) << 20
    rng = random.Random(20240501)
    if len(sys.argv) > 3 and sys.argv[3] == 'pack':
        pack_tree(root, total, rng)
        return
    written = 0
    index = 0
    # A few large files first, then a spread of sizes until the total is reached.
    plan = [('Content/world_template/db/000005.ldb', database, 60 << 20),
            ('Content/world_template/db/000007.ldb', database, 40 << 20),
            ('Content/resource_packs/pack/textures/atlas.png', noise, 30 << 20),
            ('Content/world_template/level.dat', database, 8 << 20)]
    while written < total:
        for path, kind, size in plan:
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'wb') as f:
                f.write(kind(rng, size))
            written += size
        plan = []
        index += 1
        pick = rng.random()
        folder = f'Content/resource_packs/pack{index % 7}/sub{index % 23}'
        if pick < 0.45:
            plan.append((f'{folder}/texts/file{index}.json', text, rng.randint(200, 60 << 10)))
        elif pick < 0.8:
            plan.append((f'{folder}/textures/img{index}.png', noise, rng.randint(2 << 10, 300 << 10)))
        elif pick < 0.98:
            plan.append((f'Content/world_template/db/{index:06}.ldb', database, rng.randint(100 << 10, 2 << 20)))
        else:
            plan.append((f'Content/behavior_packs/bp/scripts/big{index}.js', text, rng.randint(2 << 20, 8 << 20)))


if __name__ == '__main__':
    main()
