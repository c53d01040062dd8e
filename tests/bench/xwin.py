#!/usr/bin/env python3
"""Pokes a window of the X display the way a player would, for the frame benchmark.

  xwin.py click TITLE X Y       left click at (X, Y) in the window's own pixels
  xwin.py shot TITLE FILE.png   the window's contents as a PNG picture
  xwin.py expose TITLE          hides and shows the window again (it must repaint)
  xwin.py wait TITLE [SECONDS]  waits until the window exists

Talks to Xlib and the XTEST extension through ctypes, so it needs nothing beyond
libX11 and libXtst (which SDL2's X11 backend brings along).
"""
import ctypes
import ctypes.util
import struct
import sys
import time
import zlib

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Window = ctypes.c_ulong
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(Window)]
x11.XGetGeometry.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window),
                             ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                             ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                             ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
x11.XUnmapWindow.argtypes = [ctypes.c_void_p, Window]
x11.XMapWindow.argtypes = [ctypes.c_void_p, Window]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

def find_window(dpy, parent, title):
    root = Window()
    par = Window()
    kids = ctypes.POINTER(Window)()
    n = ctypes.c_uint()
    if not x11.XQueryTree(dpy, parent, ctypes.byref(root), ctypes.byref(par), ctypes.byref(kids),
                          ctypes.byref(n)):
        return None
    found = None
    children = [kids[i] for i in range(n.value)]
    if kids:
        x11.XFree(kids)
    for w in children:
        name = ctypes.c_char_p()
        if x11.XFetchName(dpy, w, ctypes.byref(name)) and name.value:
            hit = name.value.decode("latin-1") == title
            x11.XFree(name)
            if hit:
                return w
        found = find_window(dpy, w, title)
        if found:
            return found
    return None


def geometry(dpy, w):
    root = Window()
    x, y = ctypes.c_int(), ctypes.c_int()
    width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    x11.XGetGeometry(dpy, w, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                     ctypes.byref(width), ctypes.byref(height), ctypes.byref(border),
                     ctypes.byref(depth))
    rx, ry, child = ctypes.c_int(), ctypes.c_int(), Window()
    x11.XTranslateCoordinates(dpy, w, x11.XDefaultRootWindow(dpy), 0, 0, ctypes.byref(rx),
                              ctypes.byref(ry), ctypes.byref(child))
    return rx.value, ry.value, width.value, height.value


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def shot(dpy, w, path):
    _, _, width, height = geometry(dpy, w)
    img = x11.XGetImage(dpy, w, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
    if not img:
        sys.exit("xwin: could not read the window")
    rows = []
    for y in range(height):
        row = bytearray(width * 3)
        for x in range(width):
            p = x11.XGetPixel(img, x, y)
            row[3 * x:3 * x + 3] = bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255))
        rows.append(bytes(row))
    x11.XDestroyImage(img)
    write_png(path, width, height, rows)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    cmd, title = sys.argv[1], sys.argv[2]
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        sys.exit("xwin: no X display")
    root = x11.XDefaultRootWindow(dpy)
    limit = time.time() + (float(sys.argv[3]) if cmd == "wait" and len(sys.argv) > 3 else 10)
    w = find_window(dpy, root, title)
    while not w and time.time() < limit:
        time.sleep(0.2)
        w = find_window(dpy, root, title)
    if not w:
        sys.exit("xwin: no window named " + title)
    if cmd == "click":
        wx, wy, _, _ = geometry(dpy, w)
        xtst.XTestFakeMotionEvent(dpy, -1, wx + int(sys.argv[3]), wy + int(sys.argv[4]), 0)
        x11.XFlush(dpy)
        time.sleep(0.2)
        xtst.XTestFakeButtonEvent(dpy, 1, 1, 0)
        x11.XFlush(dpy)
        time.sleep(0.15)
        xtst.XTestFakeButtonEvent(dpy, 1, 0, 0)
        x11.XFlush(dpy)
    elif cmd == "shot":
        shot(dpy, w, sys.argv[3])
    elif cmd == "expose":
        x11.XUnmapWindow(dpy, w)
        x11.XSync(dpy, 0)
        time.sleep(0.3)
        x11.XMapWindow(dpy, w)
        x11.XSync(dpy, 0)
    elif cmd != "wait":
        sys.exit(__doc__)
    x11.XSync(dpy, 0)


if __name__ == "__main__":
    main()
