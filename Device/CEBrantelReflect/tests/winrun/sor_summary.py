#!/usr/bin/env python3
"""Reads a trace file on its own (nothing of the tree's reader) and prints
what a technician checks, one "key value" a line: points, point spacing in
metres, averages, the software revision's first word, and per key event its distance (km), code, loss (dB),
the attenuation before it (dB/km) and its reflectance (dB), the end-to-end loss and the optical return loss
(dB)."""
import struct
import sys

LIGHT_KM_PER_S = 299792.458


def text(data, at):
    end = data.index(b'\0', at)
    return data[at:end].decode('latin-1'), end + 1


def block_table(data):
    name, at = text(data, 0)
    if name != 'Map':
        raise ValueError('no map block')
    _, size, count = struct.unpack_from('<HiH', data, at)
    at += 8
    blocks, start = {}, size
    for _ in range(count - 1):
        name, at = text(data, at)
        _, length = struct.unpack_from('<Hi', data, at)
        at += 6
        blocks[name] = start
        start += length
    return blocks


def main(path):
    data = open(path, 'rb').read()
    blocks = block_table(data)
    _, at = text(data, blocks['SupParams'])
    for _ in range(5):  # maker, module, serial, optical module and its serial
        _, at = text(data, at)
    revision, _ = text(data, at)
    print('software', revision.split(' ')[0] or '(none)')
    _, at = text(data, blocks['FxdParams'])
    at += 4 + 2 + 2 + 4 + 4  # date, units, wavelength, offsets
    (groups,) = struct.unpack_from('<h', data, at)
    at += 2 + 2 * groups
    spacing = struct.unpack_from('<%di' % groups, data, at)
    at += 4 * groups
    counts = struct.unpack_from('<%di' % groups, data, at)
    at += 4 * groups
    index, _, averages = struct.unpack_from('<ihi', data, at)
    n = index / 100000.0
    km_per_100ps = LIGHT_KM_PER_S * 1e-10 / n
    _, at = text(data, blocks['DataPts'])
    (points,) = struct.unpack_from('<i', data, at)
    print('points', points)
    print('declared', sum(counts))
    # Spacing: units of 1e-14 s of one-way time.
    print('spacing_m', spacing[0] * 1e-14 * LIGHT_KM_PER_S / n * 1000.0)
    print('averages', averages)
    _, at = text(data, blocks['KeyEvents'])
    (events,) = struct.unpack_from('<h', data, at)
    at += 2
    for _ in range(events):
        _, time, slope, loss, reflectance = struct.unpack_from('<hihhi', data, at)
        at += 14
        code = data[at:at + 6].decode('latin-1')
        at += 6 + 2 + 4 * 5
        _, at = text(data, at)
        print('event %.4f %s %.3f %.3f %.3f' % (time * km_per_100ps, code, loss / 1000.0, slope / 1000.0,
                                              reflectance / 1000.0))
    # End-to-end loss, its two markers, the return loss (unsigned, 0.001 dB).
    total, _, _, orl = struct.unpack_from('<iiiH', data, at)
    print('total', total / 1000.0)
    print('orl', orl / 1000.0)


if __name__ == '__main__':
    main(sys.argv[1])
