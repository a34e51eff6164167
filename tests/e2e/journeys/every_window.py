#!/usr/bin/env python3
"""Every window, end to end: each skin window of the program (tools/gen_skin.py, the skin
viewer's gallery aside) was seen shown by one of the journey groups, which record the ids they
saw under ORMA_JOURNEY_SKINS. Runs after the groups; names each window none of them showed.

  every_window.py
"""
import sys

import driver


def main():
    if not driver.SEEN_SKINS:
        print("ORMA_JOURNEY_SKINS names no folder: nothing to compare", file=sys.stderr)
        return 1
    seen = driver.all_seen()
    windows = driver.skin_windows()
    missing = driver.missing_windows(seen, windows)
    for skin, cls in missing:
        print("never shown by a journey: %d %s" % (skin, cls), file=sys.stderr)
    print("%d of %d skin windows seen shown" % (len(windows) - len(missing), len(windows)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
