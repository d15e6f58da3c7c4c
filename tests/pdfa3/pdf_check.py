#!/usr/bin/python3
"""Independent checks of a generated PDF's fonts and colour profile, for the PDF writer tests.

The objects are taken out of the file by qpdf; fonttools reads the embedded font programs and
Pillow's ImageCms (LittleCMS) opens the output intent's ICC profile.

  pdf_check.py fonts FILE.pdf   every font's /Widths against its program's hmtx, and every
                                character the page shows against its program's cmap
  pdf_check.py icc FILE.pdf     the output intent profile opens and transforms colours
  pdf_check.py strings FILE.pdf no string of an object or of the page is longer than the
                                PDF/A limit of 32767 bytes

Prints "ok" and exits 0 when everything holds; otherwise prints each fault and exits 1.
"""

import io
import re
import subprocess
import sys

FONTS = {"F1": (4, 14), "F2": (5, 16)}  # resource name: (font object, font program object)
PAGE_OBJECT = 6
ICC_OBJECT = 9


def qpdf_object(path, number, stream=False, trailer=False):
    args = ["qpdf", "--show-object=" + ("trailer" if trailer else str(number))]
    if stream:
        args.append("--filtered-stream-data")
    return subprocess.run(args + [path], check=True, capture_output=True).stdout


def literal_strings(content):
    """(font resource, string bytes) for every text object of the content stream."""
    shown = []
    font = None
    i = 0
    while i < len(content):
        match = re.compile(rb"BT /(F\d) ").match(content, i)
        if match:
            font = match.group(1).decode()
            i = match.end()
            continue
        if content[i:i + 1] == b"(":
            i += 1
            out = bytearray()
            while content[i:i + 1] != b")":
                c = content[i:i + 1]
                if c == b"\\":
                    nxt = content[i + 1:i + 2]
                    if nxt.isdigit():
                        out.append(int(content[i + 1:i + 4], 8))
                        i += 4
                        continue
                    out += nxt
                    i += 2
                    continue
                out += c
                i += 1
            shown.append((font, bytes(out)))
        i += 1
    return shown


def check_fonts(path):
    from fontTools.ttLib import TTFont

    faults = []
    content = qpdf_object(path, PAGE_OBJECT, stream=True)
    strings = literal_strings(content)
    if not strings:
        faults.append("no text found on the page")
    for name, (font_object, program_object) in FONTS.items():
        font = TTFont(io.BytesIO(qpdf_object(path, program_object, stream=True)))
        cmap = font.getBestCmap()
        hmtx = font["hmtx"]
        units = font["head"].unitsPerEm
        notdef = hmtx[font.getGlyphOrder()[0]][0]
        dictionary = qpdf_object(path, font_object).decode("latin-1")
        widths = [int(w) for w in re.search(r"/Widths \[([^\]]*)\]", dictionary).group(1).split()]
        if len(widths) != 224:
            faults.append("%s: %d widths, not 224" % (name, len(widths)))
        for code, width in zip(range(32, 256), widths):
            try:
                char = bytes([code]).decode("cp1252")
            except UnicodeDecodeError:
                char = None
            glyph = cmap.get(ord(char)) if char is not None else None
            advance = hmtx[glyph][0] if glyph is not None else notdef
            expected = advance * 1000 / units
            if abs(width - expected) > 0.5:
                faults.append("%s: code %d width %d, program says %.2f" % (name, code, width, expected))
        for font_name, text in strings:
            if font_name != name:
                continue
            for byte in text:
                char = bytes([byte]).decode("cp1252", errors="replace")
                if ord(char) not in cmap:
                    faults.append("%s: code %d shown but not in the cmap" % (name, byte))
    return faults


def check_icc(path):
    from PIL import Image, ImageCms

    faults = []
    data = qpdf_object(path, ICC_OBJECT, stream=True)
    profile = ImageCms.ImageCmsProfile(io.BytesIO(data))
    description = ImageCms.getProfileDescription(profile).strip()
    if description != "sRGB IEC61966-2.1":
        faults.append("profile description %r" % description)
    if profile.profile.xcolor_space.strip() != "RGB" or profile.profile.connection_space.strip() != "XYZ":
        faults.append("colour spaces %r / %r" % (profile.profile.xcolor_space, profile.profile.connection_space))
    transform = ImageCms.buildTransform(ImageCms.createProfile("sRGB"), profile, "RGB", "RGB")
    pixel = ImageCms.applyTransform(Image.new("RGB", (1, 1), (200, 30, 90)), transform).getpixel((0, 0))
    if max(abs(a - b) for a, b in zip(pixel, (200, 30, 90))) > 6:
        faults.append("sRGB to this profile moves (200, 30, 90) to %r" % (pixel,))
    return faults


def string_lengths(data):
    """The byte length of every literal and hexadecimal string in PDF syntax, escapes decoded."""
    lengths = []
    i = 0
    while i < len(data):
        c = data[i:i + 1]
        if c == b"(":
            depth, size, i = 1, 0, i + 1
            while i < len(data) and depth:
                c = data[i:i + 1]
                if c == b"\\":
                    nxt = data[i + 1:i + 2]
                    if nxt.isdigit():
                        digits = re.match(rb"[0-7]{1,3}", data[i + 1:i + 4]).group(0)
                        i += 1 + len(digits)
                        size += 1
                        continue
                    i += 2
                    size += 0 if nxt in (b"\n", b"\r") else 1
                    continue
                depth += {b"(": 1, b")": -1}.get(c, 0)
                size += 1 if depth else 0
                i += 1
            lengths.append(size)
        elif c == b"<" and data[i + 1:i + 2] != b"<":
            end = data.index(b">", i)
            digits = len(re.sub(rb"\s", b"", data[i + 1:end]))
            lengths.append((digits + 1) // 2)
            i = end + 1
        elif c == b"<":
            i += 2
        else:
            i += 1
    return lengths


def check_strings(path):
    """No string of any object or of the page exceeds the PDF/A limit of 32767 bytes."""
    faults = []
    count = int(re.search(rb"/Size (\d+)", qpdf_object(path, 0, trailer=True)).group(1))
    sources = [("object %d" % n, qpdf_object(path, n)) for n in range(1, count)]
    sources.append(("page", qpdf_object(path, PAGE_OBJECT, stream=True)))
    for name, data in sources:
        longest = max(string_lengths(data), default=0)
        if longest > 32767:
            faults.append("%s: a string of %d bytes" % (name, longest))
    return faults


def main():
    what, path = sys.argv[1], sys.argv[2]
    checks = {"fonts": check_fonts, "icc": check_icc, "strings": check_strings}
    faults = checks[what](path)
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
