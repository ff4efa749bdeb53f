"""The site as a group puts it on its web server: every file it needs and
under 1.5 MB before compression; the start screen drawn within a second of
the page's start on a local server; and what a waiting page with music
costs: the browser's CPU time (all its processes) while the title's pause
prompt waits, which must stay far from a busy loop."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page as P  # noqa: E402

SITE_FILES = {"index.html", "qvxapp-page.js", "qvxapp-sound.js", "qvxapp-audio.js", "qvxapp-audio.wasm", "qvxapp.js",
              "qvxapp.wasm", "zedov.RAD", "qvxapp-ansi.js", "qvxansi.js", "qvxansi.wasm", "fflate.js"}
SITE_LIMIT = 1_500_000
START_SCREEN_LIMIT_MS = 1000
IDLE_SECONDS = 6
# A waiting page sleeps between the timer's interrupts and the frames that
# change; a page that spun would take a whole core (100%).
IDLE_CPU_LIMIT = 0.25
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def process_tree(root):
    """The pid `root` and all its descendants."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(name))
        except OSError:
            pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total / CLOCK_TICKS


def main(build, site):
    names = set(os.listdir(site))
    if not SITE_FILES <= names:
        P.fail("the site lacks %s" % sorted(SITE_FILES - names))
    size = sum(os.path.getsize(os.path.join(site, n)) for n in names)
    print("site: %d files, %d bytes (%s)" % (len(names), size,
          ", ".join("%s %d" % (n, os.path.getsize(os.path.join(site, n))) for n in sorted(names))))
    if size >= SITE_LIMIT:
        P.fail("the site is %d bytes" % size)

    scratch = P.scratch_folder("web-site")
    web = P.Page(site, scratch)
    try:
        shown = web.eval("qvxTest.startShownAt")
        print("start screen: %.0f ms after the page's start" % shown)
        if shown > START_SCREEN_LIMIT_MS:
            P.fail("the start screen took %.0f ms" % shown)
        web.start()
        web.wait_for(".. pause ..")
        time.sleep(2)  # the fade-in is over; the prompt holds
        pids = process_tree(web.browser.proc.pid)
        before, start = cpu_seconds(pids), time.time()
        time.sleep(IDLE_SECONDS)
        used, spent = cpu_seconds(pids) - before, time.time() - start
        share = used / spent
        print("waiting at the title with music: %.1f%% of one core (%.2f s CPU in %.1f s, %d processes)"
              % (share * 100, used, spent, len(pids)))
        if share > IDLE_CPU_LIMIT:
            P.fail("the waiting page took %.0f%% of a core" % (share * 100))
    finally:
        web.close()
    print("PASS")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
