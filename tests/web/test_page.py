"""The page in a real browser: its buttons, file inputs, text and errors, and
the bytes it writes and reads compared with the zarvopak tool's."""

import base64
import pathlib
import subprocess

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from harness import ROOT, TOOL, Browser, Server

DATA = ROOT / "tests" / "data"
TEXT = "Zażółć gęślą jaźń.\r\nPchnąć w tę łódź jeża lub ośm skrzyń fig.\r\n" * 400 + "ostatni wiersz"

# The bytes behind the page's download link, as base64.
B64_OF_LINK = """
const done = arguments[arguments.length - 1];
fetch(document.getElementById("download").href).then(r => r.arrayBuffer()).then(buffer => {
  const bytes = new Uint8Array(buffer);
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  done(btoa(text));
});
"""


@pytest.fixture(scope="module")
def server():
    site = pathlib.Path(ROOT / "build-web" / "site")
    assert (site / "zarvopak-core.wasm").exists(), "build the site first: scripts/web.sh build"
    server = Server()
    yield server
    server.stop()


@pytest.fixture(scope="module")
def browser():
    browser = Browser()
    yield browser
    browser.quit()


@pytest.fixture
def page(server, browser):
    driver = browser.driver
    driver.get(server.url)
    WebDriverWait(driver, 10).until(lambda d: d.execute_script("return !!window.zarvopak"))
    return driver


def tool(*args, data=None):
    return subprocess.run([str(TOOL), *args], input=data, capture_output=True, check=True).stdout


def choose(driver, command, path):
    """Clicks Spakuj or Rozpakuj, then picks the file in the input it opens."""
    driver.find_element(By.ID, command).click()
    driver.find_element(By.ID, f"{command}-file").send_keys(str(path))
    WebDriverWait(driver, 120).until(
        lambda d: d.find_element(By.ID, "work").get_attribute("hidden") is not None
        and not d.find_element(By.ID, "status").text.endswith("…"))


def downloaded(driver):
    link = driver.find_element(By.ID, "download")
    return link.get_attribute("download"), base64.b64decode(driver.execute_async_script(B64_OF_LINK))


def text_of(driver, id):
    return driver.find_element(By.ID, id).get_property("value" if id == "text" else "textContent")


@pytest.mark.parametrize("mode,level,flags", [
    ("good", "1", []),
    ("fast", "1", ["-m", "fast"]),
    ("auto", "1", ["-m", "auto"]),
    ("good", "9", ["--level", "9"]),
    ("fast", "6", ["-m", "fast", "--level", "6"]),
])
def test_pack_and_unpack_through_the_page_give_the_tools_bytes(page, tmp_path, mode, level, flags):
    source = tmp_path / "wiersze.txt"
    source.write_bytes(TEXT.encode())
    page.find_element(By.CSS_SELECTOR, f"#mode option[value='{mode}']").click()
    page.find_element(By.CSS_SELECTOR, f"#level option[value='{level}']").click()

    choose(page, "pack", source)
    name, packed = downloaded(page)
    assert name == "wiersze.ZarvoPak"
    assert packed == tool("pack", "-c", *flags, str(source))
    assert text_of(page, "text") == TEXT.replace("\r\n", "\n")
    status = text_of(page, "status")
    assert status.startswith("Spakowano „wiersze.txt” do „wiersze.ZarvoPak”") and "stopień kompresji" in status

    # The page unpacks the tool's file, to the very bytes that were packed.
    packed_file = tmp_path / "wiersze.ZarvoPak"
    packed_file.write_bytes(packed)
    choose(page, "unpack", packed_file)
    name, text = downloaded(page)
    assert (name, text) == ("wiersze.txt", source.read_bytes())
    assert text_of(page, "text") == TEXT.replace("\r\n", "\n")
    assert text_of(page, "status").startswith("Rozpakowano „wiersze.ZarvoPak”")
    assert "UTF-8" in text_of(page, "status")


def test_a_dropped_file_is_unpacked_when_packed_and_packed_otherwise(page):
    drop = """
        const [name, b64, done] = arguments;
        const files = new DataTransfer();
        files.items.add(new File([Uint8Array.from(atob(b64), c => c.charCodeAt(0))], name));
        document.querySelector("footer").dispatchEvent(
            new DragEvent("drop", {dataTransfer: files, bubbles: true, cancelable: true}));
        done();
    """
    page.execute_async_script(drop, "upuszczony.txt", base64.b64encode(TEXT.encode()).decode())
    WebDriverWait(page, 60).until(lambda d: text_of(d, "status").startswith("Spakowano „upuszczony.txt”"))
    name, packed = downloaded(page)
    assert (name, packed) == ("upuszczony.ZarvoPak", tool("pack", "-c", data=TEXT.encode()))

    page.execute_async_script(drop, "upuszczony.ZarvoPak", base64.b64encode(packed).decode())
    WebDriverWait(page, 60).until(lambda d: text_of(d, "status").startswith("Rozpakowano „upuszczony.ZarvoPak”"))
    assert downloaded(page) == ("upuszczony.txt", TEXT.encode())


def test_text_that_is_not_utf8_shows_in_windows_1250(page, tmp_path):
    source = tmp_path / "cp1250.txt"
    source.write_bytes(b"Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1\r\nnul\x00 i \x81\r\n")
    packed = tmp_path / "cp1250.ZarvoPak"
    packed.write_bytes(tool("pack", "-c", str(source)))
    choose(page, "unpack", packed)
    assert text_of(page, "text") == "Zażółć gęślą jaźń\nnul\u2400 i \ufffd"
    assert "Windows-1250" in text_of(page, "status")
    assert downloaded(page)[1] == source.read_bytes()


@pytest.mark.parametrize("content,expected", [
    (b"WRZL", "nie jest plikiem .ZarvoPak: jest za krótki"),
    (b"Zwykly tekst, a nie plik pakera.\r\n", "nie jest plikiem .ZarvoPak: nie zaczyna się od jego nagłówka"),
    (b"!HZL\x00\x00\x00\x80" + b"\x00" * 16, "nagłówek podaje ujemny rozmiar tekstu"),
    (b"!HZL\x00\x00\x00\x60" + b"\x00" * 16, "ma 1\u00a0610\u00a0612\u00a0736 B (1,5 GiB), a strona mieści w pamięci"),
])
def test_foreign_and_oversized_files_are_refused_in_polish(page, tmp_path, content, expected):
    bad = tmp_path / "obcy.ZarvoPak"
    bad.write_bytes(content)
    choose(page, "unpack", bad)
    error = text_of(page, "error")
    assert error.startswith("Plik „obcy.ZarvoPak”") or error.startswith("Tekst w pliku „obcy.ZarvoPak”")
    assert expected in error
    assert text_of(page, "status").startswith("Błąd: ")
    assert not page.find_element(By.ID, "download").is_displayed()


@pytest.mark.parametrize("flags", [[], ["-m", "fast"]])
def test_checksums_are_verified_and_streams_read_one_after_another(page, tmp_path, flags):
    first, second = TEXT.encode(), "drugi strumień\r\n".encode() * 50
    packed = tool("pack", "-c", *flags, data=first)
    cases = [
        (packed, first, "suma kontrolna sprawdzona,"),
        (packed[:-12], first, "bez sumy kontrolnej,"),  # as files were written before the checksum
        (packed + tool("pack", "-c", *flags, data=second), first + second,
         "suma kontrolna sprawdzona (2 strumienie jeden po drugim),"),
        # An empty stream behind a text without its checksum is a stream all the same.
        (packed[:-12] + tool("pack", "-c", *flags, data=b""), first,
         "suma kontrolna sprawdzona w 1 z 2 strumieni"),
    ]
    for content, text, expected in cases:
        path = tmp_path / "sumy.ZarvoPak"
        path.write_bytes(content)
        choose(page, "unpack", path)
        assert expected in text_of(page, "status")
        assert downloaded(page)[1] == text

    # Another text's checksum: every byte decodes, and the damage is found.
    wrong = packed[:-8] + tool("pack", "-c", *flags, data=second)[-8:]
    path.write_bytes(wrong)
    choose(page, "unpack", path)
    assert text_of(page, "error") == ("Plik „sumy.ZarvoPak” jest uszkodzony: jego suma kontrolna "
                                      "nie zgadza się z rozpakowanym tekstem.")


@pytest.mark.parametrize("flags", [[], ["-m", "fast"]])
def test_a_damaged_file_shows_the_polish_error_and_keeps_the_text_shown(page, tmp_path, flags):
    good = tmp_path / "dobry.txt"
    good.write_bytes(TEXT.encode())
    choose(page, "pack", good)
    shown = text_of(page, "text")

    packed = bytearray(tool("pack", "-c", *flags, str(good)))
    packed = packed[: len(packed) * 2 // 3]  # cut short
    packed[40:48] = b"\xff" * 8
    damaged = tmp_path / "zepsuty.ZarvoPak"
    damaged.write_bytes(bytes(packed))
    choose(page, "unpack", damaged)
    assert text_of(page, "error") == "Plik „zepsuty.ZarvoPak” jest uszkodzony i nie da się go rozpakować."
    assert text_of(page, "detail").startswith("Komunikat pakera: ")
    assert text_of(page, "text") == shown


def test_a_text_too_large_to_hold_unpacks_straight_to_a_file(page, tmp_path):
    line = "Wiersz za wierszem, aż zabraknie pamięci.\r\n".encode()
    count = (520 << 20) // len(line)
    text = tmp_path / "duzy.txt"
    with open(text, "wb") as out:
        for _ in range(count // 4096):
            out.write(line * 4096)
    size = text.stat().st_size
    packed = tmp_path / "duzy.ZarvoPak"
    subprocess.run([str(TOOL), "pack", "-m", "fast", str(text)], check=True)
    text.unlink()

    choose(page, "unpack", packed)
    grouped = f"{size:,}".replace(",", "\u00a0")
    assert text_of(page, "error").startswith(
        f"Tekst w pliku „duzy.ZarvoPak” ma {grouped} B (520,0 MiB), a strona mieści w pamięci teksty do 512 MiB.")
    # The browser's save dialog and the file it opens, standing in for the disk.
    page.execute_script("""
        window.disk = {size: 0, first: null, last: null, closed: false};
        window.showSaveFilePicker = async () => ({name: "duzy.txt", createWritable: async () => ({
            write: async (piece) => {
                disk.size += piece.length;
                disk.first ??= Array.from(piece.subarray(0, 64));
                disk.last = Array.from(piece.subarray(piece.length - 64));
            },
            close: async () => { disk.closed = true; },
            abort: async () => {},
        })});
    """)
    page.find_element(By.ID, "to-disk").click()
    WebDriverWait(page, 120).until(lambda d: text_of(d, "status").startswith("Rozpakowano „duzy.ZarvoPak” do „duzy.txt”"))
    disk = page.execute_script("return window.disk")
    assert disk["closed"] and disk["size"] == size
    assert bytes(disk["first"]) == (line * 2)[:64] and bytes(disk["last"]) == (line * 2)[-64:]
    assert "suma kontrolna sprawdzona" in text_of(page, "status")


def test_the_api_packs_as_the_tool_and_rejects_with_the_polish_text(page):
    corpus = (DATA / "alice29.txt").read_bytes()
    result = page.execute_async_script("""
        const [b64, done] = arguments;
        const bytes = Uint8Array.from(atob(b64), c => c.charCodeAt(0));
        const hex = a => Array.from(a, x => x.toString(16).padStart(2, "0")).join("");
        (async () => {
          const fast = await zarvopak.pack(bytes, {mode: "fast", level: 3});
          const back = await zarvopak.unpack(fast);
          const same = back.length === bytes.length && back.every((x, i) => x === bytes[i]);
          let error = null;
          try { await zarvopak.unpack(new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9])); }
          catch (e) { error = String(e); }
          done({fast: hex(fast), same, error, version: zarvopak.version});
        })();
    """, base64.b64encode(corpus).decode())
    assert bytes.fromhex(result["fast"]) == tool("pack", "-c", "-m", "fast", "--level", "3", data=corpus)
    assert result["same"]
    assert result["error"] == "Plik „dane” nie jest plikiem .ZarvoPak: nie zaczyna się od jego nagłówka"
    assert result["version"] == tool("--version").decode().split()[-1]


def test_cancel_stops_the_work_and_the_page_goes_on(page, tmp_path):
    large = tmp_path / "duzy.txt"
    large.write_bytes((DATA / "alice29.txt").read_bytes() * 60)
    page.find_element(By.CSS_SELECTOR, "#level option[value='9']").click()
    page.find_element(By.ID, "pack").click()
    page.find_element(By.ID, "pack-file").send_keys(str(large))
    WebDriverWait(page, 60).until(lambda d: float(d.find_element(By.ID, "progress").get_property("value")) > 0)
    page.find_element(By.ID, "cancel").click()
    WebDriverWait(page, 10).until(lambda d: text_of(d, "status") == "Przerwano pakowanie.")
    assert not page.find_element(By.ID, "work").is_displayed()

    # The next command runs as if nothing had happened.
    small = tmp_path / "maly.txt"
    small.write_bytes(TEXT.encode())
    choose(page, "pack", small)
    assert downloaded(page)[1] == tool("pack", "-c", "--level", "9", str(small))


def test_a_long_text_shows_its_start_and_downloads_whole(page, tmp_path):
    # The text area's share ends inside a two-byte letter, which is held
    # back, never shown broken; a line too long to lay out is shown cut.
    lines = "".join(f"wiersz {n}: " + "ż" * 30 + "\r\n" for n in range(12000))
    text = (lines + "długi " + "ą" * (1 << 20)).encode()
    assert len(lines.encode()) < 1 << 20
    packed = tmp_path / "dlugi.ZarvoPak"
    packed.write_bytes(tool("pack", "-c", "-m", "fast", data=text))
    choose(page, "unpack", packed)
    shown = text_of(page, "text")
    start = text[: 1 << 20].decode(errors="ignore").replace("\r\n", "\n")
    assert shown == start[: start.rindex("\n") + 1 + 10000] + " …"
    size = f"{len(text):,}".replace(",", "\u00a0")
    assert text_of(page, "shown") == (f"Pokazano początek tekstu: 1\u00a0048\u00a0576 B z {size} B. "
                                      "Wiersze dłuższe niż 10\u00a0000 znaków (1) pokazano do tej długości. "
                                      "Całość daje przycisk pobierania.")
    assert downloaded(page) == ("dlugi.txt", text)
