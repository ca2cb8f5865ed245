#!/usr/bin/env python3
"""Draws the soft-key texts of the other-parameters screen: one key per page
and the name-template key's second text (create folder and template).

Run it again after changing a picture; the files stay in the tree.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_app_pictures  # noqa: E402
import make_pictures  # noqa: E402
from make_pictures import write_bmp  # noqa: E402

make_pictures.GLYPHS.update({
    '/': ["00001", "00010", "00010", "00100", "01000", "01000", "10000"],
})


def main(folder):
    os.makedirs(folder, exist_ok=True)
    keys = {
        466: 'EXTRA MEAS\nPARAMETERS', 474: 'NAME BY\nTEMPLATE', 475: 'NEW FOLDER\nTEMPLATE',
        522: 'PASS / FAIL', 580: 'PON',
    }
    for command, label in keys.items():
        write_bmp(os.path.join(folder, 'key_%d.bmp' % command), 78, 25, make_app_pictures.key_text(label), 32)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'app'))
