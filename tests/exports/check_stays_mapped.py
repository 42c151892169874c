#!/usr/bin/env python3
"""Loads the library as a host that opens it at run time does, closes it, and checks that it is still
mapped: its threads and fork handlers last as long as the process."""
import ctypes
import sys

path = sys.argv[1]
library = ctypes.CDLL(path, mode=ctypes.RTLD_LOCAL)
if library.vkGetVersion is None:
    sys.exit("no vkGetVersion in " + path)
libdl = ctypes.CDLL(None)
libdl.dlclose.argtypes = [ctypes.c_void_p]
if libdl.dlclose(library._handle) != 0:
    sys.exit("dlclose failed")
with open("/proc/self/maps") as maps:
    mapped = any(path.split("/")[-1] in line for line in maps)
if not mapped:
    sys.exit(path + " was unmapped by dlclose")
print(path + " stays mapped after dlclose")
