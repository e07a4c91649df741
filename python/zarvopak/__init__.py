"""Packs and unpacks .ZarvoPak data: the C library libzarvopak, through ctypes.

    import zarvopak
    packed = zarvopak.pack(b"some text\\r\\n")          # LZH, as `zarvopak pack` writes
    assert zarvopak.unpack(packed) == b"some text\\r\\n"
    with zarvopak.open("notes.ZarvoPak", "rb") as f:  # read in bounded memory
        for line in f:
            ...

Every failure is a zarvopak.Error carrying the library's message. The
functions may be called from several threads at once; a file object belongs
to one thread at a time.
"""

import ctypes
import io
import os
import tempfile

from zarvopak import _paths

__all__ = ["Error", "pack", "unpack", "content_size", "open", "ZarvoPakFile", "MAX_CONTENT_SIZE"]

MAX_CONTENT_SIZE = 0x7FFFFFFF
_MODES = {"good": 0, "fast": 1, "auto": 2}
_CHUNK = 1 << 16


class Error(Exception):
    """A failure of the library, with its message text."""


def _load():
    """The library beside this module's prefix, else wherever the loader finds it."""
    names = []
    if os.environ.get("ZARVOPAK_LIBRARY"):
        names.append(os.environ["ZARVOPAK_LIBRARY"])
    # <prefix>/lib/python3/dist-packages/zarvopak/__init__.py
    prefix = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__))))))
    names.append(os.path.join(prefix, _paths.LIBDIR, _paths.SONAME))
    names.append(_paths.SONAME)
    for name in names:
        try:
            return ctypes.CDLL(name)
        except OSError:
            continue
    raise ImportError("zarvopak: cannot load " + _paths.SONAME)


class _In(ctypes.Structure):
    _fields_ = [("src", ctypes.c_void_p), ("size", ctypes.c_size_t), ("pos", ctypes.c_size_t)]


class _Out(ctypes.Structure):
    _fields_ = [("dst", ctypes.c_void_p), ("size", ctypes.c_size_t), ("pos", ctypes.c_size_t)]


_lib = _load()
_size_t = ctypes.c_size_t
for _name, _res, _args in [
    ("zarvopak_version_number", ctypes.c_uint, []),
    ("zarvopak_is_error", ctypes.c_int, [_size_t]),
    ("zarvopak_get_error", ctypes.c_int, [_size_t]),
    ("zarvopak_error_name", ctypes.c_char_p, [_size_t]),
    ("zarvopak_pack_bound", _size_t, [_size_t]),
    ("zarvopak_pack", _size_t, [ctypes.c_void_p, _size_t, ctypes.c_char_p, _size_t, ctypes.c_int, ctypes.c_int]),
    ("zarvopak_pack_plain", _size_t, [ctypes.c_void_p, _size_t, ctypes.c_char_p, _size_t, ctypes.c_int, ctypes.c_int]),
    ("zarvopak_unpack", _size_t, [ctypes.c_void_p, _size_t, ctypes.c_char_p, _size_t]),
    ("zarvopak_content_size", ctypes.c_longlong, [ctypes.c_char_p, _size_t]),
    ("zarvopak_pack_stream_create", ctypes.c_void_p, []),
    ("zarvopak_pack_stream_free", None, [ctypes.c_void_p]),
    ("zarvopak_pack_stream_init", _size_t, [ctypes.c_void_p, ctypes.c_ulonglong, ctypes.c_int, ctypes.c_int]),
    ("zarvopak_pack_stream_run", _size_t,
     [ctypes.c_void_p, ctypes.POINTER(_Out), ctypes.POINTER(_In), ctypes.c_int]),
    ("zarvopak_unpack_stream_create", ctypes.c_void_p, []),
    ("zarvopak_unpack_stream_free", None, [ctypes.c_void_p]),
    ("zarvopak_unpack_stream_run", _size_t, [ctypes.c_void_p, ctypes.POINTER(_Out), ctypes.POINTER(_In)]),
    ("zarvopak_unpack_stream_truncation", _size_t, [ctypes.c_void_p]),
]:
    _fn = getattr(_lib, _name)
    _fn.restype = _res
    _fn.argtypes = _args

_ERROR_DST_TOO_SMALL = 2



def _version():
    n = _lib.zarvopak_version_number()
    return "%d.%d.%d" % (n // 10000, n // 100 % 100, n % 100)


__version__ = _version()


def _check(result):
    if _lib.zarvopak_is_error(result):
        raise Error(_lib.zarvopak_error_name(result).decode())
    return result


def _bytes(data):
    """Bytes-like data as something ctypes passes as a pointer, without a copy for bytes."""
    if isinstance(data, bytes):
        return data
    return bytes(memoryview(data))


def pack(data, mode="good", level=1, checksum=True):
    """Packs data (bytes-like) into a .ZarvoPak stream, as `zarvopak pack`
    writes it.

    mode: "good" (LZH, the default), "fast" (LZRW1/KH) or "auto"; level 1
    (the original packer) to 9 (the smallest output of the same format).
    checksum: False leaves out the checksum trailer, as the original packer
    did.
    """
    if mode not in _MODES:
        raise ValueError("mode must be 'good', 'fast' or 'auto', not %r" % (mode,))
    src = _bytes(data)
    bound = _lib.zarvopak_pack_bound(len(src))
    dst = ctypes.create_string_buffer(bound)
    fn = _lib.zarvopak_pack if checksum else _lib.zarvopak_pack_plain
    n = _check(fn(dst, bound, src, len(src), _MODES[mode], int(level)))
    return dst.raw[:n]


def unpack(data):
    """Unpacks one .ZarvoPak stream, or several concatenated, into bytes."""
    src = _bytes(data)
    size = content_size(src)
    if size is not None:
        dst = ctypes.create_string_buffer(max(size, 1))
        r = _lib.zarvopak_unpack(dst, size, src, len(src))
        if _lib.zarvopak_get_error(r) != _ERROR_DST_TOO_SMALL:
            return dst.raw[:_check(r)]
    # Several streams, or none: the stream reader finds out.
    with ZarvoPakFile(io.BytesIO(src), "rb") as f:
        return f.read()


def content_size(data):
    """The unpacked size that data's header records, or None when data does
    not start a .ZarvoPak stream."""
    src = _bytes(data)
    n = _lib.zarvopak_content_size(src, len(src))
    return None if n < 0 else n


class _Reader(io.RawIOBase):
    def __init__(self, raw):
        self._raw = raw
        self._stream = _lib.zarvopak_unpack_stream_create()
        if not self._stream:
            raise MemoryError("zarvopak: no memory for a stream")
        self._chunk = b""
        self._in = _In(None, 0, 0)
        self._last = 0
        self._eof = False

    def readable(self):
        return True

    def readinto(self, b):
        with memoryview(b) as whole, whole.cast("B") as view:
            if not len(view) or self._eof:
                return 0
            room = (ctypes.c_char * len(view)).from_buffer(view)
            try:
                return self._fill(ctypes.addressof(room), len(view))
            finally:
                del room

    def _fill(self, address, size):
        out = _Out(address, size, 0)
        while out.pos == 0:
            if self._in.pos == self._in.size:
                self._chunk = self._raw.read(_CHUNK)
                if not self._chunk:
                    self._eof = True
                    if self._last != 0:
                        _check(_lib.zarvopak_unpack_stream_truncation(self._stream))
                    return 0
                self._in = _In(ctypes.cast(ctypes.c_char_p(self._chunk), ctypes.c_void_p), len(self._chunk), 0)
            self._last = _check(_lib.zarvopak_unpack_stream_run(self._stream, ctypes.byref(out),
                                                                 ctypes.byref(self._in)))
        return out.pos

    def close(self):
        if not self.closed and self._stream:
            _lib.zarvopak_unpack_stream_free(self._stream)
            self._stream = None
        super().close()


class _Writer(io.RawIOBase):
    """Spools what is written to a temporary file (the header needs the
    whole size first), then packs it into the target on close."""

    def __init__(self, raw, mode, level):
        if mode not in _MODES or mode == "auto":
            raise ValueError("mode must be 'good' or 'fast' for writing, not %r" % (mode,))
        self._raw = raw
        self._mode = _MODES[mode]
        self._level = int(level)
        self._spool = tempfile.TemporaryFile()

    def writable(self):
        return True

    def write(self, b):
        return self._spool.write(b)

    def close(self):
        if self.closed:
            return
        try:
            self._pack()
        finally:
            self._spool.close()
            super().close()

    def _pack(self):
        size = self._spool.tell()
        stream = _lib.zarvopak_pack_stream_create()
        if not stream:
            raise MemoryError("zarvopak: no memory for a stream")
        try:
            _check(_lib.zarvopak_pack_stream_init(stream, size, self._mode, self._level))
            self._spool.seek(0)
            room = ctypes.create_string_buffer(_CHUNK)
            fed = 0
            while True:
                chunk = self._spool.read(_CHUNK)
                fed += len(chunk)
                last = 1 if fed == size else 0
                src = _In(ctypes.cast(ctypes.c_char_p(chunk), ctypes.c_void_p), len(chunk), 0)
                while True:
                    out = _Out(ctypes.addressof(room), _CHUNK, 0)
                    r = _check(_lib.zarvopak_pack_stream_run(stream, ctypes.byref(out), ctypes.byref(src), last))
                    self._raw.write(room.raw[:out.pos])
                    if src.pos == src.size and (not last or r == 0):
                        break
                if last:
                    return
        finally:
            _lib.zarvopak_pack_stream_free(stream)


class ZarvoPakFile(io.BufferedIOBase):
    """A binary file object over a .ZarvoPak file, as gzip.GzipFile is over
    a .gz file. Reading unpacks as it goes, in bounded memory; writing packs
    on close."""

    def __init__(self, file, mode="rb", level=1, codec="good"):
        if mode not in ("r", "rb", "w", "wb"):
            raise ValueError("mode must be 'rb' or 'wb', not %r" % (mode,))
        self._owned = None
        if isinstance(file, (str, bytes, os.PathLike)):
            file = self._owned = io.open(file, "rb" if mode.startswith("r") else "wb")
        self._file = file
        if mode.startswith("r"):
            self._io = io.BufferedReader(_Reader(file), buffer_size=_CHUNK)
        else:
            self._io = io.BufferedWriter(_Writer(file, codec, level), buffer_size=_CHUNK)
        self.mode = mode

    def readable(self):
        return self._io.readable()

    def writable(self):
        return self._io.writable()

    def read(self, size=-1):
        return self._io.read(size)

    def read1(self, size=-1):
        return self._io.read1(size)

    def readinto(self, b):
        return self._io.readinto(b)

    def readline(self, size=-1):
        return self._io.readline(size)

    def peek(self, size=0):
        return self._io.peek(size)

    def write(self, b):
        return self._io.write(b)

    def flush(self):
        if not self._io.closed and self._io.writable():
            self._io.flush()

    def close(self):
        if self.closed:
            return
        try:
            self._io.close()
        finally:
            if self._owned is not None:
                self._owned.close()
            super().close()


def open(file, mode="rb", level=1, codec="good"):
    """Opens a .ZarvoPak file (a name or a binary file object) for reading
    ("rb") or writing ("wb"), as gzip.open does. Writing packs with codec
    "good" or "fast" at level 1..9."""
    return ZarvoPakFile(file, mode, level, codec)
