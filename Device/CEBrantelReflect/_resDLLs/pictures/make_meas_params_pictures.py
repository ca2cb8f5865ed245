#!/usr/bin/env python3
"""Draws the soft-key texts of the measurement parameters screen (the Start
key's text is the main menu's picture 532).

Run it again after changing a picture; the files stay in the tree.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_app_pictures import key_text  # noqa: E402
from make_pictures import write_bmp  # noqa: E402


def main(folder):
    os.makedirs(folder, exist_ok=True)
    keys = {473: 'DETERMINE\nPARAMETERS', 521: 'OTHER\nPARAMETERS', 580: 'PON'}
    for command, label in keys.items():
        write_bmp(os.path.join(folder, 'key_%d.bmp' % command), 78, 25, key_text(label), 32)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(os.path.abspath(__file__)), 'meas_params'))
