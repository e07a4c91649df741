"""The Python module over the C API: the tool's bytes, its messages, and
files read and written as gzip.open would."""
import io
import os
import subprocess

import pytest

import zarvopak

DATA = os.environ.get("ZP_TEST_DATA", os.path.join(os.path.dirname(__file__), "..", "data"))
ALICE = open(os.path.join(DATA, "alice29.txt"), "rb").read()


def tool(*args, data):
    return subprocess.run([os.environ.get("ZARVOPAK_TOOL", "zarvopak"), *args], input=data,
                          stdout=subprocess.PIPE, check=True).stdout


@pytest.mark.parametrize("mode,level", [("good", 1), ("fast", 1), ("auto", 1), ("good", 9), ("fast", 9)])
def test_packs_as_the_tool_and_back(mode, level):
    packed = zarvopak.pack(ALICE, mode=mode, level=level)
    assert packed == tool("pack", "-c", "-m", mode, "--level", str(level), "-", data=ALICE)
    assert zarvopak.unpack(packed) == ALICE
    assert zarvopak.unpack(memoryview(bytearray(packed))) == ALICE
    assert zarvopak.content_size(packed) == len(ALICE)
    plain = zarvopak.pack(ALICE, mode=mode, level=level, checksum=False)
    assert len(plain) == len(packed) - 12 and zarvopak.unpack(plain) == ALICE


def test_errors_carry_the_library_messages():
    with pytest.raises(zarvopak.Error, match="input stream contains no valid header"):
        zarvopak.unpack(b"not packed at all")
    with pytest.raises(zarvopak.Error, match="truncated or damaged"):
        zarvopak.unpack(zarvopak.pack(ALICE)[:500])
    with pytest.raises(ValueError):
        zarvopak.pack(b"x", mode="best")
    assert zarvopak.content_size(b"short") is None
    assert zarvopak.unpack(zarvopak.pack(b"")) == b""


def test_concatenated_streams_read_as_one():
    both = zarvopak.pack(b"one\r\n") + zarvopak.pack(b"two\r\n", mode="fast")
    assert zarvopak.unpack(both) == b"one\r\ntwo\r\n"


def test_open_writes_and_reads_in_chunks(tmp_path):
    path = tmp_path / "alice.ZarvoPak"
    with zarvopak.open(path, "wb") as f:
        for k in range(0, len(ALICE), 1000):
            f.write(ALICE[k:k + 1000])
    assert path.read_bytes() == zarvopak.pack(ALICE)
    with zarvopak.open(str(path)) as f:
        assert f.readline() == ALICE[:ALICE.index(b"\n") + 1]
        rest = b"".join(iter(lambda: f.read(7777), b""))
    assert ALICE.index(b"\n") + 1 + len(rest) == len(ALICE)
    with zarvopak.open(io.BytesIO(path.read_bytes()[:-40])) as f:
        with pytest.raises(zarvopak.Error, match="truncated or damaged"):
            f.read()
