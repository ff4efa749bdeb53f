"""The page's cost while it waits: the qvxapp page at the pause prompt with
the music playing, and beside it, in the same run, the browser's floor for
a page with sound (an audio worklet at the chip's rate playing silence,
bench/web/floor.html). Each in its own headless chromium; for each, the CPU
its renderer process used (all its threads: the main thread, the audio
worklet's) over the same seconds, and for the page what its main thread did
a second: messages posted (to the worklet and anywhere else), timers set
(its wakes), animation frames asked for, pictures drawn. The page is
watched by a few counters of this script's own, not the tests' probe (which
keeps every sound event the page posts: a cost of its own).

    python3 bench/web/web_cpu.py BUILD_WEB_SITE [SECONDS [SPANS]]

SPANS spans of SECONDS each (20 and 3 unless told), one after another in
the same two browsers, each printed, then their median: a machine shared
with other work moves a single span's figures by a fifth or more.

No verdict: numbers for the next change to compare with."""
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
import cdp  # noqa: E402
from site_test import cpu_seconds  # noqa: E402  (the processes' CPU, as the page's test reads it)

SETTLE_SECONDS = 6
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")

# Counts every message the page's main thread posts through a port, the
# timers it sets (each a wake of the thread), the animation frames it asks
# for (each a frame of the whole page) and the pictures the program hands
# it (by wrapping the program's factory, as the tests' probe does), and
# notes when the first picture (the start screen) was drawn.
COUNT_POSTS = r"""
window.benchPosts = 0;
window.benchFrames = 0;
window.benchStartShownAt = 0;
let factory = null;
Object.defineProperty(window, 'createQvx', {
  configurable: true,
  get() {
    return factory && ((options) => {
      const frame = options.qvxPage.frame;
      options.qvxPage.frame = function () {
        if (!window.benchStartShownAt) window.benchStartShownAt = performance.now();
        ++window.benchFrames;
        return frame.apply(this, arguments);
      };
      return factory(options);
    });
  },
  set(f) { factory = f; },
});
window.benchTimers = 0;
window.benchAnimationFrames = 0;
const post = MessagePort.prototype.postMessage;
MessagePort.prototype.postMessage = function () { ++window.benchPosts; return post.apply(this, arguments); };
const timer = window.setTimeout;
window.setTimeout = function () { ++window.benchTimers; return timer.apply(this, arguments); };
const animationFrame = window.requestAnimationFrame;
window.requestAnimationFrame = function () { ++window.benchAnimationFrames; return animationFrame.apply(this, arguments); };
"""
# The page's counts: messages, timers, animation frames, pictures drawn
# (the picture's rows handed to the page).
COUNTS = "[benchPosts, benchTimers, benchAnimationFrames, benchFrames]"


def children(pid):
    out = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                out.append(int(entry))
        except OSError:
            pass
    return out


def renderers(browser_pid):
    """The renderer processes under a browser (with their descendants)."""
    found, todo = [], [browser_pid]
    while todo:
        pid = todo.pop()
        for child in children(pid):
            todo.append(child)
            try:
                with open("/proc/%d/cmdline" % child, "rb") as f:
                    if b"--type=renderer" in f.read():
                        found.append(child)
            except OSError:
                pass
    return found


def threads(pids):
    """CPU seconds by thread name, over the processes `pids`."""
    out = {}
    for pid in pids:
        try:
            tids = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for tid in tids:
            try:
                with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                    text = f.read()
            except OSError:
                continue
            name = text[text.index("(") + 1:text.rindex(")")]
            fields = text.rsplit(")", 1)[1].split()
            out[name] = out.get(name, 0) + (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    return out


def measure(page, floor, page_pids, floor_pids, seconds):
    """One span: each renderer's CPU (% of a core), the page's counts a
    second, each one's threads (% of a core by name)."""
    t0 = time.monotonic()
    p0, f0 = cpu_seconds(page_pids), cpu_seconds(floor_pids)
    counts0 = page.eval(COUNTS)
    pt0, ft0 = threads(page_pids), threads(floor_pids)
    time.sleep(seconds)
    p1, f1 = cpu_seconds(page_pids), cpu_seconds(floor_pids)
    pt1, ft1 = threads(page_pids), threads(floor_pids)
    counts1 = page.eval(COUNTS)
    elapsed = time.monotonic() - t0
    share = lambda a, b: {k: (b[k] - a.get(k, 0)) / elapsed * 100 for k in b}
    return {"page": (p1 - p0) / elapsed * 100, "floor": (f1 - f0) / elapsed * 100,
            "rates": [(b - a) / elapsed for a, b in zip(counts0, counts1)],
            "page threads": share(pt0, pt1), "floor threads": share(ft0, ft1)}


def main(site, seconds=20.0, spans=3):
    scratch = tempfile.mkdtemp(prefix="web-cpu-")
    page_server = cdp.Server(site)
    floor_server = cdp.Server(HERE)
    for name in ("page", "floor"):
        os.makedirs(os.path.join(scratch, name))
    page = cdp.Browser(os.path.join(scratch, "page"))
    floor = cdp.Browser(os.path.join(scratch, "floor"))
    results = []
    try:
        page.send("Page.addScriptToEvaluateOnNewDocument", source=COUNT_POSTS)
        page.goto(page_server.url("index.html"))
        page.wait("window.benchStartShownAt > 0", 30, "the start screen")
        shown = page.eval("benchStartShownAt")
        floor.goto(floor_server.url("floor.html"))
        floor.wait("document.readyState === 'complete'", 30, "the floor page")
        floor.click(300, 300)
        floor.wait("window.floorRunning", 10, "the floor's audio")
        page.eval("document.getElementById('screen').focus()")
        box = page.eval("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                        " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        page.click(box[0], box[1])
        page.wait("window.benchPosts > 0", 20, "the music's first events")
        time.sleep(SETTLE_SECONDS)  # past the title's fade-in, at the prompt, the music playing
        page_pids, floor_pids = renderers(page.proc.pid), renderers(floor.proc.pid)
        print("web page: start screen drawn %.0f ms after the page's start" % shown)
        print("web page at the pause prompt, music playing, %d spans of %.0f s side by side:" % (spans, seconds))
        for i in range(spans):
            r = measure(page, floor, page_pids, floor_pids, seconds)
            results.append(r)
            print("  span %d: page %.2f %%, floor %.2f %%, page / floor %.2f; %.1f messages, %.1f timers a second"
                  % (i + 1, r["page"], r["floor"], r["page"] / r["floor"] if r["floor"] > 0 else float("inf"),
                     r["rates"][0], r["rates"][1]), flush=True)
    finally:
        page.close()
        floor.close()
        page_server.close()
        floor_server.close()
        shutil.rmtree(scratch, ignore_errors=True)
    median = statistics.median
    page_cpu = median(r["page"] for r in results)
    floor_cpu = median(r["floor"] for r in results)
    ratio = median(r["page"] / r["floor"] if r["floor"] > 0 else float("inf") for r in results)
    print("  the median of the spans:")
    print("  page renderer   %6.2f %% of a core" % page_cpu)
    print("  floor renderer  %6.2f %% of a core (an audio worklet at the chip's rate, silence)" % floor_cpu)
    print("  page / floor    %6.2f (the median of the spans' ratios)" % ratio)
    rates = [median(r["rates"][i] for r in results) for i in range(4)]
    print("  main thread a second: %.1f messages, %.1f timers, %.1f animation frames, %.1f pictures drawn"
          % tuple(rates))
    for name in ("page", "floor"):
        key = name + " threads"
        shares = {k: median(r[key].get(k, 0) for r in results) for k in results[-1][key]}
        busy = sorted(((v, k) for k, v in shares.items()), reverse=True)
        print("  %s threads: %s" % (name, ", ".join("%s %.2f %%" % (k, v) for v, k in busy[:5] if v > 0)))


if __name__ == "__main__":
    main(sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 20.0, int(sys.argv[3]) if len(sys.argv) > 3 else 3)
