"""Independent QR reference: reads one hex payload per line on stdin and writes, per payload,
a header line "<version> <mask>" and then the rows of the symbol as 0/1 text.

The version is the smallest that holds the bytes at level M in byte mode. python-qrcode builds
the symbol of that version once for every mask; the mask chosen is the one with the lowest
score under the two rules we use (runs of five or more, 2 x 2 squares), the lower number on a
tie. The rows printed are python-qrcode's for that mask."""
import sys

import qrcode
import qrcode.constants
import qrcode.exceptions
import qrcode.util


def matrix(data, version, mask):
    code = qrcode.QRCode(version=version, error_correction=qrcode.constants.ERROR_CORRECT_M,
                         border=0, mask_pattern=mask)
    code.add_data(qrcode.util.QRData(data, mode=qrcode.util.MODE_8BIT_BYTE))
    code.make(fit=False)
    return [[1 if m else 0 for m in row] for row in code.modules]


def score(rows):
    n = len(rows)
    total = 0
    for line in rows + [list(col) for col in zip(*rows)]:
        run = 1
        for i in range(1, n + 1):
            if i < n and line[i] == line[i - 1]:
                run += 1
                continue
            if run >= 5:
                total += run - 2
            run = 1
    for y in range(n - 1):
        for x in range(n - 1):
            if rows[y][x] == rows[y][x + 1] == rows[y + 1][x] == rows[y + 1][x + 1]:
                total += 3
    return total


def smallest_version(data):
    for version in range(1, 41):
        try:
            code = qrcode.QRCode(version=version,
                                 error_correction=qrcode.constants.ERROR_CORRECT_M, border=0)
            code.add_data(qrcode.util.QRData(data, mode=qrcode.util.MODE_8BIT_BYTE))
            code.make(fit=False)
            return version
        except qrcode.exceptions.DataOverflowError:
            continue
    raise SystemExit("no version fits")


def main():
    out = []
    for line in sys.stdin:
        data = bytes.fromhex(line.strip())
        version = smallest_version(data)
        candidates = [matrix(data, version, mask) for mask in range(8)]
        scores = [score(rows) for rows in candidates]
        mask = scores.index(min(scores))
        out.append("%d %d" % (version, mask))
        out.extend("".join(str(m) for m in row) for row in candidates[mask])
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
