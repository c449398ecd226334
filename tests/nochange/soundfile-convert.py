#!/usr/bin/python3
"""Rewrites a sound file as 16-bit FLAC with libsndfile, keeping its rate and
channels: the FLAC recordings of the no-change table come from the
synthesizer's wave files this way, without an encoder program."""
import ctypes
import ctypes.util
import sys


class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int),
                ("channels", ctypes.c_int), ("format", ctypes.c_int),
                ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


SFM_READ, SFM_WRITE = 0x10, 0x20
SF_FORMAT_FLAC, SF_FORMAT_PCM_16 = 0x170000, 0x0002


def main(source, target):
    name = ctypes.util.find_library("sndfile") or "libsndfile.so.1"
    sf = ctypes.CDLL(name)
    sf.sf_open.restype = ctypes.c_void_p
    sf.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
    sf.sf_readf_short.restype = ctypes.c_int64
    sf.sf_readf_short.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int64]
    sf.sf_writef_short.restype = ctypes.c_int64
    sf.sf_writef_short.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int64]
    sf.sf_close.argtypes = [ctypes.c_void_p]
    sf.sf_strerror.restype = ctypes.c_char_p
    sf.sf_strerror.argtypes = [ctypes.c_void_p]

    info = SfInfo()
    reader = sf.sf_open(source.encode(), SFM_READ, ctypes.byref(info))
    if not reader:
        sys.exit(f"cannot read {source}: {sf.sf_strerror(None).decode()}")
    out = SfInfo(samplerate=info.samplerate, channels=info.channels,
                 format=SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
    writer = sf.sf_open(target.encode(), SFM_WRITE, ctypes.byref(out))
    if not writer:
        sys.exit(f"cannot write {target}: {sf.sf_strerror(None).decode()}")
    block = 65536
    buffer = (ctypes.c_short * (block * info.channels))()
    while True:
        got = sf.sf_readf_short(reader, buffer, block)
        if got <= 0:
            break
        if sf.sf_writef_short(writer, buffer, got) != got:
            sys.exit(f"cannot write {target}")
    sf.sf_close(reader)
    sf.sf_close(writer)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: soundfile-convert.py SOURCE TARGET.flac")
    main(sys.argv[1], sys.argv[2])
