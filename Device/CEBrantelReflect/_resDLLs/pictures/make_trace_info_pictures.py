#!/usr/bin/env python3
"""Draws the soft-key texts of the trace list and the trace information
dialog, in the style of the main trace view's keys.

Run it again after changing a label; the files stay in the tree.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pictures  # noqa: E402
from make_app_pictures import key_text  # noqa: E402  (also adds its letters)
from make_pictures import write_bmp  # noqa: E402

make_pictures.GLYPHS.update({
    '/': ["00001", "00010", "00010", "00100", "01000", "01000", "10000"],
})

KEYS = {
    467: 'ANALYSIS...', 468: 'APPLY\nANALYSIS', 470: 'APPLY\nTEMPLATE', 490: 'CREATE\nTEMPLATE',
    482: 'CHANGE\nBC / RI...', 485: 'CHANGE\nBC', 486: 'CHANGE\nRI', 496: 'DELETE\nTRACE',
    472: 'ANALYSIS\nPARAMETERS', 601: 'CHANGE\nLC', 507: 'DESCRIPTION', 506: 'DEVICE',
    508: 'MEASUREMENT\nPARAMETERS', 505: 'ANALYSIS\nPARAMETERS',
}


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for command, label in KEYS.items():
        write_bmp(os.path.join(folder, 'key_%d.bmp' % command), 78, 25, key_text(label), 32)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'trace_info'))
