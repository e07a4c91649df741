"""Takes doc/web.png: the page after it unpacked a Polish text packed by zarvopak.

    scripts/web.sh screenshot     (after scripts/web.sh build and a Release build)
"""

import pathlib
import subprocess
import sys
import tempfile

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from harness import ROOT, TOOL, Browser, Server  # noqa: E402

TEXT = """Litwo! Ojczyzno moja! ty jesteś jak zdrowie:
Ile cię trzeba cenić, ten tylko się dowie,
Kto cię stracił. Dziś piękność twą w całej ozdobie
Widzę i opisuję, bo tęsknię po tobie.

Panno święta, co Jasnej bronisz Częstochowy
I w Ostrej świecisz Bramie! Ty, co gród zamkowy
Nowogródzki ochraniasz z jego wiernym ludem!
"""


def main():
    with tempfile.TemporaryDirectory() as tmp:
        text = pathlib.Path(tmp) / "pan-tadeusz.txt"
        text.write_bytes(TEXT.replace("\n", "\r\n").encode())
        packed = pathlib.Path(tmp) / "pan-tadeusz.ZarvoPak"
        subprocess.run([str(TOOL), "pack", "-f", str(text)], check=True)
        server, browser = Server(), Browser(width=1000, height=700)
        try:
            driver = browser.driver
            driver.get(server.url)
            WebDriverWait(driver, 10).until(lambda d: d.execute_script("return !!window.zarvopak"))
            driver.find_element(By.ID, "unpack-file").send_keys(str(packed))
            WebDriverWait(driver, 60).until(lambda d: d.find_element(By.ID, "status").text.startswith("Rozpakowano"))
            out = ROOT / "doc" / "web.png"
            driver.save_screenshot(str(out))
            print(out)
        finally:
            browser.quit()
            server.stop()


if __name__ == "__main__":
    main()
