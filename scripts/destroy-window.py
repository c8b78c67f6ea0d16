# Destroys the window named "stilts" on $DISPLAY from another X client (not through the
# window manager), to check that the program then ends cleanly with its result line:
#   DISPLAY=:57 build/stilts-window --level 2 & sleep 3; DISPLAY=:57 python3 scripts/destroy-window.py
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
def children(w):
    r = ctypes.c_ulong(); p = ctypes.c_ulong(); ch = ctypes.POINTER(ctypes.c_ulong)(); n = ctypes.c_uint()
    x.XQueryTree.argtypes=[ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
    x.XQueryTree(d, w, ctypes.byref(r), ctypes.byref(p), ctypes.byref(ch), ctypes.byref(n))
    return [ch[i] for i in range(n.value)]
x.XFetchName.argtypes=[ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
found=None
for w in children(root):
    name=ctypes.c_char_p()
    if x.XFetchName(d, w, ctypes.byref(name)) and name.value == b"stilts": found=w
if not found: print("no window"); sys.exit(1)
x.XDestroyWindow.argtypes=[ctypes.c_void_p, ctypes.c_ulong]
x.XDestroyWindow(d, found); x.XSync(ctypes.c_void_p(d), 0)
print("destroyed", found)
