#!/usr/bin/python3
"""Fast unpacking in headless Chromium beside the native zarvopak tool.

    bench/web-speed.py [FILE] [--rounds N] [--site DIR]...

FILE (default: large/bible.txt of the shared corpus) is packed Fast by the
tool; then, in interleaved rounds, the tool unpacks it to /dev/null (a whole
process, one thread and its default thread count) and the page unpacks it
through window.zarvopak.unpack (a whole job: a new worker, the compiled
module instantiated, the pieces back to the page), and the best time of each
is printed with the speed ratio; the time the core took inside the worker
is printed too. Build first: a Release build and
scripts/web.sh build. --site (given more than once) times other builds of
the site as well (e.g. a copy of build-web/site/ before a change), each in a
browser of its own, in the same interleaved rounds.
"""

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "web"))
from harness import TOOL, Browser, Server  # noqa: E402

UNPACK_IN_PAGE = """
const [path, rounds, done] = arguments;
(async () => {
  const packed = new Uint8Array(await (await fetch(path)).arrayBuffer());
  const times = [], core = [];
  let size = 0;
  for (let i = 0; i < rounds; ++i) {
    const start = performance.now();
    size = (await zarvopak.unpack(packed)).length;
    times.push(performance.now() - start);
    core.push((await zarvopak.start("unpack", packed).done).ms);
  }
  done({times, core, size});
})();
"""


def native(packed, threads):
    args = [str(TOOL), "cat"] + (["-T", threads] if threads else []) + [str(packed)]
    start = time.perf_counter()
    subprocess.run(args, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file", nargs="?", default=str(ROOT.parent / "shared" / "corpus" / "large" / "bible.txt"))
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--site", action="append", type=pathlib.Path)
    args = parser.parse_args()
    text = pathlib.Path(args.file)
    sites = args.site or [ROOT / "build-web" / "site"]

    with tempfile.TemporaryDirectory() as tmp:
        # The page fetches the packed file from the server, beside the sites.
        for i, site in enumerate(sites):
            os.symlink(site.resolve(), pathlib.Path(tmp) / f"site{i}")
        packed = pathlib.Path(tmp) / "input.ZarvoPak"
        packed.write_bytes(subprocess.run([str(TOOL), "pack", "-c", "-m", "fast", str(text)],
                                          capture_output=True, check=True).stdout)
        server, browsers = Server(site=tmp), []
        try:
            for i in range(len(sites)):
                browsers.append(Browser())
                browsers[-1].driver.get(server.url + f"site{i}/index.html")
                browsers[-1].driver.execute_script("return window.zarvopak.version")
            one, default = [], []
            page, core = [[] for _ in sites], [[] for _ in sites]
            for _ in range(args.rounds):  # interleaved, one call of each per round
                one.append(native(packed, "1"))
                default.append(native(packed, None))
                for i, browser in enumerate(browsers):
                    result = browser.driver.execute_async_script(UNPACK_IN_PAGE, "/input.ZarvoPak", 1)
                    assert result["size"] == text.stat().st_size
                    page[i].append(result["times"][0])
                    core[i].append(result["core"][0])
        finally:
            for browser in browsers:
                browser.quit()
            server.stop()

    size = text.stat().st_size
    mb = size / 1e6
    print(f"{text.name}: {size} bytes, packed Fast; best and median of {args.rounds} interleaved rounds")
    rows = [("zarvopak cat -T 1", one), ("zarvopak cat", default)]
    for i, site in enumerate(sites):
        tag = f" [{site}]" if len(sites) > 1 else ""
        rows += [(f"page: zarvopak.unpack{tag}", page[i]), (f"page: the core alone{tag}", core[i])]
    for name, times in rows:
        best = min(times)
        print(f"{name:22} best {best:7.2f} ms  median {sorted(times)[len(times) // 2]:7.2f} ms  {mb / best * 1000:7.1f} MB/s")
    for i, site in enumerate(sites):
        tag = f" [{site}]" if len(sites) > 1 else ""
        print(f"page / native speed{tag}: {min(one) / min(page[i]):.2f} (one thread), "
              f"{min(default) / min(page[i]):.2f} (default threads)")

if __name__ == "__main__":
    main()
