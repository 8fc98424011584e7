#!/usr/bin/env python3
"""Writes a reproducible world shaped like a creator's exported one: level.dat,
levelname.txt, a db/ folder of LevelDB-like files of a few MB each making up
most of the size, and a behaviour pack and a resource pack attached to it.

    make_world_tree.py <folder> [total MiB, default 300]
"""

import json
import random
import struct
import sys

from make_pack_tree import write

BP_UUID, BP_MODULE = '5a0b4b1e-4c3a-4f7e-9f2d-0b7f6c1d2e31', '0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0'
RP_UUID, RP_MODULE = '9c8b7a69-5847-4e36-a251-403f2e1d0c9b', '1a2b3c4d-5e6f-4a8b-9cad-beef01234567'


def manifest(name, uuid, module, kind):
    # Comments and a string version, as creators' manifests have them.
    return ('{\n  // written by hand\n  "format_version": 2,\n'
            f'  "header": {{"name": "{name}", "description": "pack.description", "uuid": "{uuid}",\n'
            '    "version": "1.0.0", "min_engine_version": [1, 20, 0]},\n'
            f'  /* one module */\n  "modules": [{{"type": "{kind}", "uuid": "{module}", "version": [1, 0, 0]}}]\n}}\n')


def level_dat(name):
    """A little-endian NBT compound behind the game's 8-byte header."""
    def tag_string(key, value):
        return b'\x08' + struct.pack('<H', len(key)) + key.encode() + struct.pack('<H', len(value)) + value.encode()
    def tag_int(key, value):
        return b'\x03' + struct.pack('<H', len(key)) + key.encode() + struct.pack('<i', value)
    body = b'\x0a\x00\x00' + tag_string('LevelName', name) + tag_int('StorageVersion', 10) + \
        tag_int('GameType', 1) + b'\x00'
    return struct.pack('<ii', 10, len(body)) + body


def main():
    root = sys.argv[1]
    total = int(sys.argv[2] if len(sys.argv) > 2 else 300) << 20
    rng = random.Random(20261217)
    written = 0
    written += write(root, 'levelname.txt', b'Big World')
    written += write(root, 'level.dat', level_dat('Big World'))
    written += write(root, 'level.dat_old', level_dat('Big World'))
    written += write(root, 'world_behavior_packs.json',
                     json.dumps([{'pack_id': BP_UUID, 'version': [1, 0, 0]}]).encode())
    written += write(root, 'world_resource_packs.json',
                     json.dumps([{'pack_id': RP_UUID, 'version': [1, 0, 0]}]).encode())
    written += write(root, 'texts/en_US.lang', b'pack.name=Big World\npack.description=A world of many chunks\n')

    bp = 'behavior_packs/BigWorldBP/'
    written += write(root, bp + 'manifest.json', manifest('Big World BP', BP_UUID, BP_MODULE, 'data').encode())
    written += write(root, bp + 'texts/en_US.lang', b'pack.name=Big World BP\npack.description=Its behaviour\n')
    for index in range(300):
        body = json.dumps({'format_version': '1.20.0', 'minecraft:entity': {'id': index, 'pad': 'x' * 900}})
        written += write(root, f'{bp}entities/entity_{index}.json', body.encode())
    rp = 'resource_packs/BigWorldRP/'
    written += write(root, rp + 'manifest.json', manifest('Big World RP', RP_UUID, RP_MODULE, 'resources').encode())
    written += write(root, rp + 'texts/en_US.lang', b'pack.name=Big World RP\npack.description=Its look\n')
    for index in range(1500):
        written += write(root, f'{rp}textures/blocks/block_{index}.png', rng.randbytes(rng.randint(512, 12 << 10)))

    # The world's chunks: LevelDB tables of a few MB, already compressed, so random bytes.
    written += write(root, 'db/CURRENT', b'MANIFEST-000042\n')
    written += write(root, 'db/MANIFEST-000042', rng.randbytes(64 << 10))
    written += write(root, 'db/000043.log', rng.randbytes(1 << 20))
    index = 44
    while total - written > 0:
        size = min(total - written, rng.randint(2 << 20, 6 << 20))
        written += write(root, f'db/{index:06d}.ldb', rng.randbytes(size))
        index += 1


if __name__ == '__main__':
    main()
